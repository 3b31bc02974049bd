#!/usr/bin/env bash
# Takes the screenshots of the README and docs/windows.md: the main window on the demo database,
# before and after "Atualizar" and at a scale of 150 %, under Xvfb with a window manager so that
# the caption shows; and the Windows program after a run under wine, when the package has been
# made (scripts/package-windows.sh).
#
#   bash scripts/screenshot.sh [FOLDER]      (after a build; writes FOLDER/janela-*.png, docs/ by default)
#
# As root in a private network namespace, like the test command.
set -euo pipefail
# shellcheck source=lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

OUT=$(mkdir -p "${1:-$ROOT/docs}" && cd "${1:-$ROOT/docs}" && pwd)
TITLE='Quorvel Versão 2.2.2.0'

# A subshell, so that its display goes before the server does.
linux_window() (
  trap stop_display EXIT
  local folder=$server_dir/programa window
  bash "$ROOT/scripts/gen-database.sh" quorvel_demo >/dev/null
  copy_program "$ROOT/build" "$folder"
  write_ini "$folder/sistema_vora.ini" quorvel_demo "$QUORVEL_TEST_USER" "$QUORVEL_TEST_PASSWORD" 1 \
    "$ROOT/build/app/senha/quorvel-senha"
  start_display "$server_dir" 800x600
  "$folder/quorvel" >/dev/null 2>&1 &
  display_pids+=($!)
  window=$(xdotool search --sync --onlyvisible --name "$TITLE")
  sleep 1
  import -window "$window" -frame "$OUT/janela-principal.png"
  xdotool windowactivate --sync "$window" key alt+a
  sleep 4
  import -window "$window" -frame "$OUT/janela-apos-atualizar.png"
  say "$OUT/janela-principal.png $OUT/janela-apos-atualizar.png"
)

# The same window at 150 %, as a store PC with its display scaled shows it.
linux_window_scaled() (
  trap stop_display EXIT
  local folder=$server_dir/programa window
  # A folder of its own: the first display's number is still in the other.
  mkdir -p "$server_dir/escala"
  start_display "$server_dir/escala" 800x600
  QT_SCALE_FACTOR=1.5 "$folder/quorvel" >/dev/null 2>&1 &
  display_pids+=($!)
  window=$(xdotool search --sync --onlyvisible --name "$TITLE")
  sleep 1
  import -window "$window" -frame "$OUT/janela-escala-1.5.png"
  say "$OUT/janela-escala-1.5.png"
)

windows_window() {
  local zip
  zip=$(find "$ROOT/dist" -maxdepth 1 -name 'quorvel-*-win64.zip' 2>/dev/null | sort | head -n 1) || true
  [ -n "$zip" ] || return 0
  QUORVEL_WINE_SCREENSHOT=$OUT/janela-windows.png bash "$ROOT/tests/windows/wine.sh" atualizar "$zip" "$ROOT/build"
  say "$OUT/janela-windows.png"
}

shoot() {
  linux_window
  linux_window_scaled
  windows_window
}

own_network 3306 "$@"
with_server 3306 -- shoot
