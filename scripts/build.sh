#!/usr/bin/env bash
# Configures and builds Quorvel with CMake and Ninja.
#
#   scripts/build.sh [BUILD_DIR [EXTRA_CMAKE_ARGS...]]
#
# BUILD_DIR defaults to build/ in the project; the build type defaults to RelWithDebInfo and
# can be changed with -DCMAKE_BUILD_TYPE=... among the extra arguments (a sanitizer build, say).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-$root/build}
[ $# -eq 0 ] || shift

# A build directory made with another generator cannot be switched to Ninja in place.
cache=$build_dir/CMakeCache.txt
if [ -f "$cache" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$cache"; then
  echo "build: $build_dir foi configurado com outro gerador; apague-o e rode de novo" >&2
  exit 1
fi

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build_dir" -j"$(nproc)"
