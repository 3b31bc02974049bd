#!/usr/bin/env bash
# The demo command: installs what is missing, builds, starts a throwaway MariaDB on
# 127.0.0.1:3306 with the demo database quorvel_demo, writes sistema_vora.ini next to the
# program and runs it. Closing the window stops the server and removes its files.
#
#   bash scripts/demo.sh
#
# Needs a graphical session (DISPLAY or WAYLAND_DISPLAY), unless QT_QPA_PLATFORM is set
# (offscreen, say). FILIAL_DEMO picks the branch (default 1); DEMO_SCALE the data size.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=$ROOT/build
APP=$BUILD_DIR/app/quorvel
SENHA=$BUILD_DIR/app/senha/quorvel-senha
INI=$BUILD_DIR/app/sistema_vora.ini
PORT=3306
DB=quorvel_demo
FILIAL=${FILIAL_DEMO:-1}
SCALE=${DEMO_SCALE:-0.0005}

server_dir=""
ini_written=0
ini_backup=$INI.antes-da-demo

say() {
  echo "==> $*"
}

die() {
  echo "demo: $*" >&2
  exit 1
}

check_display() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    die "a demonstração abre uma janela e precisa de uma sessão gráfica (DISPLAY ou WAYLAND_DISPLAY)." \
        "Rode-a num terminal da área de trabalho, ou defina QT_QPA_PLATFORM=offscreen para rodar sem tela."
  fi
}

check_port() {
  if ! bash "$ROOT/scripts/test-server.sh" check-port "$PORT"; then
    die "a demonstração usa a porta $PORT, como o programa; pare o servidor que a ocupa e rode de novo."
  fi
}

phase_deps() {
  say "Verificando dependências"
  bash "$ROOT/scripts/install-deps.sh"
}

phase_build() {
  say "Compilando em $BUILD_DIR"
  bash "$ROOT/scripts/build.sh" "$BUILD_DIR"
  [ -x "$APP" ] || die "o programa $APP não foi gerado pela compilação"
  [ -x "$SENHA" ] || die "o utilitário $SENHA não foi gerado pela compilação"
}

cleanup() {
  if [ -n "$server_dir" ]; then
    say "Parando o servidor de demonstração"
    bash "$ROOT/scripts/test-server.sh" stop "$server_dir" || true
    rm -rf "$server_dir"
  fi
  # The settings file names a server that no longer exists; a file that was there before comes back.
  if [ "$ini_written" -eq 1 ]; then
    if [ -e "$ini_backup" ]; then
      mv -f "$ini_backup" "$INI" || true
    else
      rm -f "$INI"
    fi
  fi
}

start_server() {
  say "Iniciando um servidor MariaDB descartável em 127.0.0.1:$PORT"
  server_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-demo.XXXXXX")
  bash "$ROOT/scripts/test-server.sh" start "$server_dir" "$PORT"
  # shellcheck disable=SC1091
  . "$server_dir/credentials.env"
}

generate_database() {
  say "Gerando o banco de demonstração $DB"
  FILIAL_DEMO=$FILIAL bash "$ROOT/scripts/gen-database.sh" "$DB" "$SCALE"
}

write_ini() {
  local scrambled
  scrambled=$(printf '%s' "$QUORVEL_TEST_PASSWORD" | "$SENHA")
  [[ "$scrambled" =~ ^[0-9A-Fa-f]{4,}$ ]] || die "$SENHA não devolveu uma senha cifrada válida"
  # A backup left by an interrupted demo is the older, real file: keep it. So is a file that
  # names anything but a demo database.
  if [ -e "$INI" ] && [ ! -e "$ini_backup" ] && ! grep -qx "database=$DB" "$INI"; then
    mv -f "$INI" "$ini_backup"
  fi
  ini_written=1
  (
    umask 077
    cat >"$INI" <<INI
[ip]
local=127.0.0.1
database=$DB
usuario=quorvel
senha=$scrambled

[FilialMatriz]
CodFisica=$FILIAL
INI
  )
  say "Configuração gravada em $INI"
}

run_app() {
  say "Abrindo o Quorvel (feche a janela para encerrar a demonstração)"
  "$APP"
}

main() {
  check_display
  check_port
  phase_deps
  phase_build
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM HUP
  start_server
  generate_database
  write_ini
  run_app
}

main "$@"
