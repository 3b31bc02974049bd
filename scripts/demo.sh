#!/usr/bin/env bash
# The demo command: installs what the demo needs, builds the program, starts a throwaway MariaDB
# on 127.0.0.1:3306 with the demo database quorvel_demo and opens the program on it, from a copy
# beside a sistema_vora.ini of its own. Closing the window stops the server and removes its files.
#
#   bash scripts/demo.sh
#
# As root it runs in a private network namespace like the test command, so that a server the
# machine runs on 3306 stays out of its way; the window still reaches the display through the
# display's socket. As another user, or with a display reached over TCP, 3306 must be free.
# Needs a graphical session (DISPLAY or WAYLAND_DISPLAY), unless QT_QPA_PLATFORM is set
# (offscreen, say). FILIAL_DEMO picks the branch (default 1); DEMO_SCALE the data size.
set -euo pipefail
# shellcheck source=lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

# Its own build, without the tests, so that the demo needs none of their packages.
BUILD_DIR=$ROOT/build-demo
PORT=3306
DB=quorvel_demo
FILIAL=${FILIAL_DEMO:-1}
SCALE=${DEMO_SCALE:-0.0005}

check_display() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    die "a demonstração abre uma janela e precisa de uma sessão gráfica (DISPLAY ou WAYLAND_DISPLAY)." \
        "Rode-a num terminal da área de trabalho, ou defina QT_QPA_PLATFORM=offscreen para rodar sem tela."
  fi
}

# A private network still reaches a display's socket (X11's or Wayland's), not a display over
# TCP (ssh -X gives localhost:10.0).
display_over_tcp() {
  local host=${DISPLAY:-}
  host=${host%:*}
  [ -n "$host" ] && [ "$host" != unix ] && [[ "$host" != /* ]]
}

private_network_fits() {
  [ "$(id -u)" -eq 0 ] && ! display_over_tcp
}

# Before the build, so that a taken port is said at once.
check_port() {
  if display_over_tcp; then
    require_free_port "$PORT" "a tela $DISPLAY vem por TCP, que um namespace de rede próprio não alcança: libere a porta $PORT."
  elif ! private_network_fits; then
    require_free_port "$PORT"
  fi
}

phase_deps() {
  say "Verificando dependências"
  bash "$ROOT/scripts/install-deps.sh" demo
}

phase_build() {
  say "Compilando o programa em $BUILD_DIR"
  bash "$ROOT/scripts/build.sh" --target quorvel --target quorvel-senha "$BUILD_DIR" -DQUORVEL_BUILD_TESTS=OFF
}

generate_database() {
  say "Gerando o banco de demonstração $DB"
  FILIAL_DEMO=$FILIAL bash "$ROOT/scripts/gen-database.sh" "$DB" "$SCALE"
}

# From a copy in the server's folder, so that its settings file goes with the server.
run_app() {
  local folder=$server_dir/programa
  copy_program "$BUILD_DIR" "$folder"
  write_ini "$folder/sistema_vora.ini" "$DB" "$QUORVEL_TEST_USER" "$QUORVEL_TEST_PASSWORD" "$FILIAL" \
    "$BUILD_DIR/app/senha/quorvel-senha"
  say "Abrindo o Quorvel (feche a janela para encerrar a demonstração)"
  "$folder/quorvel"
}

demo() {
  generate_database
  run_app
}

main() {
  if [ "${1:-}" != --inside ]; then
    check_display
    check_port
    phase_deps
    phase_build
  fi
  ! private_network_fits || own_network "$PORT" --inside
  say "Iniciando um servidor MariaDB descartável em 127.0.0.1:$PORT"
  with_server "$PORT" -- demo
}

main "$@"
