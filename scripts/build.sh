#!/usr/bin/env bash
# Configures and builds Quorvel with CMake and Ninja.
#
#   scripts/build.sh [--target NAME]... [BUILD_DIR [EXTRA_CMAKE_ARGS...]]
#
# BUILD_DIR defaults to build/ in the project; the build type defaults to RelWithDebInfo and
# can be changed with -DCMAKE_BUILD_TYPE=... among the extra arguments (a sanitizer build, say).
# Without --target every target is built.
set -euo pipefail
# shellcheck source=lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

targets=()
while [ "${1:-}" = --target ]; do
  [ $# -ge 2 ] || die "uso: $0 [--target NOME]... [PASTA_DO_BUILD [ARGUMENTOS_DO_CMAKE...]]"
  targets+=(--target "$2")
  shift 2
done
build_dir=${1:-$ROOT/build}
[ $# -eq 0 ] || shift

# A build directory made with another generator cannot be switched to Ninja in place.
cache=$build_dir/CMakeCache.txt
if [ -f "$cache" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$cache"; then
  die "$build_dir foi configurado com outro gerador; apague-o e rode de novo"
fi

cmake -S "$ROOT" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build_dir" -j"$(nproc)" "${targets[@]}"
