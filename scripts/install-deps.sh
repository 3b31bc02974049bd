#!/usr/bin/env bash
# Installs the Debian packages that a profile needs.
#
#   bash scripts/install-deps.sh [demo|test]      (default test)
#
# demo: building the program and running it against a throwaway server; test: all the rest as
# well (GoogleTest, clang, the Windows cross compiler, wine, Xvfb, mmdebstrap for the other
# servers' systems) and the server's ed25519 plugin. Safe to run again: it only calls apt-get
# when something is missing.
set -euo pipefail
# shellcheck source=lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

DEMO_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n fonts-liberation fontconfig
  libmariadb-dev mariadb-server-core mariadb-client
  # header-only: quorvel-cli's JSON report
  nlohmann-json3-dev
  iproute2 util-linux
)
TEST_PACKAGES=(
  make procps
  # the TLS test's certificate; a minimal Debian 12 may lack it
  openssl
  libgtest-dev libgmock-dev
  xvfb xauth x11-apps imagemagick xdotool openbox libxcb1-dev
  # the window's benchmark with accessibility on: a session bus, the AT-SPI bus and a listener
  dbus-daemon dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix qt6-base-dev-tools patch xz-utils
  wine wine64 fonts-wine python3-fonttools wmctrl zip unzip
  # the systems of the other servers the tests run against (scripts/server-system.sh)
  mmdebstrap
  # servers behind slow links (scripts/lib/slow-link.sh)
  vde-switch vde-wirefilter
  # the chain benchmark's peak memory (/usr/bin/time, scripts/bench-chain.sh)
  time
  # quorvel-cli's chain page, opened in a real browser (tests/cli/test_RelatorioHtml.cpp)
  chromium
)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

install_missing() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null ||
    die "sem root e sem sudo; instale como root: ${missing[*]}"
  warn "instalando ${missing[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  # The full mariadb-server package would start a system server on port 3306; only the binaries are wanted.
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# The server's ed25519 plugin lives only in the full mariadb-server package, whose install would
# start a system server: its file is taken out of the .deb of the installed version instead.
install_ed25519_plugin() {
  local plugin_dir version download apt_opts=()
  plugin_dir=$(quorvel_server_plugin_dir)
  [ ! -f "$plugin_dir/auth_ed25519.so" ] || return 0
  version=$(quorvel_deb_version mariadb-server-core)
  warn "extraindo auth_ed25519.so do mariadb-server $version para $plugin_dir"
  download=$(mktemp -d)
  [ "$(id -u)" -ne 0 ] || apt_opts=(-o APT::Sandbox::User=root)
  # In a subshell, so the folder goes however it ends and the trap names a variable still set.
  (
    trap 'rm -rf "$download"' EXIT
    (cd "$download" && apt-get "${apt_opts[@]}" download -q "mariadb-server=$version") ||
      die "não foi possível baixar o mariadb-server $version"
    dpkg-deb -x "$download"/mariadb-server_*.deb "$download/x" || die "o pacote mariadb-server $version não abriu"
    mkdir -p "$plugin_dir"
    cp "$download/x/usr/lib/mysql/plugin/auth_ed25519.so" "$plugin_dir/" ||
      die "o mariadb-server $version não tem auth_ed25519.so"
  )
}

case "${1:-test}" in
  demo) install_missing "${DEMO_PACKAGES[@]}" ;;
  test) install_missing "${DEMO_PACKAGES[@]}" "${TEST_PACKAGES[@]}"; install_ed25519_plugin ;;
  *) die "uso: $0 [demo|test]" ;;
esac
