#!/usr/bin/env bash
# The benchmark: the update run on store-sized databases, against the same statements sent by
# the mariadb client in one session, plus the window's start and its UI thread during a run.
# Prints one figure a line ("scale=1 run_wall_s=0.2750").
#
#   bash scripts/bench.sh [--reps N] [SCALE...]      (scales default to 0.1 0.3 1; N to 21)
#   bash scripts/bench.sh --smoke [--build-dir DIR]
#
# At each scale: one warm-up run, one run captured from the general log (the peer's list), then
# N samples, each one headless run, the peer replaying the list in one session, and one click in
# the window, in turns. Times and ratios are the medians of the samples (a ratio within each
# sample); the stall and the memory are the largest seen.
#
# The full run installs what is missing, builds, and starts its own throwaway MariaDB on
# 127.0.0.1:3306 (the port the program always uses), as root inside a private network
# namespace like scripts/test.sh. --smoke is the test command's check that the benchmark still
# runs: scale 0.001, one repetition, no install or build; it uses the server named by the
# QUORVEL_TEST_* variables when they are set (it must be on 127.0.0.1:3306), else its own.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SELF=$ROOT/scripts/bench.sh
PORT=3306
TIMEFORMAT='%3U %3S'
TITLE='Quorvel Versão 2.2.2.0'
CODFISICA=1

build_dir=$ROOT/build
smoke=0
reps=21
window_reps=5
scales=()
inside=0

die() {
  echo "bench: $*" >&2
  exit 1
}

say() {
  echo "==> $*" >&2
}

usage() {
  echo "uso: $0 [--reps N] [ESCALA...]" >&2
  echo "     $0 --smoke [--build-dir DIR]" >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) smoke=1; shift ;;
    --build-dir) [ $# -ge 2 ] || usage; build_dir=$2; shift 2 ;;
    --reps) [ $# -ge 2 ] || usage; reps=$2; shift 2 ;;
    --inside) inside=1; shift ;;
    -*) usage ;;
    *) scales+=("$1"); shift ;;
  esac
done
[[ "$reps" =~ ^[1-9][0-9]*$ ]] || die "--reps deve ser um número positivo"
if [ "$smoke" -eq 1 ]; then
  [ ${#scales[@]} -eq 0 ] || die "--smoke não aceita escalas"
  scales=(0.001)
  reps=1
  window_reps=1
fi
[ ${#scales[@]} -gt 0 ] || scales=(0.1 0.3 1)
for s in "${scales[@]}"; do
  [[ "$s" =~ ^([0-9]+([.][0-9]*)?|[.][0-9]+)$ ]] || die "escala inválida: $s"
done

BENCH=$build_dir/bench/quorvel-bench
JANELA=$build_dir/bench/quorvel-bench-janela
ESPERA=$build_dir/bench/quorvel-bench-espera
APP=$build_dir/app/quorvel
SENHA=$build_dir/app/senha/quorvel-senha

# --- figures -------------------------------------------------------------------------------

figures=0
figure() {
  local prefix=$1 name=$2 value=$3
  [[ "$value" =~ ^[0-9]+([.][0-9]+)?$ ]] || die "valor inválido para $name: '$value'"
  echo "$prefix $name=$value"
  figures=$((figures + 1))
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

maximum() {
  printf '%s\n' "$@" | sort -g | tail -n 1
}

quotient() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 0.0001; printf "%.3f", a / b }'
}

# Seconds between two $EPOCHREALTIME readings.
elapsed() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'
}

# The value of NAME in "NAME=VALUE" lines.
pick() {
  local name=$1 text=$2
  sed -n "s/^$name=//p" <<<"$text" | head -n 1
}

# --- the machine -----------------------------------------------------------------------------

machine() {
  local cpu ram disk dev rot version
  cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
  ram=$(awk '/^MemTotal:/ { printf "%.1f", $2 / 1048576 }' /proc/meminfo)
  dev=$(findmnt -no SOURCE --target "$work" 2>/dev/null | sed 's|^/dev/||; s|\[.*||') || dev=""
  disk=${dev:-desconhecido}
  if [ -n "$dev" ] && [ -r "/sys/class/block/$dev/queue/rotational" ]; then
    rot=$(cat "/sys/class/block/$dev/queue/rotational")
    disk="$dev(rotational=$rot)"
  fi
  version=$(client_for "" -e 'select version()' --skip-column-names 2>/dev/null) || version=desconhecida
  echo "machine cpu=\"$cpu\" nproc=$(nproc) ram_gib=$ram disk=$disk mariadb=$version"
}

# --- the server ----------------------------------------------------------------------------

# The mariadb client as a DBA would run it: TCP to the same port, the same character set.
client_for() {
  local db=$1
  shift
  MYSQL_PWD=$QUORVEL_TEST_PASSWORD mariadb --no-defaults --protocol=TCP --host="$QUORVEL_TEST_HOST" \
    --port="$QUORVEL_TEST_PORT" --user="$QUORVEL_TEST_USER" --default-character-set=utf8mb4 \
    --batch --silent "$@" ${db:+"$db"}
}

write_ini() {
  local db=$1 file=$2 scrambled
  scrambled=$(printf '%s' "$QUORVEL_TEST_PASSWORD" | "$SENHA")
  [[ "$scrambled" =~ ^[0-9A-Fa-f]{4,}$ ]] || die "$SENHA não devolveu uma senha cifrada válida"
  printf '[ip]\r\nlocal=127.0.0.1\r\ndatabase=%s\r\nusuario=%s\r\nsenha=%s\r\n[FilialMatriz]\r\nCodFisica=%s\r\n' \
    "$db" "$QUORVEL_TEST_USER" "$scrambled" "$CODFISICA" >"$file"
}

generate() {
  local db=$1 scale=${2:-} out started
  started=$EPOCHREALTIME
  out=$(bash "$ROOT/scripts/gen-database.sh" --replace "$db" ${scale:+"$scale"}) || die "gen-database falhou para $db"
  GEN_SECONDS=$(elapsed "$started" "$EPOCHREALTIME")
  GEN_ROWS=$(client_for "" --skip-column-names -e \
    "select sum(table_rows) from information_schema.tables where table_schema = '$db'")
  echo "$out" >&2
}

drop_db() {
  client_for "" -e "drop database if exists \`$1\`" || true
}

# --- one scale -----------------------------------------------------------------------------

# Runs a command with its output in $work/out; sets WALL and CPU (user + system), in seconds.
timed() {
  local started
  started=$EPOCHREALTIME
  if ! { time "$@" >"$work/out" 2>"$work/err"; } 2>"$work/time"; then
    cat "$work/err" >&2
    return 1
  fi
  WALL=$(elapsed "$started" "$EPOCHREALTIME")
  CPU=$(awk '{ printf "%.4f", $1 + $2 }' "$work/time")
}

bench_scale() {
  local scale=$1 db=$2 p="scale=$1"
  local sql=$work/statements-$db.sql out i q w peer
  local runs=() rss=() cpus=() peer_runs=() peer_cpus=() sessions=() stalls=() window_runs=()
  local ratios=() window_ratios=()

  write_ini "$db" "$work/ini-$db"
  say "Escala $scale: aquecimento e captura da lista de comandos"
  out=$("$BENCH" "$db" "$CODFISICA" captura "$sql") || die "quorvel-bench captura falhou na escala $scale"
  local statements round_trips not_found server
  statements=$(pick statements "$out")
  round_trips=$(pick round_trips "$out")
  server=$(pick server_exec_s "$out")
  not_found=$(pick tables_not_found "$out")
  [ "$not_found" = 0 ] || echo "bench: escala $scale: $not_found tabelas não encontradas" >&2

  # One run each of Quorvel, the peer and the window, in turns and close together: the load of a
  # shared machine drifts over seconds, and each sample's ratio is taken within its own turn.
  say "Escala $scale: $reps amostras"
  for ((i = 1; i <= reps; i++)); do
    timed "$BENCH" "$db" "$CODFISICA" tempo || die "quorvel-bench tempo falhou na escala $scale"
    out=$(cat "$work/out")
    q=$(pick run_wall_s "$out")
    runs+=("$q")
    rss+=("$(pick peak_rss_mb "$out")")
    cpus+=("$CPU")

    timed client_for "$db" <"$sql" || die "o cliente mariadb falhou ao repetir a lista na escala $scale"
    local peer_wall=$WALL
    peer_cpus+=("$CPU")
    # The client's start, log-in and exit: the window pays for those once, when it opens.
    timed client_for "$db" </dev/null || die "o cliente mariadb não conectou"
    sessions+=("$WALL")
    peer=$(awk -v a="$peer_wall" -v b="$WALL" 'BEGIN { printf "%.4f", a - b }')
    peer_runs+=("$peer")

    timed env XDG_RUNTIME_DIR="$work/xdg" "$JANELA" "$work/ini-$db" || die "quorvel-bench-janela falhou na escala $scale"
    out=$(cat "$work/out")
    w=$(pick window_run_wall_s "$out")
    stalls+=("$(pick ui_max_stall_ms "$out")")
    window_runs+=("$w")

    ratios+=("$(quotient "$q" "$peer")")
    window_ratios+=("$(quotient "$w" "$peer")")
  done

  figure "$p" rows "$GEN_ROWS"
  figure "$p" gen_s "$GEN_SECONDS"
  figure "$p" statements "$statements"
  figure "$p" round_trips "$round_trips"
  figure "$p" server_exec_s "$server"
  figure "$p" run_wall_s "$(median "${runs[@]}")"
  figure "$p" peer_run_s "$(median "${peer_runs[@]}")"
  figure "$p" peer_session_s "$(median "${sessions[@]}")"
  figure "$p" ratio "$(median "${ratios[@]}")"
  figure "$p" window_run_wall_s "$(median "${window_runs[@]}")"
  figure "$p" window_ratio "$(median "${window_ratios[@]}")"
  figure "$p" run_process_cpu_s "$(median "${cpus[@]}")"
  figure "$p" peer_process_cpu_s "$(median "${peer_cpus[@]}")"
  figure "$p" peak_rss_mb "$(maximum "${rss[@]}")"
  figure "$p" ui_max_stall_ms "$(maximum "${stalls[@]}")"
}

# --- start to window shown -------------------------------------------------------------------

start_display() {
  local waited=0
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  until [ -s "$work/display" ]; do
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; die "o Xvfb não subiu"; }
    [ "$waited" -lt 100 ] || die "o Xvfb não respondeu em 10 s"
    sleep 0.1
    waited=$((waited + 1))
  done
  display=:$(tr -dc 0-9 <"$work/display")
}

# Milliseconds from launch to the main window mapped; the program is closed afterwards.
launch_once() {
  local ready mapped started ns
  coproc ESPERA_PROC { DISPLAY=$display exec "$ESPERA" "$TITLE"; }
  espera_pid=$ESPERA_PROC_PID
  read -r -t 10 -u "${ESPERA_PROC[0]}" ready || die "quorvel-bench-espera não começou a escutar"
  [ "$ready" = pronto ] || die "quorvel-bench-espera: $ready"
  started=$EPOCHREALTIME
  env -u QT_QPA_PLATFORM DISPLAY="$display" XDG_RUNTIME_DIR="$work/xdg" "$work/app/quorvel" >"$work/app.log" 2>&1 &
  app_pid=$!
  if ! read -r -t 30 -u "${ESPERA_PROC[0]}" mapped; then
    cat "$work/app.log" >&2
    die "a janela principal não apareceu em 30 s"
  fi
  wait "$espera_pid" 2>/dev/null || true
  espera_pid=""
  ns=${started/./}000
  LAUNCH_MS=$(awk -v a="$ns" -v b="$mapped" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')
  # Whatever the first paint adds to the peak comes in before it is read.
  sleep 0.3
  LAUNCH_RSS=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$app_pid/status")
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

bench_start() {
  local db=$1 i times=() rss=()
  [ -x "$ESPERA" ] || die "$ESPERA não foi compilado (falta libxcb1-dev? rode scripts/install-deps.sh)"
  mkdir -p "$work/app"
  cp "$APP" "$work/app/quorvel"
  write_ini "$db" "$work/app/sistema_vora.ini"
  start_display
  say "Início até a janela: uma abertura de aquecimento e $window_reps medidas"
  launch_once
  for ((i = 1; i <= window_reps; i++)); do
    launch_once
    times+=("$LAUNCH_MS")
    rss+=("$LAUNCH_RSS")
  done
  figure demo start_to_window_ms "$(median "${times[@]}")"
  figure demo app_peak_rss_mb "$(maximum "${rss[@]}")"
}

# --- the whole benchmark -----------------------------------------------------------------------

cleanup_work() {
  [ -z "${app_pid:-}" ] || kill "$app_pid" 2>/dev/null || true
  [ -z "${espera_pid:-}" ] || kill "$espera_pid" 2>/dev/null || true
  [ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null || true
  local db
  for db in "${created_dbs[@]}"; do drop_db "$db" >/dev/null 2>&1; done
  [ -z "${work:-}" ] || rm -rf "$work"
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
  local started=$EPOCHREALTIME tag scale db
  # Databases of their own, so that a shared server keeps its other databases.
  tag=$$
  machine

  for scale in "${scales[@]}"; do
    db=qbench_${tag}_${scale//./_}
    created_dbs+=("$db")
    say "Escala $scale: gerando $db"
    generate "$db" "$scale"
    bench_scale "$scale" "$db"
    # The smoke run's tiny database stands in for the demo one.
    [ "$smoke" -eq 1 ] || drop_db "$db"
  done

  if [ "$smoke" -eq 0 ]; then
    db=qbench_${tag}_demo
    created_dbs+=("$db")
    say "Banco de demonstração (escala padrão do gen-database.sh)"
    generate "$db"
  fi
  bench_start "$db"
  figure bench total_s "$(elapsed "$started" "$EPOCHREALTIME")"

  # Every scale's figures, the window's two and the total, or the benchmark has rotted.
  local expected=$(( ${#scales[@]} * 15 + 3 ))
  [ "$figures" -eq "$expected" ] || die "saíram $figures figuras, esperadas $expected"
)

# A server of its own for the run, stopped and removed on every way out.
with_server() {
  (
    server_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-bench-srv.XXXXXX")
    trap 'bash "$ROOT/scripts/test-server.sh" stop "$server_dir" >&2 || true; rm -rf "$server_dir"' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM HUP
    bash "$ROOT/scripts/test-server.sh" start "$server_dir" "$PORT" >&2
    # shellcheck disable=SC1091
    . "$server_dir/credentials.env"
    run_all
  )
}

own_server() {
  if [ "$(id -u)" -eq 0 ] && [ -z "${QUORVEL_NETNS:-}" ] && unshare -n true 2>/dev/null; then
    local args=(--build-dir "$build_dir" --reps "$reps")
    [ "$smoke" -eq 0 ] || args=(--smoke --build-dir "$build_dir")
    [ "$smoke" -eq 1 ] || args+=("${scales[@]}")
    QUORVEL_NETNS=1 exec unshare -n -- bash "$SELF" --inside "${args[@]}"
  fi
  if ! bash "$ROOT/scripts/test-server.sh" check-port "$PORT"; then
    die "rode como root (o benchmark fica num namespace de rede próprio) ou libere a porta $PORT."
  fi
  with_server
}

main() {
  if [ "$inside" -eq 1 ]; then
    ip link set lo up || die "não foi possível ativar a interface lo no namespace de rede"
    with_server
    return
  fi
  if [ "$smoke" -eq 0 ]; then
    say "Verificando dependências"
    bash "$ROOT/scripts/install-deps.sh" >&2
    say "Compilando em $build_dir"
    bash "$ROOT/scripts/build.sh" "$build_dir" >&2
  fi
  local b
  for b in "$BENCH" "$JANELA" "$APP" "$SENHA"; do
    [ -x "$b" ] || die "$b não existe; compile antes (scripts/build.sh)"
  done
  if [ "$smoke" -eq 1 ] && [ -n "${QUORVEL_TEST_USER:-}" ]; then
    run_all
  else
    own_server
  fi
}

main
