# shellcheck shell=bash
# Sourced by every script: its messages, the throwaway MariaDB server, the private network, the
# settings file and the display. Expects set -euo pipefail. ROOT is the project's folder.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# Errors start with the script's name, as they always have: "test-server: ...".
QUORVEL_NAME=$(basename "$0" .sh)
# A step that fails under set -e says which, instead of ending the script without a word.
set -E
trap 'echo "$QUORVEL_NAME: falhou (status $?, linha $LINENO): $BASH_COMMAND" >&2' ERR
# shellcheck source=cache.sh
. "$ROOT/scripts/lib/cache.sh"

# On stderr, so that a script's stdout carries only its result (a folder, a zip).
say() {
  echo "==> $*" >&2
}

warn() {
  echo "$QUORVEL_NAME: $*" >&2
}

die() {
  warn "$@"
  exit 1
}

# Waits up to TENTHS tenths of a second for COMMAND to succeed.
wait_for() {
  local tenths=$1 waited=0
  shift
  until "$@"; do
    [ "$waited" -lt "$tenths" ] || return 1
    sleep 0.1
    waited=$((waited + 1))
  done
}

# --- the throwaway server ---------------------------------------------------------------------

# The kinds of test server: the machine's own MariaDB first (the default), then those that run
# in a system of their own (scripts/server-system.sh).
# shellcheck disable=SC2034 # read by the scripts that source this file
QUORVEL_SERVER_KINDS=(mariadb-10.11 mariadb-10.5 mariadb-11.8 mysql)

test_server() {
  bash "$ROOT/scripts/test-server.sh" "$@"
}

stop_server() {
  say "Parando o servidor descartável"
  test_server stop "$1" >&2 || true
  rm -rf "$1"
}

# Runs COMMAND with a fresh server on 127.0.0.1:PORT and its QUORVEL_TEST_* variables; COMMAND
# may keep files in $server_dir, which goes with the server. A subshell of its own, so that its
# traps stop the server however COMMAND ends, Ctrl-C included.
#   with_server PORT [START_OPTIONS...] -- COMMAND...
with_server() {
  local port=$1 options=()
  shift
  while [ "$1" != -- ]; do
    options+=("$1")
    shift
  done
  shift
  # Made here rather than in the subshell, so that COMMAND's functions read what this one set.
  local server_dir
  server_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-$QUORVEL_NAME.XXXXXX")
  (
    trap 'stop_server "$server_dir"' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM HUP
    test_server start "$server_dir" "$port" "${options[@]}" >&2
    # shellcheck disable=SC1091
    . "$server_dir/credentials.env"
    "$@"
  )
}

# --- the private network ----------------------------------------------------------------------

#   require_free_port PORT [WHAT_TO_DO]
require_free_port() {
  test_server check-port "$1" ||
    die "${2:-rode como root (num namespace de rede próprio) ou libere a porta $1.}"
}

# Makes port PORT ours, since the program always connects to it: as root this script runs again
# with ARGS in a private network namespace, where the port never meets a server the machine
# runs; otherwise the port must be free. Returns inside the namespace or on the machine's network.
#   own_network PORT ARGS...
own_network() {
  local port=$1
  shift
  if [ -n "${QUORVEL_NETNS:-}" ]; then
    ip link set lo up || die "não foi possível ativar a interface lo no namespace de rede"
    return
  fi
  if [ "$(id -u)" -eq 0 ]; then
    if unshare -n true 2>/dev/null; then
      QUORVEL_NETNS=1 exec unshare -n -- bash "$0" "$@"
    fi
    warn "não foi possível criar um namespace de rede privado; usando a rede da máquina"
  fi
  require_free_port "$port"
}

# --- the program and its settings file --------------------------------------------------------

# PROGRAM of BUILD_DIR (app/quorvel unless given, or cli/quorvel-cli) with the client plugins it
# loads from beside itself, in FOLDER, where a sistema_vora.ini and the run records of its own
# can go.
#   copy_program BUILD_DIR FOLDER [PROGRAM]
copy_program() {
  local build=$1 folder=$2 program=${3:-app/quorvel}
  mkdir -p "$folder"
  cp "$build/$program" "$folder/"
  [ ! -d "$build/$(dirname "$program")/plugin" ] || cp -r "$build/$(dirname "$program")/plugin" "$folder/"
}

# PASSWORD as a store's settings file holds it, scrambled by SCRAMBLER (a quorvel-senha, reading
# the password on stdin).
#   scrambled_password PASSWORD SCRAMBLER...
scrambled_password() {
  local password=$1 scrambled
  shift
  scrambled=$(printf '%s' "$password" | "$@") || die "$1 não cifrou a senha"
  scrambled=${scrambled%$'\r'}
  [[ "$scrambled" =~ ^[0-9A-Fa-f]{4,}$ ]] || die "$1 não devolveu uma senha cifrada válida: '$scrambled'"
  echo "$scrambled"
}

# sistema_vora.ini as a store's (CRLF), readable by its owner only, its password already
# scrambled.
#   write_store_ini FILE HOST DB USER SCRAMBLED BRANCH
write_store_ini() (
  umask 077
  printf '[ip]\r\nlocal=%s\r\ndatabase=%s\r\nusuario=%s\r\nsenha=%s\r\n\r\n[FilialMatriz]\r\nCodFisica=%s\r\n' \
    "$2" "$3" "$4" "$5" "$6" >"$1"
)

# The same for a server on this machine, PASSWORD scrambled by SCRAMBLER.
#   write_ini FILE DB USER PASSWORD BRANCH SCRAMBLER...
write_ini() {
  local file=$1 db=$2 user=$3 password=$4 branch=$5 scrambled
  shift 5
  scrambled=$(scrambled_password "$password" "$@") || exit 1
  write_store_ini "$file" 127.0.0.1 "$db" "$user" "$scrambled" "$branch"
}

# --- the display ------------------------------------------------------------------------------

# An Xvfb of SIZE (1024x768) with openbox, so that windows get their caption; sets DISPLAY and
# display_pids. Its logs go to FOLDER.
#   start_display FOLDER SIZE
start_display() {
  local folder=$1 size=$2
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
  display_pids=($!)
  wait_for 200 test -s "$folder/display" || die "o Xvfb não subiu em 20 s: $(cat "$folder/xvfb.log")"
  DISPLAY=:$(tr -dc 0-9 <"$folder/display")
  export DISPLAY
  openbox >"$folder/openbox.log" 2>&1 &
  display_pids+=($!)
  # The window manager answers once it owns the screen.
  wait_for 200 wmctrl -m >/dev/null 2>&1 || die "o openbox não respondeu em 20 s"
}

# The programs started on the display (added to display_pids) first, Xvfb last.
stop_display() {
  local i
  [ -n "${display_pids+set}" ] || return 0
  for ((i = ${#display_pids[@]} - 1; i >= 0; i--)); do
    kill "${display_pids[i]}" 2>/dev/null || true
    wait "${display_pids[i]}" 2>/dev/null || true
  done
}
