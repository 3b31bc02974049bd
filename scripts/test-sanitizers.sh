#!/usr/bin/env bash
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer: the CMake preset
# "asan", built in build-asan/.
#
#   scripts/test-sanitizers.sh build   configure and build the preset
#   scripts/test-sanitizers.sh run     run every test of it against the server that the
#                                      QUORVEL_TEST_* variables name (scripts/test.sh sets them)
#   scripts/test-sanitizers.sh         both, against a throwaway server of its own on a free port
#
# Any sanitizer report fails its test. Leaks are suppressed only inside Qt and fontconfig
# (tests/lsan.supp), never in the project's code.
set -euo pipefail
# shellcheck source=lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

BUILD_DIR=$ROOT/build-asan

build() {
  say "Compilando com AddressSanitizer e UndefinedBehaviorSanitizer em $BUILD_DIR"
  (cd "$ROOT" && cmake --preset asan >/dev/null && cmake --build --preset asan -j"$(nproc)")
}

run() {
  if [ -z "${QUORVEL_TEST_HOST:-}" ] || [ -z "${QUORVEL_TEST_PORT:-}" ]; then
    die "faltam as variáveis QUORVEL_TEST_* do servidor de teste (rode sem argumentos para subir um)"
  fi
  [ -f "$BUILD_DIR/CTestTestfile.cmake" ] || die "$BUILD_DIR não foi compilado; rode: $0 build"
  say "Rodando os testes com os sanitizers"
  export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export LSAN_OPTIONS=suppressions=$ROOT/tests/lsan.supp:print_suppressions=0
  export QT_QPA_PLATFORM=offscreen
  local skip=()
  if [ "$QUORVEL_TEST_PORT" != 3306 ]; then
    # The benchmark reaches the server on the program's own port only.
    warn "bench.smoke fica de fora: precisa do servidor na porta 3306 (está na $QUORVEL_TEST_PORT)"
    skip=(-E '^bench\.smoke$')
  fi
  ctest --test-dir "$BUILD_DIR" --output-on-failure --no-tests=error -j"$(nproc)" "${skip[@]}"
}

# A server of its own, on 3306 or else the first free port from 33100, stopped however this ends.
# scripts/test.sh instead runs "run" against its own server on 3306.
run_with_own_server() {
  # The programs reach their server on the stores' port, 3306, so their tests need it free.
  local port=3306
  test_server check-port "$port" 2>/dev/null || port=33100
  while ! test_server check-port "$port" 2>/dev/null; do
    port=$((port + 1))
    [ "$port" -lt 33200 ] || die "nenhuma porta livre entre 33100 e 33199"
  done
  with_server "$port" --general-log -- run
}

case "${1:-}" in
  build) build ;;
  run) run ;;
  '') build; run_with_own_server ;;
  *) die "uso: $0 [build|run]" ;;
esac
