# shellcheck shell=bash
# Sourced by scripts/bench.sh: the cold condition's server, restarted before every measured run
# with a small buffer pool, neither dumped nor loaded.

COLD_OPTS=(--innodb-buffer-pool-size=32M --innodb-buffer-pool-load-at-startup=0 --innodb-buffer-pool-dump-at-shutdown=0)

# The server the cold runs restart: this benchmark's own, or a private one holding a copy of the
# database when the server is the test command's.
private_cold=0
#   cold_begin DB LAYOUT SCALE
cold_begin() {
  if [ -n "${server_dir:-}" ]; then
    cold_dir=$server_dir
    return
  fi
  # As declare lines that set globals from inside a function.
  shared_env=$(export -p | grep -E '^declare -x QUORVEL_TEST_(HOST|PORT|USER|PASSWORD|SOCKET)=' | sed 's/^declare -x /declare -gx /')
  cold_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-bench-frio.XXXXXX")
  private_cold=1
  bash "$ROOT/scripts/test-server.sh" start "$cold_dir" "$(cold_port)" >&2
  # shellcheck disable=SC1091
  . "$cold_dir/credentials.env"
  generate "$1" "$2" "$3" 2>/dev/null
}

# The first free port after the program's.
cold_port() {
  local port
  for port in $(seq 3307 3399); do
    bash "$ROOT/scripts/test-server.sh" check-port "$port" >/dev/null 2>&1 && break
  done
  echo "$port"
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

# Before each measured run: nothing when warm, a cold restart when cold.
prepare() {
  [ "$1" = warm ] || server_restart "$cold_dir" "${COLD_OPTS[@]}"
}
