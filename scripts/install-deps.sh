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
  g++-mingw-w64-x86-64-posix qt6-base-dev-tools patch xz-utils
  qt6-translations-l10n
  wine wine64 fonts-wine python3-fonttools wmctrl zip unzip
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

# The server's ed25519 plugin lives only in the full mariadb-server package, whose install would
# start a system server: its file is taken out of the .deb of the installed version instead.
# shellcheck source=cache.sh
. "$(dirname "${BASH_SOURCE[0]}")/cache.sh"
plugin_dir=$(quorvel_server_plugin_dir)
if [ ! -f "$plugin_dir/auth_ed25519.so" ]; then
  version=$(quorvel_deb_version mariadb-server-core)
  echo "install-deps: extraindo auth_ed25519.so do mariadb-server $version para $plugin_dir"
  download=$(mktemp -d)
  trap 'rm -rf "$download"' EXIT
  apt_opts=()
  [ "$(id -u)" -ne 0 ] || apt_opts=(-o APT::Sandbox::User=root)
  (cd "$download" && apt-get "${apt_opts[@]}" download -q "mariadb-server=$version") ||
    { echo "install-deps: não foi possível baixar o mariadb-server $version" >&2; exit 1; }
  dpkg-deb -x "$download"/mariadb-server_*.deb "$download/x"
  mkdir -p "$plugin_dir"
  cp "$download/x/usr/lib/mysql/plugin/auth_ed25519.so" "$plugin_dir/"
fi
