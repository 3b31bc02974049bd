# shellcheck shell=bash disable=SC2154
# Sourced by scripts/bench.sh: start to window shown. The program is launched on an Xvfb display
# of the benchmark's own, and quorvel-bench-espera reports the display server's map event of its
# main window.
# It reads the options and the work folder that scripts/bench.sh sets (SC2154).

TITLE='Quorvel Versão 2.2.2.0'

# The display, in $display; the window with accessibility on runs on it too.
start_bench_display() {
  : >"$work/display"
  # -noreset: with no window manager each launch leaves the server without a client, and the
  # next launch's first connection could meet a server in the middle of its reset.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  wait_for 100 display_named || die "o Xvfb não respondeu em 10 s"
  display=:$(tr -dc 0-9 <"$work/display")
}

# True once Xvfb named its display; it must not have ended before.
display_named() {
  [ -s "$work/display" ] && return
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; die "o Xvfb não subiu"; }
  return 1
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

# Milliseconds from launch to the main window mapped (LAUNCH_MS) and the program's peak memory
# (LAUNCH_RSS); the program is closed afterwards.
launch_once() {
  local ready mapped started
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
  LAUNCH_MS=$(awk -v a="${started/./}000" -v b="$mapped" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')
  app_close
}

# Sets LAUNCH_RSS, then ends the program.
app_close() {
  # Whatever the first paint adds to the peak comes in before it is read.
  sleep 0.3
  LAUNCH_RSS=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$app_pid/status")
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# One warm-up launch, then the measured ones; figures under PREFIX.
launches() {
  local prefix=$1 i
  say "Início até a janela ($prefix): uma abertura de aquecimento e $window_reps medidas"
  launch_once
  samples_begin
  for ((i = 1; i <= window_reps; i++)); do
    launch_once
    sample start_to_window_ms "$LAUNCH_MS"
    sample app_peak_rss_mb "$LAUNCH_RSS"
  done
  sampled_figures "$prefix" median start_to_window_ms
  sampled_figures "$prefix" maximum app_peak_rss_mb
}

# N rows more in DB's sequencer, all shown in the window's memo at start-up.
#   fill_listing DB N
fill_listing() {
  client_for "$1" -e "delete from sequenciador where nome_arquivo like 'listagem\\_%';
    insert into sequenciador (nome_arquivo, sequencia) select concat('listagem_', seq), seq from seq_1_to_$2" ||
    die "não foi possível preencher o sequenciador com $2 linhas"
}

# The demo database as it is, then with each big listing.
bench_start() {
  local db=$1 n
  [ -x "$ESPERA" ] || die "$ESPERA não foi compilado (falta libxcb1-dev? rode scripts/install-deps.sh)"
  copy_program "$build_dir" "$work/app"
  write_bench_ini "$db" "$work/app/sistema_vora.ini"
  launches demo
  for n in "${listings[@]}"; do
    fill_listing "$db" "$n"
    launches "listing=$n"
  done
}
