#!/usr/bin/env bash
# Builds quorvel.exe, quorvel-senha.exe and quorvel-cli.exe for 64-bit Windows here, with the
# mingw-w64 cross compiler and the toolchain of scripts/windows-sdk.sh (built first when missing),
# warnings as errors. The programs land in the build folder's root.
#
#   bash scripts/build-windows.sh [BUILD_DIR [EXTRA_CMAKE_ARGS...]]     (default build-mingw/)
#
# The password key is set as on Linux: -DQUORVEL_CHAVE_SENHA=XYZ among the extra arguments.
set -euo pipefail
# shellcheck source=lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

build_dir=${1:-$ROOT/build-mingw}
[ $# -eq 0 ] || shift

# Only platform/ may call the operating system in the programs' code; bench/ and tests/, which no
# store runs, may too. mingw has these POSIX headers although MSVC does not, so the build alone
# would not notice them.
os_headers='unistd\.h|termios\.h|dirent\.h|pthread\.h|strings\.h|fcntl\.h|dlfcn\.h|pwd\.h|sys/[a-z_]+\.h|windows\.h|io\.h|direct\.h|winsock2?\.h'
if (cd "$ROOT" && grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($os_headers)>" \
     --include='*.cpp' --include='*.h' -r configuracao data sequencer app cli) >&2; then
  die "cabeçalhos do sistema operacional fora de platform/ (acima)"
fi

sdk=$(bash "$ROOT/scripts/windows-sdk.sh") || die "o kit do Windows não foi montado"
if [ ! -d "$sdk/qt" ] || [ ! -d "$sdk/mariadb" ]; then
  die "o kit do Windows em $sdk está incompleto"
fi

# A build made against another kit names folders that are gone.
mark=$build_dir/.kit-do-windows
if [ -f "$build_dir/CMakeCache.txt" ] && [ "$(cat "$mark" 2>/dev/null)" != "$sdk" ]; then
  say "O kit do Windows mudou; recomeçando $build_dir do zero"
  rm -rf "$build_dir"
fi
mkdir -p "$build_dir"

# Debian's header-only libraries, their headers and CMake package alone, in a prefix of their own:
# the host's /usr/include must stay off the cross compiler's path, where its glibc headers would
# come before mingw's. tar keeps the files' times, so nothing recompiles for a fresh copy.
headers=$build_dir/cabecalhos
rm -rf "$headers"
mkdir -p "$headers"
for package in nlohmann-json3-dev; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    die "$package não está instalado; rode scripts/install-deps.sh"
  dpkg-query -L "$package" | grep -E '^/usr/(include|share/cmake)/' | while read -r f; do
    [ ! -f "$f" ] || printf '%s\n' "${f#/usr/}"
  done | tar -C /usr -cf - -T - | tar -C "$headers" -xf -
done

say "Compilando para Windows em $build_dir"
cmake -S "$ROOT" -B "$build_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$sdk/qt;$sdk/mariadb;$headers" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQUORVEL_BUILD_TESTS=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  "$@" >&2
echo "$sdk" >"$mark"
cmake --build "$build_dir" -j"$(nproc)" >&2

for exe in quorvel.exe quorvel-senha.exe quorvel-cli.exe; do
  [ -f "$build_dir/$exe" ] || die "$exe não foi gerado em $build_dir"
done
say "Programas do Windows: $build_dir/quorvel.exe, $build_dir/quorvel-senha.exe, $build_dir/quorvel-cli.exe"
