#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test against a throwaway
# MariaDB server on 127.0.0.1:3306 that is stopped and removed on every way out.
#
#   bash scripts/test.sh
#
# As root the test phase runs in a private network namespace, so port 3306 there never meets
# a server this machine runs. As another user 3306 must be free.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SELF=$ROOT/scripts/test.sh
BUILD_DIR=$ROOT/build
TEST_PORT=3306

say() {
  echo "==> $*"
}

die() {
  echo "test: $*" >&2
  exit 1
}

phase_deps() {
  say "Verificando dependências"
  bash "$ROOT/scripts/install-deps.sh"
}

phase_build() {
  say "Compilando em $BUILD_DIR"
  bash "$ROOT/scripts/build.sh" "$BUILD_DIR"
}

phase_build_asan() {
  bash "$ROOT/scripts/test-sanitizers.sh" build
}

phase_fuzz() {
  say "Fuzzing: libFuzzer, 5 s por alvo"
  bash "$ROOT/scripts/fuzz.sh"
}

# Qt and Connector/C cross-built for Windows, once: later runs find them in the cache.
phase_windows_sdk() {
  say "Kit do Windows (Qt e Connector/C para mingw-w64)"
  bash "$ROOT/scripts/windows-sdk.sh" >/dev/null
}

phase_windows_build() {
  bash "$ROOT/scripts/build-windows.sh" "$ROOT/build-mingw" >/dev/null
}

# The zip that the wine tests unpack.
phase_windows_package() {
  bash "$ROOT/scripts/package-windows.sh" "$ROOT/build-mingw" >/dev/null
}

phase_ctest() {
  say "Rodando os testes"
  ctest --test-dir "$BUILD_DIR" --output-on-failure --no-tests=error -j"$(nproc)"
}

# Both suites against one server; each test makes its own database.
phase_ctest_all() {
  phase_ctest
  bash "$ROOT/scripts/test-sanitizers.sh" run
}

stop_server() {
  bash "$ROOT/scripts/test-server.sh" stop "$1" || true
  rm -rf "$1"
}

# Runs the named function with a fresh server and its QUORVEL_TEST_* variables. A subshell of
# its own, so its traps stop the server however the function ends, Ctrl-C included.
with_server() {
  (
    server_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-test.XXXXXX")
    trap 'stop_server "$server_dir"' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM HUP
    bash "$ROOT/scripts/test-server.sh" start "$server_dir" "$TEST_PORT" --general-log
    # shellcheck disable=SC1091
    . "$server_dir/credentials.env"
    export QT_QPA_PLATFORM=offscreen
    "$@"
  )
}

# Runs the named function (and its server) where port 3306 is ours.
isolated() {
  if [ "$(id -u)" -eq 0 ] && [ -z "${QUORVEL_NETNS:-}" ]; then
    if unshare -n true 2>/dev/null; then
      QUORVEL_NETNS=1 unshare -n -- bash "$SELF" --inside "$@"
      return
    fi
    echo "test: não foi possível criar um namespace de rede privado; usando a rede da máquina" >&2
  fi
  if ! bash "$ROOT/scripts/test-server.sh" check-port "$TEST_PORT"; then
    die "rode os testes como root (eles ficam num namespace de rede próprio) ou libere a porta $TEST_PORT."
  fi
  with_server "$@"
}

# Entry point inside the private network namespace.
inside() {
  ip link set lo up || die "não foi possível ativar a interface lo no namespace de rede"
  with_server "$@"
}

main() {
  phase_deps
  phase_build
  phase_build_asan
  phase_windows_sdk
  phase_windows_build
  phase_windows_package
  phase_fuzz
  isolated phase_ctest_all
}

if [ "${1:-}" = --inside ]; then
  shift
  case "${1:-}" in
    phase_*) inside "$@" ;;
    *) die "fase desconhecida: ${1:-}" ;;
  esac
else
  main "$@"
fi
