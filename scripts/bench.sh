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
# needs root (exit status 77 otherwise).
set -euo pipefail

# shellcheck source=lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
# shellcheck source=lib/slow-link.sh
. "$ROOT/scripts/lib/slow-link.sh"
SELF=$ROOT/scripts/bench.sh
PORT=3306
TIMEFORMAT='%3U %3S'
TITLE='Quorvel Versão 2.2.2.0'
CODFISICA=1
LAYOUTS=(rede loja)
COLD_OPTS=(--innodb-buffer-pool-size=32M --innodb-buffer-pool-load-at-startup=0 --innodb-buffer-pool-dump-at-shutdown=0)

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
[[ "$reps" =~ ^[1-9][0-9]*$ ]] || die "--reps deve ser um número positivo"
[[ "$cold_reps" =~ ^[1-9][0-9]*$ ]] || die "--cold-reps deve ser um número positivo"
[[ "$link_reps" =~ ^[1-9][0-9]*$ ]] || die "--link-reps deve ser um número positivo"
[ $((smoke + link_smoke)) -le 1 ] || die "--smoke e --link-smoke são execuções diferentes"
[ "$link_smoke" -eq 0 ] || [ ${#scales[@]} -eq 0 ] || die "--link-smoke não aceita escalas"
if [ "$smoke" -eq 1 ]; then
  [ ${#scales[@]} -eq 0 ] || die "--smoke não aceita escalas"
  scales=(0.001)
  reps=1
  cold_reps=1
  window_reps=1
  listings=(10000)
fi
[ ${#scales[@]} -gt 0 ] || scales=(1 3)
for s in "${scales[@]}" "$link_scale"; do
  [[ "$s" =~ ^([0-9]+([.][0-9]*)?|[.][0-9]+)$ ]] || die "escala inválida: $s"
done

BENCH=$build_dir/bench/quorvel-bench
JANELA=$build_dir/bench/quorvel-bench-janela
ESPERA=$build_dir/bench/quorvel-bench-espera
OUVINTE=$ROOT/bench/OuvinteDeAcessibilidade.py
APP=$build_dir/app/quorvel
CLI=$build_dir/cli/quorvel-cli
SENHA=$build_dir/app/senha/quorvel-senha

# --- figures -------------------------------------------------------------------------------

# Each figure is kept in $work/figures too, also when printed in a subshell (a link's).
figure() {
  local prefix=$1 name=$2 value=$3
  [[ "$value" =~ ^[0-9]+([.][0-9]+)?$ ]] || die "valor inválido para $name: '$value'"
  echo "$prefix $name=$value" | tee -a "$work/figures"
}

# Anything less than EXPECTED figures and the benchmark has rotted.
figures_seen() {
  local seen
  seen=$(wc -l <"$work/figures")
  [ "$seen" -eq "$1" ] || die "saíram $seen figuras, esperadas $1"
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

# Dropping the page cache needs root and a kernel that lets this namespace do it; never in the
# smoke run, which shares the machine with the other tests.
can_drop=0
probe_drop() {
  if [ "$smoke" -eq 0 ] && [ "$(id -u)" -eq 0 ] && { sync && echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
    can_drop=1
  fi
}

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
  echo "machine cpu=\"$cpu\" nproc=$(nproc) ram_gib=$ram disk=$disk mariadb=$version page_cache_dropped=$can_drop"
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

# The program's settings file for the server of QUORVEL_TEST_*; RAPIDO=1 adds the fast mode's key.
#   write_bench_ini DB FILE [RAPIDO]
write_bench_ini() {
  local db=$1 file=$2 rapido=${3:-0} scrambled
  scrambled=$(scrambled_password "$QUORVEL_TEST_PASSWORD" "$SENHA") || exit 1
  write_store_ini "$file" "$QUORVEL_TEST_HOST" "$db" "$QUORVEL_TEST_USER" "$scrambled" "$CODFISICA"
  [ "$rapido" -eq 0 ] || printf '[Quorvel]\r\nrapido=1\r\n' >>"$file"
}

layout_options() {
  case "$1" in
    rede) ;;
    loja) echo "--filiais 5 --loja" ;;
    *) die "banco desconhecido: $1" ;;
  esac
}

generate() {
  local db=$1 layout=$2 scale=${3:-} out started
  started=$EPOCHREALTIME
  # shellcheck disable=SC2046
  out=$(bash "$ROOT/scripts/gen-database.sh" --replace $(layout_options "$layout") "$db" ${scale:+"$scale"}) ||
    die "gen-database falhou para $db"
  GEN_SECONDS=$(elapsed "$started" "$EPOCHREALTIME")
  GEN_ROWS=$(client_for "" --skip-column-names -e \
    "select sum(table_rows) from information_schema.tables where table_schema = '$db'")
  echo "$out" >&2
}

drop_db() {
  client_for "" -e "drop database if exists \`$1\`" || true
}

# Stops the server in DIR and starts it again on the same data with extra options (none: as
# test-server.sh started it), the page cache dropped in between when that is possible.
server_restart() {
  local dir=$1 waited=0
  shift
  bash "$ROOT/scripts/test-server.sh" stop "$dir" >&2
  [ "$can_drop" -eq 0 ] || { sync && echo 3 >/proc/sys/vm/drop_caches; }
  # The start's own launch, which also serves a server in a system of its own; later options win.
  bash "$ROOT/scripts/test-server.sh" resume "$dir" -- "$@" >&2
  until client_for "" -e 'select 1' >/dev/null 2>&1; do
    [ "$waited" -lt 300 ] || { tail -n 20 "$dir/error.log" >&2; die "o servidor não voltou em 30 s"; }
    sleep 0.1
    waited=$((waited + 1))
  done
}

# The server the cold runs restart: this benchmark's own, or a private one holding a copy of the
# database when the server is the test command's.
private_cold=0
cold_begin() {
  local db=$1 layout=$2 scale=$3 port
  if [ -n "${server_dir:-}" ]; then
    cold_dir=$server_dir
    return
  fi
  # As declare lines that set globals from inside a function.
  shared_env=$(export -p | grep -E '^declare -x QUORVEL_TEST_(HOST|PORT|USER|PASSWORD|SOCKET)=' | sed 's/^declare -x /declare -gx /')
  for port in $(seq 3307 3399); do
    bash "$ROOT/scripts/test-server.sh" check-port "$port" 2>/dev/null && break
  done
  cold_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-bench-frio.XXXXXX")
  private_cold=1
  bash "$ROOT/scripts/test-server.sh" start "$cold_dir" "$port" >&2
  # shellcheck disable=SC1091
  . "$cold_dir/credentials.env"
  generate "$db" "$layout" "$scale" 2>/dev/null
}

cold_end() {
  if [ "$private_cold" -eq 1 ]; then
    bash "$ROOT/scripts/test-server.sh" stop "$cold_dir" >&2 || true
    rm -rf "$cold_dir"
    private_cold=0
    unset QUORVEL_TEST_SOCKET
    eval "$shared_env"
  else
    server_restart "$cold_dir"
  fi
}

# --- one database ----------------------------------------------------------------------------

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

# The window's run with accessibility on, as a screen reader turns it on: a session bus of its
# own (dbus-run-session ends it and the AT-SPI bus it starts), the screen reader's listener on it,
# and the window on the display with Qt's AT-SPI bridge on. The window's figures and the
# listener's a11y_events. The session starts without the display: the AT-SPI bus would be named
# on it, where the next run would find a bus that is gone.
window_accessible() {
  env -u DISPLAY XDG_RUNTIME_DIR="$work/xdg" dbus-run-session -- \
    bash "$SELF" --build-dir "$build_dir" --janela-acessivel "$1" "$display"
}

# window_accessible's part inside its session; the listener's output goes beside the settings file.
window_accessible_inside() {
  local ini=$1 display=$2 heard listener waited=0
  heard=$(dirname "$ini")/ouvinte.out
  /usr/bin/python3 "$OUVINTE" >"$heard" &
  listener=$!
  until grep -qx pronto "$heard"; do
    kill -0 "$listener" 2>/dev/null || die "o ouvinte de acessibilidade terminou sem escutar"
    [ "$waited" -lt 200 ] || die "o ouvinte de acessibilidade não escutou em 20 s"
    sleep 0.1
    waited=$((waited + 1))
  done
  DISPLAY=$display QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$JANELA" "$ini" --acessivel ||
    { kill "$listener"; return 1; }
  kill -TERM "$listener"
  wait "$listener" || die "o ouvinte de acessibilidade falhou"
  grep '^a11y_events=' "$heard"
}

# The client's start, log-in and exit, which the window pays once, when it opens: the quickest of
# five, so that a stall of the machine in one of them cannot make the replay's own time negative.
client_start_time() {
  local i walls=()
  for ((i = 1; i <= 5; i++)); do
    timed client_for "$1" </dev/null || return 1
    walls+=("$WALL")
  done
  printf '%s\n' "${walls[@]}" | sort -g | head -n1
}

# Before each measured run: nothing when warm, a cold restart when cold.
prepare() {
  [ "$1" = warm ] || server_restart "$cold_dir" "${COLD_OPTS[@]}"
}

# The samples of one condition; prints its figures.
bench_condition() {
  local cond=$1 db=$2 layout=$3 scale=$4 n=$5 p="cond=$1 db=$3 scale=$4"
  local sql=$work/statements-$db.sql out i
  local runs=() fasts=() peers=() servers=() server_runs=() windows=() window_fasts=()
  local fast_ratios=() peer_ratios=() server_ratios=() logged_ratios=() window_ratios=()
  local rows=() fast_rows=() pages=() fast_pages=() rss=() stalls=() cpus=() peer_cpus=()
  local window_a11ys=() window_a11y_ratios=() ui_cpus=() a11y_ui_cpus=() a11y_events=()
  local run fast peer server server_run window window_a11y client_start

  write_bench_ini "$db" "$work/ini-$db"
  write_bench_ini "$db" "$work/ini-rapido-$db" 1
  client_start=$(client_start_time "$db") || die "o cliente mariadb não conectou ($p)"
  say "$p: $n amostras"
  for ((i = 1; i <= n; i++)); do
    prepare "$cond"
    timed "$BENCH" "$db" "$CODFISICA" tempo || die "quorvel-bench tempo falhou ($p)"
    out=$(cat "$work/out")
    run=$(pick run_wall_s "$out")
    rss+=("$(pick peak_rss_mb "$out")")
    rows+=("$(pick rows_read "$out")")
    pages+=("$(pick pages_read "$out")")
    cpus+=("$CPU")

    prepare "$cond"
    timed "$BENCH" "$db" "$CODFISICA" rapido || die "quorvel-bench rapido falhou ($p)"
    out=$(cat "$work/out")
    fast=$(pick run_wall_s "$out")
    fast_rows+=("$(pick rows_read "$out")")
    fast_pages+=("$(pick pages_read "$out")")

    prepare "$cond"
    timed client_for "$db" <"$sql" || die "o cliente mariadb falhou ao repetir a lista ($p)"
    peer_cpus+=("$CPU")
    peer=$(awk -v a="$WALL" -v b="$client_start" 'BEGIN { printf "%.4f", a - b }')

    prepare "$cond"
    timed env XDG_RUNTIME_DIR="$work/xdg" "$JANELA" "$work/ini-$db" || die "quorvel-bench-janela falhou ($p)"
    out=$(cat "$work/out")
    window=$(pick window_run_wall_s "$out")
    stalls+=("$(pick ui_max_stall_ms "$out")")
    ui_cpus+=("$(pick window_ui_cpu_s "$out")")
    local window_rows
    window_rows=$(pick window_rows_read "$out")

    prepare "$cond"
    timed window_accessible "$work/ini-$db" || die "quorvel-bench-janela falhou com a acessibilidade ligada ($p)"
    out=$(cat "$work/out")
    [ "$(pick window_accessibility "$out")" = 1 ] || die "a acessibilidade do Qt não ligou na janela ($p)"
    window_a11y=$(pick window_run_wall_s "$out")
    a11y_ui_cpus+=("$(pick window_ui_cpu_s "$out")")
    a11y_events+=("$(pick a11y_events "$out")")

    prepare "$cond"
    timed "$BENCH" "$db" "$CODFISICA" servidor || die "quorvel-bench servidor falhou ($p)"
    out=$(cat "$work/out")
    server_run=$(pick run_wall_s "$out")
    server=$(pick server_exec_s "$out")

    if [ "$cond" = warm ]; then
      timed env XDG_RUNTIME_DIR="$work/xdg" "$JANELA" "$work/ini-rapido-$db" ||
        die "quorvel-bench-janela falhou no modo rápido ($p)"
      out=$(cat "$work/out")
      window_fasts+=("$(pick window_run_wall_s "$out")")
      # The settings key reached the window's run: it read fewer rows than the max() run.
      [ "$(pick window_rows_read "$out")" -lt "$window_rows" ] ||
        die "a janela com [Quorvel] rapido=1 leu tantas linhas quanto sem ele ($p)"
    fi

    runs+=("$run")
    fasts+=("$fast")
    peers+=("$peer")
    servers+=("$server")
    server_runs+=("$server_run")
    windows+=("$window")
    window_a11ys+=("$window_a11y")
    fast_ratios+=("$(quotient "$fast" "$run")")
    peer_ratios+=("$(quotient "$run" "$peer")")
    # The run without the slow log against the server's time that the logged run measured, and
    # the logged run against its own server time.
    server_ratios+=("$(quotient "$run" "$server")")
    logged_ratios+=("$(quotient "$server_run" "$server")")
    window_ratios+=("$(quotient "$window" "$run")")
    window_a11y_ratios+=("$(quotient "$window_a11y" "$run")")
  done

  figure "$p" run_s "$(median "${runs[@]}")"
  figure "$p" fast_s "$(median "${fasts[@]}")"
  figure "$p" peer_s "$(median "${peers[@]}")"
  figure "$p" server_s "$(median "${servers[@]}")"
  figure "$p" server_run_s "$(median "${server_runs[@]}")"
  figure "$p" window_s "$(median "${windows[@]}")"
  figure "$p" window_a11y_s "$(median "${window_a11ys[@]}")"
  figure "$p" fast_ratio "$(median "${fast_ratios[@]}")"
  figure "$p" peer_ratio "$(median "${peer_ratios[@]}")"
  figure "$p" server_ratio "$(median "${server_ratios[@]}")"
  figure "$p" server_run_ratio "$(median "${logged_ratios[@]}")"
  figure "$p" window_ratio "$(median "${window_ratios[@]}")"
  figure "$p" window_a11y_ratio "$(median "${window_a11y_ratios[@]}")"
  figure "$p" window_ui_cpu_s "$(median "${ui_cpus[@]}")"
  figure "$p" window_a11y_ui_cpu_s "$(median "${a11y_ui_cpus[@]}")"
  figure "$p" a11y_events "$(median "${a11y_events[@]}")"
  figure "$p" rows_read "$(median "${rows[@]}")"
  figure "$p" fast_rows_read "$(median "${fast_rows[@]}")"
  figure "$p" pages_read "$(median "${pages[@]}")"
  figure "$p" fast_pages_read "$(median "${fast_pages[@]}")"
  figure "$p" peak_rss_mb "$(maximum "${rss[@]}")"
  figure "$p" ui_max_stall_ms "$(maximum "${stalls[@]}")"
  if [ "$cond" = warm ]; then
    figure "$p" window_fast_s "$(median "${window_fasts[@]}")"
    figure "$p" run_cpu_s "$(median "${cpus[@]}")"
    figure "$p" peer_cpu_s "$(median "${peer_cpus[@]}")"
  fi
}

# One database: generated, checked, its statements captured, then both conditions.
bench_db() {
  local layout=$1 scale=$2 db=$3 p="db=$1 scale=$2" out
  say "$p: gerando $db"
  generate "$db" "$layout" "$scale"
  out=$("$BENCH" "$db" "$CODFISICA" compara) || die "o modo rápido não deu os mesmos valores ($p)"
  local same
  same=$(pick same_log_lines "$out")
  say "$p: aquecimento e captura da lista de comandos"
  out=$("$BENCH" "$db" "$CODFISICA" captura "$work/statements-$db.sql") || die "quorvel-bench captura falhou ($p)"
  local not_found
  not_found=$(pick tables_not_found "$out")
  [ "$not_found" = 0 ] || echo "bench: $p: $not_found tabelas não encontradas" >&2
  figure "$p" rows "$GEN_ROWS"
  figure "$p" gen_s "$GEN_SECONDS"
  figure "$p" statements "$(pick statements "$out")"
  figure "$p" round_trips "$(pick round_trips "$out")"
  figure "$p" same_log_lines "$same"

  bench_condition warm "$db" "$layout" "$scale" "$reps"
  cold_begin "$db" "$layout" "$scale"
  bench_condition cold "$db" "$layout" "$scale" "$cold_reps"
  cold_end
}

# --- start to window shown -------------------------------------------------------------------

start_display() {
  local waited=0
  : >"$work/display"
  # -noreset: with no window manager each launch leaves the server without a client, and the
  # next launch's first connection could meet a server in the middle of its reset.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  until [ -s "$work/display" ]; do
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; die "o Xvfb não subiu"; }
    [ "$waited" -lt 100 ] || die "o Xvfb não respondeu em 10 s"
    sleep 0.1
    waited=$((waited + 1))
  done
  display=:$(tr -dc 0-9 <"$work/display")
}

# What a launch that cannot reach the display leaves to go on.
display_state() {
  if kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "bench: o Xvfb ($xvfb_pid, $display) ainda roda; /tmp/.X11-unix: $(find /tmp/.X11-unix -mindepth 1 -printf '%f ' 2>&1)"
  else
    echo "bench: o Xvfb ($xvfb_pid, $display) terminou"
  fi
  tail -n 20 "$work/xvfb.log"
}

# Milliseconds from launch to the main window mapped; the program is closed afterwards.
launch_once() {
  local ready mapped started ns
  coproc ESPERA_PROC { DISPLAY=$display exec "$ESPERA" "$TITLE"; }
  espera_pid=$ESPERA_PROC_PID
  if ! read -r -t 10 -u "${ESPERA_PROC[0]}" ready || [ "$ready" != pronto ]; then
    display_state >&2
    die "quorvel-bench-espera não começou a escutar${ready:+: $ready}"
  fi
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

# One warm-up launch, then the measured ones; figures under PREFIX.
launches() {
  local prefix=$1 i times=() rss=()
  say "Início até a janela ($prefix): uma abertura de aquecimento e $window_reps medidas"
  launch_once
  for ((i = 1; i <= window_reps; i++)); do
    launch_once
    times+=("$LAUNCH_MS")
    rss+=("$LAUNCH_RSS")
  done
  figure "$prefix" start_to_window_ms "$(median "${times[@]}")"
  figure "$prefix" app_peak_rss_mb "$(maximum "${rss[@]}")"
}

# The demo database as it is, then with each big listing: N more sequencer rows, all shown in
# the window's memo at start-up.
bench_start() {
  local db=$1 n
  [ -x "$ESPERA" ] || die "$ESPERA não foi compilado (falta libxcb1-dev? rode scripts/install-deps.sh)"
  copy_program "$build_dir" "$work/app"
  write_bench_ini "$db" "$work/app/sistema_vora.ini"
  launches demo
  for n in "${listings[@]}"; do
    client_for "$db" -e "delete from sequenciador where nome_arquivo like 'listagem\\_%';
      insert into sequenciador (nome_arquivo, sequencia) select concat('listagem_', seq), seq from seq_1_to_$n" ||
      die "não foi possível preencher o sequenciador com $n linhas"
    launches "listing=$n"
  done
}

# --- over slow links -------------------------------------------------------------------------

LINK_ROUND_TRIPS=(20 50)
LINK_VARIANTS=(seed peer run fast)
# Around a counted run, from the server's counters: the statements it executed for clients
# (Questions: each one of a packet that holds several, an execution of a prepared statement, and
# a session's end) and its administrative commands, the pings among them.
TRAFFIC_STATUS="select coalesce(sum(if(variable_name = 'QUESTIONS', variable_value, 0)), 0),
  coalesce(sum(if(variable_name = 'COM_ADMIN_COMMANDS', variable_value, 0)), 0)
  from information_schema.global_status where variable_name in ('QUESTIONS', 'COM_ADMIN_COMMANDS')"
# From the general log, one row a command, of the other sessions: the commands that wait for an
# answer (one row a packet, however many statements it holds; a log-in, a session's end and a
# statement's close are not among them, and a ping is not logged), the log-ins, and the ends.
TRAFFIC_LOG="select coalesce(sum(command_type not in ('Connect', 'Quit', 'Close stmt', 'Long Data')), 0),
  coalesce(sum(command_type = 'Connect'), 0), coalesce(sum(command_type = 'Quit'), 0)
  from mysql.general_log where thread_id <> connection_id()"

# Runs COMMAND, timed, with the server's general log on, and sets STATEMENTS (less the sessions'
# ends), ROUND_TRIPS (the commands and the pings) and LOGINS; the counting's own share
# (traffic_cost) is taken off. The log goes back as it was.
count_traffic() {
  local before after was_on was_output q0 a0 q1 a1 rows quits
  before=$(client_for "" --skip-column-names -e "select @@global.general_log, @@global.log_output; $TRAFFIC_STATUS;
    set global log_output = 'TABLE'; set global general_log = 1; truncate table mysql.general_log")
  { read -r was_on was_output; read -r q0 a0; } <<<"$before"
  timed "$@" || return 1
  after=$(client_for "" --skip-column-names -e "$TRAFFIC_STATUS; $TRAFFIC_LOG;
    set global general_log = $was_on; set global log_output = '$was_output'")
  { read -r q1 a1; read -r rows LOGINS quits; } <<<"$after"
  [ "$was_on" -eq 1 ] || client_for "" -e 'truncate table mysql.general_log'
  STATEMENTS=$((q1 - q0 - quits - cost_statements))
  ROUND_TRIPS=$((rows + a1 - a0 - cost_round_trips))
}

# What count_traffic counts around nothing, on the server of QUORVEL_TEST_*.
traffic_cost() {
  cost_statements=0 cost_round_trips=0
  count_traffic true
  cost_statements=$STATEMENTS cost_round_trips=$ROUND_TRIPS
}

# The run's statements as first written, from the program's list IN: the existence test, the
# two `show fields`, the key's read, the REPLACE, the PAF destination's two queries and the
# listing at the end, in the program's order and text; not the update lock and the guard's
# reads and transactions around them.
seed_statements() {
  awk 'BEGIN { RS = ";\n"; ORS = ";\n" }
    /^(show tables like "|show fields from |select SUBSTRING\(|replace into sequenciador|select s\.nome_arquivo, s\.sequencia from )/ ||
    $0 == "SHOW tables LIKE \"seq%64\"" ||
    $0 == "select * from sequenciador64 where nome_arquivo like \"paf_req25_r%\""' "$1" >"$2"
}

# One way of sending DB's run, to the server of QUORVEL_TEST_*.
send_run() {
  case "$1" in
    seed) client_for "$2" <"$work/seed-$2.sql" ;;
    peer) client_for "$2" <"$work/statements-$2.sql" ;;
    run) "$work/cli/quorvel-cli" --ini "$work/ini-$2" ;;
    fast) "$work/cli/quorvel-cli" --rapido --ini "$work/ini-$2" ;;
    *) die "envio desconhecido: $1" ;;
  esac
}

# The round trip to the server of QUORVEL_TEST_*, under PREFIX; the idle one is kept in RTT_IDLE.
round_trip_figures() {
  local prefix=$1 out
  out=$(slow_link_round_trip)
  RTT_IDLE=$(pick idle_ms "${out// /$'\n'}")
  figure "$prefix" rtt_idle_ms "$RTT_IDLE"
  figure "$prefix" rtt_load_ms "$(pick load_ms "${out// /$'\n'}")"
}

# One condition on the server of QUORVEL_TEST_*: the round trip, each way's counts from one run
# (which warms the server up too), then LINK_REPS samples of the four in turns.
#   link_condition NAME DB
link_condition() {
  local name=$1 db=$2 v i
  local p="link=$name db=loja scale=$link_scale"
  local seeds=() peers=() runs=() fasts=() run_ratios=() fast_ratios=() peer_ratios=() run_peer_ratios=()
  local seed peer run fast
  write_bench_ini "$db" "$work/ini-$db"
  say "$p: ida e volta e contagens"
  round_trip_figures "$p"
  traffic_cost
  for v in "${LINK_VARIANTS[@]}"; do
    count_traffic send_run "$v" "$db" || die "$v falhou ($p)"
    figure "$p" "${v}_statements" "$STATEMENTS"
    figure "$p" "${v}_round_trips" "$ROUND_TRIPS"
    figure "$p" "${v}_logins" "$LOGINS"
  done
  say "$p: $link_reps amostras"
  for ((i = 1; i <= link_reps; i++)); do
    timed send_run seed "$db" || die "seed falhou ($p)"
    seed=$WALL
    timed send_run peer "$db" || die "peer falhou ($p)"
    peer=$WALL
    timed send_run run "$db" || die "quorvel-cli falhou ($p)"
    run=$WALL
    timed send_run fast "$db" || die "quorvel-cli --rapido falhou ($p)"
    fast=$WALL
    seeds+=("$seed")
    peers+=("$peer")
    runs+=("$run")
    fasts+=("$fast")
    run_ratios+=("$(quotient "$run" "$seed")")
    fast_ratios+=("$(quotient "$fast" "$seed")")
    peer_ratios+=("$(quotient "$peer" "$seed")")
    run_peer_ratios+=("$(quotient "$run" "$peer")")
  done
  figure "$p" seed_s "$(median "${seeds[@]}")"
  figure "$p" peer_s "$(median "${peers[@]}")"
  figure "$p" run_s "$(median "${runs[@]}")"
  figure "$p" fast_s "$(median "${fasts[@]}")"
  figure "$p" run_seed_ratio "$(median "${run_ratios[@]}")"
  figure "$p" fast_seed_ratio "$(median "${fast_ratios[@]}")"
  figure "$p" peer_seed_ratio "$(median "${peer_ratios[@]}")"
  figure "$p" run_peer_ratio "$(median "${run_peer_ratios[@]}")"
}
# The figures of one condition: 2 round trips, 3 counts of each way, 4 times and 4 ratios.
LINK_CONDITION_FIGURES=$((2 + 3 * ${#LINK_VARIANTS[@]} + 4 + 4))

# The same database behind the link of $slow_links_dir, at each round trip in turn.
links_behind() {
  local db=$1 link=$slow_links_dir/1 round_trip
  # shellcheck disable=SC1091
  . "$link/server/credentials.env"
  generate "$db" loja "$link_scale" 2>/dev/null
  for round_trip in "${LINK_ROUND_TRIPS[@]}"; do
    [ "$round_trip" = "$(cat "$link/round_trip")" ] || slow_link_rewire "$link" "$round_trip"
    link_condition "${round_trip}ms" "$db"
  done
}

# The program's statements captured here, then every condition.
bench_links() {
  local db=$1
  say "Enlaces: loja na escala $link_scale"
  generate "$db" loja "$link_scale"
  "$BENCH" "$db" "$CODFISICA" captura "$work/statements-$db.sql" >/dev/null || die "quorvel-bench captura falhou (enlaces)"
  seed_statements "$work/statements-$db.sql" "$work/seed-$db.sql"
  # quorvel-cli where its run records stay in $work.
  copy_program "$build_dir" "$work/cli" cli/quorvel-cli
  link_condition local "$db"
  drop_db "$db"
  with_slow_links 1 "${LINK_ROUND_TRIPS[0]}" -- links_behind "$db"
}

# --- the test command's check of the link ------------------------------------------------------

LINK_SMOKE_ROUND_TRIP=20
# The tables the smoke keeps: the branch, the sequencer and NLanc's, and for the run a plain one,
# a PAF one and one of the second list.
LINK_SMOKE_KEPT="'filial', 'sequenciador', 'sequenciador64', 'nlanc', 'movment', 'clientes', 'paf_req25_r04', 'sat_cfe'"

link_smoke_checks() {
  local db=qbench_enlace p="link=${LINK_SMOKE_ROUND_TRIP}ms db=smoke" out least
  # shellcheck disable=SC1091
  . "$slow_links_dir/1/server/credentials.env"
  generate "$db" loja 2>/dev/null
  # A few tables are enough to go through every kind of statement, in a few seconds.
  out=$(client_for "" --skip-column-names -e "select group_concat(concat('\`', table_name, '\`'))
    from information_schema.tables where table_schema = '$db' and table_name not in ($LINK_SMOKE_KEPT)")
  client_for "$db" -e "drop table $out"
  round_trip_figures "$p"
  # The link delays both ways: a round trip below the link's own means one way only, one of
  # half again as much a link that is not the one asked for.
  awk -v m="$RTT_IDLE" -v r="$LINK_SMOKE_ROUND_TRIP" 'BEGIN { exit !(m >= r * 0.95 && m < r * 1.5) }' ||
    die "ida e volta de $RTT_IDLE ms num enlace de $LINK_SMOKE_ROUND_TRIP ms"
  copy_program "$build_dir" "$work/cli" cli/quorvel-cli
  write_bench_ini "$db" "$work/ini-$db"
  traffic_cost
  count_traffic send_run run "$db" || die "quorvel-cli falhou pelo enlace"
  figure "$p" run_s "$WALL"
  figure "$p" run_statements "$STATEMENTS"
  figure "$p" run_round_trips "$ROUND_TRIPS"
  figure "$p" run_logins "$LOGINS"
  if [ "$STATEMENTS" -le 0 ] || [ "$ROUND_TRIPS" -le 0 ] || [ "$LOGINS" -lt 1 ]; then
    die "a execução pelo enlace não foi contada: $STATEMENTS comandos, $ROUND_TRIPS idas e voltas, $LOGINS log-ins"
  fi
  # Every round trip crosses the link: more of them than the run's time holds were miscounted.
  least=$(awk -v n="$ROUND_TRIPS" -v r="$LINK_SMOKE_ROUND_TRIP" 'BEGIN { printf "%.4f", n * r * 0.95 / 1000 }')
  awk -v w="$WALL" -v l="$least" 'BEGIN { exit !(w >= l) }' ||
    die "$ROUND_TRIPS idas e voltas de $LINK_SMOKE_ROUND_TRIP ms não cabem em $WALL s"
}

# The last thing this process does, so its traps are its own.
link_smoke_run() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-bench.XXXXXX")
  : >"$work/figures"
  trap 'rm -rf "$work"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM HUP
  with_slow_links 1 "$LINK_SMOKE_ROUND_TRIP" -- link_smoke_checks
  figures_seen 6
}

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
  local started=$EPOCHREALTIME tag scale db layout
  : >"$work/figures"
  # Databases of their own, so that a shared server keeps its other databases.
  tag=$$
  probe_drop
  machine
  # The window with accessibility on and the window's start, on one display.
  # shellcheck disable=SC2119 # this script's own start_display, without arguments
  start_display

  for scale in "${scales[@]}"; do
    for layout in "${LAYOUTS[@]}"; do
      db=qbench_${tag}_${layout}_${scale//./_}
      created_dbs+=("$db")
      bench_db "$layout" "$scale" "$db"
      # The smoke run's tiny database stands in for the demo one.
      if [ "$smoke" -eq 0 ] || [ "$layout" != rede ]; then drop_db "$db"; fi
    done
  done

  if [ "$smoke" -eq 0 ]; then
    db=qbench_${tag}_demo
    created_dbs+=("$db")
    say "Banco de demonstração (escala padrão do gen-database.sh)"
    generate "$db" rede
  else
    db=qbench_${tag}_rede_${scales[0]//./_}
  fi
  bench_start "$db"
  local conditions=0
  if [ "$smoke" -eq 0 ] && [ "$(id -u)" -ne 0 ]; then
    warn "sem root não há enlaces lentos (namespaces de rede e taps): ficam de fora"
  elif [ "$smoke" -eq 0 ]; then
    db=qbench_${tag}_enlace
    created_dbs+=("$db")
    bench_links "$db"
    conditions=$((1 + ${#LINK_ROUND_TRIPS[@]}))
  fi
  figure bench total_s "$(elapsed "$started" "$EPOCHREALTIME")"

  # Each database's 5 figures, 25 warm and 22 cold; the window's start with each listing; each
  # link condition's; the total.
  figures_seen $(( ${#scales[@]} * ${#LAYOUTS[@]} * 52 + (1 + ${#listings[@]}) * 2 + conditions * LINK_CONDITION_FIGURES + 1 ))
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
    local args=(--build-dir "$build_dir" --reps "$reps" --cold-reps "$cold_reps" --link-reps "$link_reps" --link-scale "$link_scale")
    [ "$smoke" -eq 0 ] || args=(--smoke --build-dir "$build_dir")
    [ "$smoke" -eq 1 ] || args+=("${scales[@]}")
    QUORVEL_NETNS=1 exec unshare -n -- bash "$SELF" --inside "${args[@]}"
  fi
  if ! bash "$ROOT/scripts/test-server.sh" check-port "$PORT"; then
    die "rode como root (o benchmark fica num namespace de rede próprio) ou libere a porta $PORT."
  fi
  # shellcheck disable=SC2119 # this script's own with_server, without arguments
  with_server
}

# In the test command's network namespace, or one of its own; links need root.
link_smoke_main() {
  local b
  for b in "$CLI" "$SENHA"; do
    [ -x "$b" ] || die "$b não existe; compile antes (scripts/build.sh)"
  done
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

main() {
  if [ "$link_smoke" -eq 1 ]; then
    link_smoke_main
    return
  fi
  if [ -n "$janela_acessivel" ]; then
    window_accessible_inside "$janela_acessivel" "$tela"
    return
  fi
  if [ "$inside" -eq 1 ]; then
    ip link set lo up || die "não foi possível ativar a interface lo no namespace de rede"
    # shellcheck disable=SC2119 # this script's own with_server, without arguments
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
  for b in "$BENCH" "$JANELA" "$APP" "$CLI" "$SENHA"; do
    [ -x "$b" ] || die "$b não existe; compile antes (scripts/build.sh)"
  done
  if [ "$smoke" -eq 1 ] && [ -n "${QUORVEL_TEST_USER:-}" ]; then
    run_all
  else
    own_server
  fi
}

main
