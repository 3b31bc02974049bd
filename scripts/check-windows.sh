#!/usr/bin/env bash
# Portability check: the sources that do not need Qt (data/, sequencer/, platform/, app/senha/)
# must compile for Windows with the mingw-w64 cross compiler, warnings as errors.
# Syntax only; nothing is linked. Prints one summary line; exits non-zero on any failure.
#
#   scripts/check-windows.sh
#
# Environment: QUORVEL_MINGW_CXX (compiler), QUORVEL_MARIADB_INCLUDE (Connector/C headers),
# QUORVEL_JOBS (parallel compiles).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cxx="${QUORVEL_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}"
mariadb_include="${QUORVEL_MARIADB_INCLUDE:-/usr/include/mariadb}"
jobs="${QUORVEL_JOBS:-$(nproc 2>/dev/null || echo 4)}"

die() {
  echo "check-windows: FAILED: $*" >&2
  exit 1
}

# The posix thread model is required: the win32 one has no std::thread or std::mutex.
command -v "$cxx" >/dev/null 2>&1 ||
  die "compiler $cxx not found; install the Debian package g++-mingw-w64-x86-64-posix (scripts/install-deps.sh)"
[ -f "$mariadb_include/mysql.h" ] ||
  die "Connector/C headers not found in $mariadb_include; install the Debian package libmariadb-dev"

dirs=(data sequencer platform app/senha)

cd "$root"
mapfile -t sources < <(for d in "${dirs[@]}"; do find "$d" -maxdepth 1 -name '*.cpp'; done | LC_ALL=C sort)
[ ${#sources[@]} -gt 0 ] || die "no sources found under ${dirs[*]}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Only platform/ may call the operating system. mingw has these POSIX headers although MSVC
# does not, so the compile alone would not notice them.
os_headers='unistd\.h|termios\.h|dirent\.h|pthread\.h|strings\.h|fcntl\.h|dlfcn\.h|pwd\.h|sys/[a-z_]+\.h|windows\.h|io\.h|direct\.h|winsock2?\.h'
if grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($os_headers)>" \
     --include='*.cpp' --include='*.h' -r data sequencer app >"$work/os-includes"; then
  cat "$work/os-includes" >&2
  os_fault=1
else
  os_fault=0
fi

# Include directories as the CMake targets see them; the client library's headers are system ones there too.
flags=(
  -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -D_WIN32_WINNT=0x0601
  -Idata -Isequencer -Iplatform -Iapp/senha
  -isystem "$mariadb_include"
)

export cxx work
# Called as: compile_one SOURCE FLAGS...
compile_one() {
  local src="$1" log
  shift
  log="$work/$(printf '%s' "$src" | tr '/' '_').log"
  local extra=()
  [ "$(basename "$src")" = ChaveSenha.cpp ] && extra=(-DQUORVEL_CHAVE_SENHA='"QRV"')
  if ! "$cxx" "$@" "${extra[@]}" "$src" >"$log" 2>&1; then
    mv "$log" "$log.failed"
  fi
}
export -f compile_one

start=$(date +%s.%N)
printf '%s\0' "${sources[@]}" | xargs -0 -P "$jobs" -I{} bash -c 'compile_one "$@"' _ {} "${flags[@]}" ||
  die "a compile job could not run"
elapsed=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }')

# A compile that never ran must not pass as a success.
mapfile -t logs < <(find "$work" -name '*.log*')
[ ${#logs[@]} -eq ${#sources[@]} ] || die "only ${#logs[@]} of ${#sources[@]} compiles ran"

failed=0
for log in "$work"/*.log.failed; do
  [ -e "$log" ] || continue
  cat "$log" >&2
  failed=$((failed + 1))
done

if [ "$failed" -gt 0 ] || [ "$os_fault" -ne 0 ]; then
  problems=()
  [ "$failed" -gt 0 ] && problems+=("$failed of ${#sources[@]} files fail to compile for Windows")
  [ "$os_fault" -ne 0 ] && problems+=("operating-system headers included outside platform/ (listed above)")
  joined="$(printf '%s; ' "${problems[@]}")"
  die "${joined%; } ($cxx, ${elapsed}s)"
fi
echo "check-windows: OK: ${#sources[@]} files compile for Windows ($cxx, ${elapsed}s)"
