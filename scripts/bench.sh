#!/usr/bin/env bash
# The benchmark: the update run on store-sized databases, warm and cold, in the max() mode and in the
# opt-in fast mode, beside the same statements sent by the mariadb client in one session and the
# server's own time for them; the window's run and its UI thread; the window's start on the demo
# database and with a big sequencer listing. Prints one figure a line
# ("cond=cold db=loja scale=3 run_s=6.2100").
#
#   bash scripts/bench.sh [--reps N] [--cold-reps N] [SCALE...]   (scales 1 3; N 7; cold N 3)
#   bash scripts/bench.sh --smoke [--build-dir DIR]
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
# The full run installs what is missing, builds, and starts its own throwaway MariaDB on
# 127.0.0.1:3306 (the port the program always uses), as root inside a private network
# namespace like scripts/test.sh. --smoke is the test command's check that the benchmark still
# runs: scale 0.001, one sample of each, a 10,000-row listing, no install or build; it uses the
# server named by the QUORVEL_TEST_* variables when they are set (it must be on 127.0.0.1:3306),
# else its own; as that server is shared, its cold runs get a private server on another port.
set -euo pipefail

# shellcheck source=lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
SELF=$ROOT/scripts/bench.sh
PORT=3306
TIMEFORMAT='%3U %3S'
TITLE='Quorvel Versão 2.2.2.0'
CODFISICA=1
LAYOUTS=(rede loja)
COLD_OPTS=(--innodb-buffer-pool-size=32M --innodb-buffer-pool-load-at-startup=0 --innodb-buffer-pool-dump-at-shutdown=0)

build_dir=$ROOT/build
smoke=0
reps=7
cold_reps=3
window_reps=5
listings=(10000 100000)
scales=()
inside=0
janela_acessivel=""
tela=""

usage() {
  echo "uso: $0 [--reps N] [--cold-reps N] [ESCALA...]" >&2
  echo "     $0 --smoke [--build-dir DIR]" >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) smoke=1; shift ;;
    --build-dir) [ $# -ge 2 ] || usage; build_dir=$2; shift 2 ;;
    --reps) [ $# -ge 2 ] || usage; reps=$2; shift 2 ;;
    --cold-reps) [ $# -ge 2 ] || usage; cold_reps=$2; shift 2 ;;
    --inside) inside=1; shift ;;
    --janela-acessivel) [ $# -ge 3 ] || usage; janela_acessivel=$2; tela=$3; shift 3 ;;
    -*) usage ;;
    *) scales+=("$1"); shift ;;
  esac
done
[[ "$reps" =~ ^[1-9][0-9]*$ ]] || die "--reps deve ser um número positivo"
[[ "$cold_reps" =~ ^[1-9][0-9]*$ ]] || die "--cold-reps deve ser um número positivo"
if [ "$smoke" -eq 1 ]; then
  [ ${#scales[@]} -eq 0 ] || die "--smoke não aceita escalas"
  scales=(0.001)
  reps=1
  cold_reps=1
  window_reps=1
  listings=(10000)
fi
[ ${#scales[@]} -gt 0 ] || scales=(1 3)
for s in "${scales[@]}"; do
  [[ "$s" =~ ^([0-9]+([.][0-9]*)?|[.][0-9]+)$ ]] || die "escala inválida: $s"
done

BENCH=$build_dir/bench/quorvel-bench
JANELA=$build_dir/bench/quorvel-bench-janela
ESPERA=$build_dir/bench/quorvel-bench-espera
OUVINTE=$ROOT/bench/OuvinteDeAcessibilidade.py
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

# The program's settings file; RAPIDO=1 adds the fast mode's key.
write_ini() {
  local db=$1 file=$2 rapido=${3:-0} scrambled
  scrambled=$(printf '%s' "$QUORVEL_TEST_PASSWORD" | "$SENHA")
  [[ "$scrambled" =~ ^[0-9A-Fa-f]{4,}$ ]] || die "$SENHA não devolveu uma senha cifrada válida"
  printf '[ip]\r\nlocal=127.0.0.1\r\ndatabase=%s\r\nusuario=%s\r\nsenha=%s\r\n[FilialMatriz]\r\nCodFisica=%s\r\n' \
    "$db" "$QUORVEL_TEST_USER" "$scrambled" "$CODFISICA" >"$file"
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

# Before each measured run: nothing when warm, a cold restart when cold.
prepare() {
  [ "$1" = warm ] || server_restart "$cold_dir" "${COLD_OPTS[@]}"
}

# The samples of one condition; prints its figures.
bench_condition() {
  local cond=$1 db=$2 layout=$3 scale=$4 n=$5 p="cond=$1 db=$3 scale=$4"
  local sql=$work/statements-$db.sql out i peer_wall
  local runs=() fasts=() peers=() servers=() server_runs=() windows=() window_fasts=()
  local fast_ratios=() peer_ratios=() server_ratios=() logged_ratios=() window_ratios=()
  local rows=() fast_rows=() pages=() fast_pages=() rss=() stalls=() cpus=() peer_cpus=()
  local window_a11ys=() window_a11y_ratios=() ui_cpus=() a11y_ui_cpus=() a11y_events=()
  local run fast peer server server_run window window_a11y

  write_ini "$db" "$work/ini-$db"
  write_ini "$db" "$work/ini-rapido-$db" 1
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
    peer_wall=$WALL
    peer_cpus+=("$CPU")
    # The client's start, log-in and exit: the window pays for those once, when it opens.
    timed client_for "$db" </dev/null || die "o cliente mariadb não conectou"
    peer=$(awk -v a="$peer_wall" -v b="$WALL" 'BEGIN { printf "%.4f", a - b }')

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
  mkdir -p "$work/app"
  cp "$APP" "$work/app/quorvel"
  write_ini "$db" "$work/app/sistema_vora.ini"
  launches demo
  for n in "${listings[@]}"; do
    client_for "$db" -e "delete from sequenciador where nome_arquivo like 'listagem\\_%';
      insert into sequenciador (nome_arquivo, sequencia) select concat('listagem_', seq), seq from seq_1_to_$n" ||
      die "não foi possível preencher o sequenciador com $n linhas"
    launches "listing=$n"
  done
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
  figure bench total_s "$(elapsed "$started" "$EPOCHREALTIME")"

  # Each database's 5 figures, 25 warm and 22 cold; the window's start with each listing; the
  # total. Anything less and the benchmark has rotted.
  local expected=$(( ${#scales[@]} * ${#LAYOUTS[@]} * 52 + (1 + ${#listings[@]}) * 2 + 1 ))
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
    local args=(--build-dir "$build_dir" --reps "$reps" --cold-reps "$cold_reps")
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

main() {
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
