#!/usr/bin/env bash
# Installs the Debian packages that building, the demo and the tests need.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config make
  qt6-base-dev libgl-dev
  libmariadb-dev mariadb-server-core mariadb-client
  libgtest-dev libgmock-dev
  xvfb xauth x11-apps imagemagick fonts-liberation fontconfig xdotool openbox libxcb1-dev
  iproute2 util-linux procps
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: not root and no sudo; install as root: ${packages[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  # The full mariadb-server package would start a system server on port 3306; only the binaries are wanted.
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
