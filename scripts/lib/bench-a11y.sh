# shellcheck shell=bash disable=SC2154
# Sourced by scripts/bench.sh: the window's run with accessibility on, as a screen reader turns it
# on. A session bus of its own (dbus-run-session ends it and the AT-SPI bus it starts), the screen
# reader's listener on it, and the window on the display with Qt's AT-SPI bridge on. The session
# starts without the display: the AT-SPI bus would be named on it, where the next run would find
# a bus that is gone.
# It reads the options and the work folder that scripts/bench.sh sets (SC2154).

OUVINTE=$ROOT/bench/OuvinteDeAcessibilidade.py

# The window's figures and the listener's a11y_events, for the settings file INI.
#   window_accessible INI
window_accessible() {
  env -u DISPLAY XDG_RUNTIME_DIR="$work/xdg" dbus-run-session -- \
    bash "$SELF" --build-dir "$build_dir" --janela-acessivel "$1" "$display"
}

# window_accessible's part inside its session; the listener's output goes beside the settings file.
#   window_accessible_inside INI DISPLAY
window_accessible_inside() {
  local ini=$1 display=$2 heard listener
  heard=$(dirname "$ini")/ouvinte.out
  /usr/bin/python3 "$OUVINTE" >"$heard" &
  listener=$!
  wait_for 200 listener_ready "$heard" "$listener" || die "o ouvinte de acessibilidade não escutou em 20 s"
  DISPLAY=$display QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$JANELA" "$ini" --acessivel ||
    { kill "$listener"; return 1; }
  kill -TERM "$listener"
  wait "$listener" || die "o ouvinte de acessibilidade falhou"
  grep '^a11y_events=' "$heard"
}

# True once the listener said it listens; it must not have ended before.
#   listener_ready HEARD PID
listener_ready() {
  grep -qx pronto "$1" && return
  kill -0 "$2" 2>/dev/null || die "o ouvinte de acessibilidade terminou sem escutar"
  return 1
}
