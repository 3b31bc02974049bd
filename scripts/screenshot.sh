#!/usr/bin/env bash
# Takes the README's screenshots: the main window on the demo database, before and after
# "Atualizar", under Xvfb with a window manager so that the caption shows; and the Windows
# program after a run under wine, when the package has been made (scripts/package-windows.sh).
#
#   bash scripts/screenshot.sh        (after a build; writes docs/janela-*.png)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [ "$(id -u)" -eq 0 ] && [ -z "${QUORVEL_NETNS:-}" ]; then
  exec env QUORVEL_NETNS=1 unshare -n -- bash "${BASH_SOURCE[0]}" "$@"
fi
[ -n "${QUORVEL_NETNS:-}" ] && ip link set lo up

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-shot.XXXXXX")
display=:$((50 + RANDOM % 40))
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
  bash "$ROOT/scripts/test-server.sh" stop "$work/srv" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

bash "$ROOT/scripts/test-server.sh" start "$work/srv" 3306 >/dev/null
# shellcheck disable=SC1091
. "$work/srv/credentials.env"
bash "$ROOT/scripts/gen-database.sh" quorvel_demo >/dev/null

mkdir "$work/app"
cp "$ROOT/build/app/quorvel" "$work/app/"
senha=$(printf '%s' "$QUORVEL_TEST_PASSWORD" | "$ROOT/build/app/senha/quorvel-senha")
printf '[ip]\r\nlocal=127.0.0.1\r\ndatabase=quorvel_demo\r\nusuario=%s\r\nsenha=%s\r\n[FilialMatriz]\r\nCodFisica=1\r\n' \
  "$QUORVEL_TEST_USER" "$senha" >"$work/app/sistema_vora.ini"

Xvfb "$display" -screen 0 800x600x24 >/dev/null 2>&1 & x_pid=$!
sleep 1
DISPLAY=$display openbox >/dev/null 2>&1 & wm_pid=$!
sleep 1
DISPLAY=$display "$work/app/quorvel" >/dev/null 2>&1 & app_pid=$!

janela=$(DISPLAY=$display xdotool search --sync --onlyvisible --name 'Quorvel Vers')
sleep 1
DISPLAY=$display import -window "$janela" -frame "$ROOT/docs/janela-principal.png"
DISPLAY=$display xdotool windowactivate --sync "$janela" key alt+a
sleep 4
DISPLAY=$display import -window "$janela" -frame "$ROOT/docs/janela-apos-atualizar.png"
echo "screenshot: docs/janela-principal.png docs/janela-apos-atualizar.png"

zip=$(ls "$ROOT"/dist/quorvel-*-win64.zip 2>/dev/null | head -n 1)
if [ -n "$zip" ]; then
  QUORVEL_WINE_SCREENSHOT=$ROOT/docs/janela-windows.png bash "$ROOT/tests/windows/wine.sh" atualizar "$zip" "$ROOT/build"
  echo "screenshot: docs/janela-windows.png"
fi
