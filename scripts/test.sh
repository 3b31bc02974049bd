#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test against a throwaway
# MariaDB server on 127.0.0.1:3306 that is stopped and removed on every way out.
#
#   bash scripts/test.sh
#
# As root the test phase runs in a private network namespace, so port 3306 there never meets
# a server this machine runs. As another user 3306 must be free.
set -euo pipefail
# shellcheck source=lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

BUILD_DIR=$ROOT/build
TEST_PORT=3306

phase_deps() {
  say "Verificando dependências"
  bash "$ROOT/scripts/install-deps.sh" test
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

# Both suites against one server; each test makes its own database.
phase_ctest_all() {
  export QT_QPA_PLATFORM=offscreen
  say "Rodando os testes"
  ctest --test-dir "$BUILD_DIR" --output-on-failure --no-tests=error -j"$(nproc)"
  bash "$ROOT/scripts/test-sanitizers.sh" run
}

main() {
  if [ "${1:-}" != --inside ]; then
    [ $# -eq 0 ] || die "uso: $0 (sem argumentos)"
    phase_deps
    phase_build
    phase_build_asan
    phase_windows_sdk
    phase_windows_build
    phase_windows_package
    phase_fuzz
  fi
  # Everything above needs the machine's network (packages); only the tests run inside.
  own_network "$TEST_PORT" --inside
  with_server "$TEST_PORT" --general-log -- phase_ctest_all
}

main "$@"
