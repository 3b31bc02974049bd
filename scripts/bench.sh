#!/usr/bin/env bash
# The benchmark: the update run on store-sized databases, warm and cold, in the max() mode and in the
# opt-in fast mode, beside the same statements sent by the mariadb client in one session and the
# server's own time for them; the window's run and its UI thread; the window's start on the demo
# database and with a big sequencer listing; then one store's database locally and behind links
# with a round trip of 20 and 50 ms. Prints one figure a line ("cond=cold db=loja scale=3
# run_s=6.2100").
#
#   bash scripts/bench.sh [--reps N] [--cold-reps N] [--link-reps N] [--link-scale S] [SCALE...]
#                         (scales 1 3; N 7; cold N 3; link N 3; link scale 1)
#   bash scripts/bench.sh --smoke [--build-dir DIR]
#   bash scripts/bench.sh --link-smoke [--build-dir DIR]
#
# Two databases at each scale, from scripts/gen-database.sh: "rede", the branches taking turns
# (20 of them, 5 below scale 0.01), and "loja", a store's own database (5 branches, the store's
# holding 90% of the rows). Each is measured in two conditions:
#   warm  the server's 256 MB buffer pool, after a warm-up run;
#   cold  before every measured run the server is restarted with a 32 MB buffer pool, neither
#         dumped nor loaded, and the kernel's page cache is dropped (as root, outside --smoke).
# A sample is one run of each, in turns: the max() run headless ("run"), the fast mode
# headless ("fast"), the peer replaying the max() run's statements, the window's max()
# run ("window"), the same with Qt's accessibility on and a screen reader's listener on its
# AT-SPI bus ("window_a11y", on the display) and the max() run with the server's own time for
# it ("server"); a warm sample adds the window in the fast mode. Times are medians of the
# samples; a ratio is taken within each sample, then the median. The stall and the memory are
# the largest seen.
#
# Over links (scripts/lib/slow-link.sh): a "loja" database at the link scale, on this server
# ("link=local") and on a server behind a link of 20 and then 50 ms ("link=20ms", "link=50ms").
# Each condition prints the round trip (idle and under load), then four ways of sending a run:
# "seed", the statements of the run as first written (the program's, less what it added around
# them), and "peer", all of the program's, each through the mariadb client in one session;
# "run" and "fast", quorvel-cli in the max() mode and with --rapido. Each has its statements and
# round trips counted by the server in one run, then its wall time (the whole process: start,
# log-in, statements, end) in each sample, with the ratios to "seed".
#
# The full run installs what is missing, builds, and starts its own throwaway MariaDB on
# 127.0.0.1:3306 (the port the program always uses), as root inside a private network
# namespace like scripts/test.sh. --smoke is the test command's check that the benchmark still
# runs: scale 0.001, one sample of each, a 10,000-row listing, no install or build; it uses the
# server named by the QUORVEL_TEST_* variables when they are set (it must be on 127.0.0.1:3306),
# else its own; as that server is shared, its cold runs get a private server on another port.
# --link-smoke is the test command's check of the link: one server behind a 20 ms link with a
# few tables, its round trip, and one quorvel-cli run over it with its statements counted; it
# needs root (exit status 77 otherwise).set -euo pipefail

# shellcheck source=lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
# shellcheck source=lib/slow-link.sh
. "$ROOT/scripts/lib/slow-link.sh"
# The benchmark's parts, one file each.
# shellcheck source=lib/bench-figures.sh
. "$ROOT/scripts/lib/bench-figures.sh"
# shellcheck source=lib/bench-machine.sh
. "$ROOT/scripts/lib/bench-machine.sh"
# shellcheck source=lib/bench-server.sh
. "$ROOT/scripts/lib/bench-server.sh"
# shellcheck source=lib/bench-cold.sh
. "$ROOT/scripts/lib/bench-cold.sh"
# shellcheck source=lib/bench-a11y.sh
. "$ROOT/scripts/lib/bench-a11y.sh"
# shellcheck source=lib/bench-database.sh
. "$ROOT/scripts/lib/bench-database.sh"
# shellcheck source=lib/bench-start.sh
. "$ROOT/scripts/lib/bench-start.sh"
# shellcheck source=lib/bench-traffic.sh
. "$ROOT/scripts/lib/bench-traffic.sh"
# shellcheck source=lib/bench-links.sh
. "$ROOT/scripts/lib/bench-links.sh"
# shellcheck source=lib/bench-link-smoke.sh
. "$ROOT/scripts/lib/bench-link-smoke.sh"
SELF=$ROOT/scripts/bench.sh
PORT=3306
LAYOUTS=(rede loja)
# Each database's 5 figures, 25 warm and 22 cold.
DATABASE_FIGURES=52

build_dir=$ROOT/build
smoke=0
link_smoke=0
reps=7
cold_reps=3
window_reps=5
listings=(10000 100000)
link_reps=3
link_scale=1
scales=()
inside=0
janela_acessivel=""
tela=""

usage() {
  echo "uso: $0 [--reps N] [--cold-reps N] [--link-reps N] [--link-scale ESCALA] [ESCALA...]" >&2
  echo "     $0 --smoke [--build-dir DIR]" >&2
  echo "     $0 --link-smoke [--build-dir DIR]" >&2
  exit 2
}

parse_options() {
  while [ $# -gt 0 ]; do
    case "$1" in
      --smoke) smoke=1; shift ;;
      --link-smoke) link_smoke=1; shift ;;
      --build-dir) [ $# -ge 2 ] || usage; build_dir=$2; shift 2 ;;
      --reps) [ $# -ge 2 ] || usage; reps=$2; shift 2 ;;
      --cold-reps) [ $# -ge 2 ] || usage; cold_reps=$2; shift 2 ;;
      --link-reps) [ $# -ge 2 ] || usage; link_reps=$2; shift 2 ;;
      --link-scale) [ $# -ge 2 ] || usage; link_scale=$2; shift 2 ;;
      --inside) inside=1; shift ;;
      --janela-acessivel) [ $# -ge 3 ] || usage; janela_acessivel=$2; tela=$3; shift 3 ;;
      -*) usage ;;
      *) scales+=("$1"); shift ;;
    esac
  done
}

check_options() {
  [[ "$reps" =~ ^[1-9][0-9]*$ ]] || die "--reps deve ser um número positivo"
  [[ "$cold_reps" =~ ^[1-9][0-9]*$ ]] || die "--cold-reps deve ser um número positivo"
  [[ "$link_reps" =~ ^[1-9][0-9]*$ ]] || die "--link-reps deve ser um número positivo"
  [ $((smoke + link_smoke)) -le 1 ] || die "--smoke e --link-smoke são execuções diferentes"
  [ "$link_smoke" -eq 0 ] || [ ${#scales[@]} -eq 0 ] || die "--link-smoke não aceita escalas"
  [ "$smoke" -eq 0 ] || [ ${#scales[@]} -eq 0 ] || die "--smoke não aceita escalas"
}

# The smoke run's sizes, or the full run's scales when none were given.
default_sizes() {
  if [ "$smoke" -eq 1 ]; then
    scales=(0.001)
    reps=1
    cold_reps=1
    window_reps=1
    listings=(10000)
  fi
  [ ${#scales[@]} -gt 0 ] || scales=(1 3)
  local s
  for s in "${scales[@]}" "$link_scale"; do
    [[ "$s" =~ ^([0-9]+([.][0-9]*)?|[.][0-9]+)$ ]] || die "escala inválida: $s"
  done
}

parse_options "$@"
check_options
default_sizes

BENCH=$build_dir/bench/quorvel-bench
JANELA=$build_dir/bench/quorvel-bench-janela
ESPERA=$build_dir/bench/quorvel-bench-espera
APP=$build_dir/app/quorvel
CLI=$build_dir/cli/quorvel-cli
SENHA=$build_dir/app/senha/quorvel-senha

# --- the whole benchmark -----------------------------------------------------------------------

cleanup_work() {
  [ -z "${app_pid:-}" ] || kill "$app_pid" 2>/dev/null || true
  [ -z "${espera_pid:-}" ] || kill "$espera_pid" 2>/dev/null || true
  [ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null || true
  # A private cold server first, so that the databases are dropped on the shared one.
  [ "$private_cold" -eq 0 ] || cold_end >/dev/null 2>&1 || true
  local db
  for db in "${created_dbs[@]}"; do drop_db "$db" >/dev/null 2>&1; done
  [ -z "${work:-}" ] || rm -rf "$work"
}

# Databases of their own, named after TAG, so that a shared server keeps its other databases.
bench_databases() {
  local tag=$1 scale layout db
  for scale in "${scales[@]}"; do
    for layout in "${LAYOUTS[@]}"; do
      db=qbench_${tag}_${layout}_${scale//./_}
      created_dbs+=("$db")
      bench_db "$layout" "$scale" "$db"
      # The smoke run's tiny database stands in for the demo one.
      if [ "$smoke" -eq 0 ] || [ "$layout" != rede ]; then drop_db "$db"; fi
    done
  done
}

# The window's start on the demo database.
bench_demo_start() {
  local tag=$1 db
  if [ "$smoke" -eq 0 ]; then
    db=qbench_${tag}_demo
    created_dbs+=("$db")
    say "Banco de demonstração (escala padrão do gen-database.sh)"
    generate "$db" rede
  else
    db=qbench_${tag}_rede_${scales[0]//./_}
  fi
  bench_start "$db"
}

# The links, as root outside the smoke run; sets LINK_CONDITIONS, those it measured.
bench_links_when_root() {
  local db=qbench_${1}_enlace
  LINK_CONDITIONS=0
  if [ "$smoke" -eq 0 ] && [ "$(id -u)" -ne 0 ]; then
    warn "sem root não há enlaces lentos (namespaces de rede e taps): ficam de fora"
  elif [ "$smoke" -eq 0 ]; then
    created_dbs+=("$db")
    bench_links "$db"
    LINK_CONDITIONS=$((1 + ${#LINK_ROUND_TRIPS[@]}))
  fi
}

# Each database's; the window's start with each listing; each link condition's; the total.
expected_figures() {
  echo $(( ${#scales[@]} * ${#LAYOUTS[@]} * DATABASE_FIGURES + (1 + ${#listings[@]}) * 2 +
    LINK_CONDITIONS * LINK_CONDITION_FIGURES + 1 ))
}

# A subshell of its own, so that its clean-up trap leaves the caller's (the server's) in place.
run_all() (
  trap 'exit 130' INT
  trap 'exit 143' TERM HUP
  [ "$QUORVEL_TEST_PORT" = "$PORT" ] || die "o servidor precisa estar na porta $PORT, a do programa (está na $QUORVEL_TEST_PORT)"
  [ "$QUORVEL_TEST_HOST" = 127.0.0.1 ] || die "o servidor precisa estar em 127.0.0.1 (está em $QUORVEL_TEST_HOST)"
  work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-bench.XXXXXX")
  mkdir -m 700 "$work/xdg"
  created_dbs=()
  trap cleanup_work EXIT
  local started=$EPOCHREALTIME
  : >"$work/figures"
  probe_drop
  machine
  # The window with accessibility on and the window's start, on one display.
  start_bench_display
  bench_databases $$
  bench_demo_start $$
  bench_links_when_root $$
  figure bench total_s "$(elapsed "$started" "$EPOCHREALTIME")"
  figures_seen "$(expected_figures)"
)

# A server of its own on the program's port, in a private network namespace as root.
own_server() {
  if [ "$(id -u)" -eq 0 ] && [ -z "${QUORVEL_NETNS:-}" ] && unshare -n true 2>/dev/null; then
    local args=(--build-dir "$build_dir" --reps "$reps" --cold-reps "$cold_reps" --link-reps "$link_reps" --link-scale "$link_scale")
    [ "$smoke" -eq 0 ] || args=(--smoke --build-dir "$build_dir")
    [ "$smoke" -eq 1 ] || args+=("${scales[@]}")
    QUORVEL_NETNS=1 exec unshare -n -- bash "$SELF" --inside "${args[@]}"
  fi
  if ! bash "$ROOT/scripts/test-server.sh" check-port "$PORT"; then
    die "rode como root (o benchmark fica num namespace de rede próprio) ou libere a porta $PORT."
  fi
  with_server "$PORT" -- run_all
}

# Fails unless every PROGRAM was built.
built() {
  local b
  for b in "$@"; do
    [ -x "$b" ] || die "$b não existe; compile antes (scripts/build.sh)"
  done
}

# In the test command's network namespace, or one of its own; links need root.
link_smoke_main() {
  built "$CLI" "$SENHA"
  if [ "$(id -u)" -ne 0 ]; then
    warn "o enlace lento pede root (namespaces de rede e taps): fica de fora"
    exit 77
  fi
  if [ -z "${QUORVEL_NETNS:-}" ]; then
    QUORVEL_NETNS=1 exec unshare -n -- bash "$SELF" --link-smoke --build-dir "$build_dir"
  fi
  ip link set lo up || die "não foi possível ativar a interface lo no namespace de rede"
  link_smoke_run
}

# The whole benchmark: built first outside the smoke run.
bench_main() {
  if [ "$smoke" -eq 0 ]; then
    say "Verificando dependências"
    bash "$ROOT/scripts/install-deps.sh" >&2
    say "Compilando em $build_dir"
    bash "$ROOT/scripts/build.sh" "$build_dir" >&2
  fi
  built "$BENCH" "$JANELA" "$APP" "$CLI" "$SENHA"
  if [ "$smoke" -eq 1 ] && [ -n "${QUORVEL_TEST_USER:-}" ]; then
    run_all
  else
    own_server
  fi
}

main() {
  if [ "$link_smoke" -eq 1 ]; then
    link_smoke_main
  elif [ -n "$janela_acessivel" ]; then
    window_accessible_inside "$janela_acessivel" "$tela"
  elif [ "$inside" -eq 1 ]; then
    ip link set lo up || die "não foi possível ativar a interface lo no namespace de rede"
    with_server "$PORT" -- run_all
  else
    bench_main
  fi
}

main
