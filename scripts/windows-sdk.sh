#!/usr/bin/env bash
# The Windows toolchain: Qt (Core, Gui, Widgets, the windows platform plugin and the Windows
# styles) and MariaDB Connector/C, cross-built for x86_64 Windows with Debian's mingw-w64
# compilers from Debian's own source packages (qt6-base; the libmariadb/ folder of mariadb).
#
#   bash scripts/windows-sdk.sh          builds it when missing, then prints its folder
#   bash scripts/windows-sdk.sh --path   prints the folder it would use, builds nothing
#
# The result is cached outside the clone, in $(quorvel_cache_dir)/windows-sdk/KEY (see
# scripts/lib/cache.sh: /var/cache/quorvel/windows-sdk as root), with qt/ and mariadb/ inside.
# KEY is a digest of the package versions, the flags and the toolchain file, so a change of any
# of them builds a new one; the old ones are removed. Deleting the folder is safe. Qt takes
# about 5 minutes on 15 cores and 25 on 2; everything is printed to stderr, only the folder to
# stdout.
set -euo pipefail
# shellcheck source=lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

TOOLCHAIN=$ROOT/cmake/mingw-w64-x86_64.cmake
JOBS=${QUORVEL_JOBS:-$(nproc)}

QT_FLAGS=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=OFF
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_freetype=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF
  # Debian's +dfsg tarball lacks src/3rdparty/wintab, which tablet support includes.
  -DFEATURE_tabletevent=OFF
)

CONNECTOR_FLAGS=(
  -DCMAKE_BUILD_TYPE=Release
  -DWITH_SSL=SCHANNEL
  -DWITH_UNIT_TESTS=OFF
  -DWITH_CURL=OFF
  -DWITH_EXTERNAL_ZLIB=OFF
  -DWITH_MSI=OFF
)

# --- apt ------------------------------------------------------------------------------------

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# apt drops to the _apt user to download, which cannot write into a root-owned cache.
apt_source() {
  local opts=()
  [ "$(id -u)" -ne 0 ] || opts=(-o APT::Sandbox::User=root)
  apt-get "${opts[@]}" source --download-only "$@"
}

# A deb-src entry for every deb one the machine has, unless sources are already known.
ensure_deb_src() {
  if apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package: qt6-base$'; then
    return
  fi
  local list=/etc/apt/sources.list.d/quorvel-deb-src.sources text f
  say "Adicionando entradas deb-src ($list)"
  text=$(
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -e "$f" ] || continue
      [ "$f" != "$list" ] || continue
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
           /(^|\n)Types:[^\n]*[ \t]deb([ \t]|\n|$)/ && !/(^|\n)Enabled: *no/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
    done
  )
  local oneline
  # A stock Debian 12 has no one-line lists at all; only those that exist are read.
  local lists=()
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ ! -f "$f" ] || lists+=("$f")
  done
  oneline=""
  [ ${#lists[@]} -eq 0 ] || oneline=$(sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "${lists[@]}")
  if [ -n "$oneline" ]; then
    "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/quorvel-deb-src.list >/dev/null <<<"$oneline"
  fi
  [ -n "$text" ] || [ -n "$oneline" ] || die "nenhuma entrada deb encontrada em /etc/apt para derivar o deb-src"
  [ -z "$text" ] || "${sudo_cmd[@]}" tee "$list" >/dev/null <<<"$text"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
  apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package: qt6-base$' ||
    die "as fontes de qt6-base continuam desconhecidas depois de adicionar o deb-src"
}

# Downloads the source of PACKAGE into the current folder: VERSION when the archive has it, else
# the newest one it has (a security update's binaries can come before its source reaches a
# mirror). Prints the version taken.
download_source() {
  local package=$1 wanted=$2 v
  local versions
  versions=$( { echo "$wanted"; apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rV; } | awk '!seen[$0]++')
  for v in $versions; do
    if apt_source "$package=$v" >download.log 2>&1; then
      [ "$v" = "$wanted" ] || say "As fontes de $package $wanted não estão no arquivo; usando $v"
      echo "$v"
      return
    fi
  done
  cat download.log >&2
  die "não foi possível baixar as fontes de $package"
}

# --- the build --------------------------------------------------------------------------------

# Runs a command with its output in LOG, printing ninja's progress every 20 s; on failure the
# log's end is shown.
run_with_progress() {
  local label=$1 log=$2
  shift 2
  local started=$SECONDS next=$((SECONDS + 20)) now
  "$@" >"$log" 2>&1 &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    [ "$SECONDS" -ge "$next" ] || continue
    next=$((next + 20))
    now=$(grep -o '^\[[0-9]*/[0-9]*\]' "$log" 2>/dev/null | tail -n 1 | tr -d '[]') || now=""
    [ -n "$now" ] || continue
    awk -v n="${now%/*}" -v t="${now#*/}" -v l="$label" -v s=$((SECONDS - started)) \
      'BEGIN { printf "    %s: %d/%d (%d%%), %d s\n", l, n, t, 100 * n / t, s }' >&2
  done
  if ! wait "$pid"; then
    tail -n 40 "$log" >&2
    die "$label falhou (registro completo em $log)"
  fi
}

build_qt() {
  local src=$1 work=$2 prefix=$3
  say "Qt: extraindo e aplicando as correções de segurança do Debian"
  tar -xJf "$src"/qt6-base_*.orig.tar.xz -C "$work"
  tar -xJf "$src"/qt6-base_*.debian.tar.xz -C "$work"
  local tree
  tree=$(find "$work" -maxdepth 1 -type d -name 'qtbase-everywhere-src-*' | head -n 1)
  [ -n "$tree" ] || die "o pacote de fontes do Qt não tem a pasta qtbase-everywhere-src-*"
  # Upstream fixes only: the Debian-specific patches are about Debian's own layout.
  local p
  while read -r p; do
    case "$p" in
      cve-*|upstream_*) patch -d "$tree" -p1 -s --forward <"$work/debian/patches/$p" || die "a correção $p não se aplica" ;;
    esac
  done <"$work/debian/patches/series"

  say "Qt: configurando"
  run_with_progress "Qt (configuração)" "$work/qt-configure.log" \
    cmake -S "$tree" -B "$work/qt-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
      -DCMAKE_INSTALL_PREFIX="$prefix" "${QT_FLAGS[@]}"
  say "Qt: compilando com $JOBS tarefas (cerca de 2.650 s de CPU)"
  run_with_progress "Qt" "$work/qt-build.log" env NINJA_STATUS='[%f/%t] ' \
    cmake --build "$work/qt-build" -j"$JOBS"
  run_with_progress "Qt (instalação)" "$work/qt-install.log" cmake --install "$work/qt-build"
  [ -f "$prefix/plugins/platforms/qwindows.dll" ] || die "o Qt instalado não tem plugins/platforms/qwindows.dll"
  # The package ships the licences; Debian's copyright file also covers the bundled libraries.
  mkdir -p "$prefix/licencas"
  cp "$tree"/LICENSES/{LGPL-3.0-only,GPL-2.0-only,GPL-3.0-only}.txt "$prefix/licencas/"
  cp "$work/debian/copyright" "$prefix/licencas/debian-copyright.txt"
  QT_PATCHES=$(grep -E '^(cve-|upstream_)' "$work/debian/patches/series" | tr '\n' ' ')
}

build_connector() {
  local src=$1 work=$2 prefix=$3
  say "Connector/C: extraindo libmariadb/ das fontes do MariaDB"
  local tarball
  tarball=$(find "$src" -maxdepth 1 -name 'mariadb_*.orig.tar.gz' | head -n 1)
  tar -xzf "$tarball" -C "$work" --wildcards '*/libmariadb/*'
  local tree
  tree=$(find "$work" -maxdepth 2 -type d -name libmariadb | head -n 1)
  [ -n "$tree" ] || die "as fontes do MariaDB não têm a pasta libmariadb/"
  run_with_progress "Connector/C (configuração)" "$work/cc-configure.log" \
    cmake -S "$tree" -B "$work/cc-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
      -DCMAKE_INSTALL_PREFIX="$prefix" "${CONNECTOR_FLAGS[@]}"
  run_with_progress "Connector/C" "$work/cc-build.log" env NINJA_STATUS='[%f/%t] ' \
    cmake --build "$work/cc-build" -j"$JOBS"
  run_with_progress "Connector/C (instalação)" "$work/cc-install.log" cmake --install "$work/cc-build"
  [ -f "$prefix/lib/mariadb/libmariadb.dll" ] || die "o Connector/C instalado não tem lib/mariadb/libmariadb.dll"
  mkdir -p "$prefix/licencas"
  cp "$tree/COPYING.LIB" "$prefix/licencas/"
  CONNECTOR_VERSION=$(sed -n 's/^#define MARIADB_PACKAGE_VERSION "\(.*\)"$/\1/p' "$prefix/include/mariadb/mariadb_version.h")
}

# Where the package's libraries come from, for the licences' offer of the sources.
write_sources_note() {
  local file=$1 qt=$2 mariadb=$3
  cat >"$file" <<NOTA
De onde vêm as bibliotecas deste pacote
=======================================

Qt $qt (qtbase: Core, Gui, Widgets, o plugin windows e os estilos do Windows) e
MariaDB Connector/C $CONNECTOR_VERSION (a pasta libmariadb/ das fontes do MariaDB $mariadb)
foram compilados sem alterações, a não ser as correções de segurança do próprio Debian, a partir
dos pacotes de fontes do Debian 12 (bookworm), com o compilador mingw-w64 do Debian para Windows
de 64 bits. As fontes exatas se obtêm num Debian 12 com:

    apt-get source qt6-base=$qt
    apt-get source mariadb=$mariadb

ou em qualquer espelho do arquivo de fontes do Debian (mesmos pacotes, mesmas versões).
Correções do Debian aplicadas ao Qt: ${QT_PATCHES:-nenhuma}.
Opções do Qt: ${QT_FLAGS[*]}
Opções do Connector/C: ${CONNECTOR_FLAGS[*]}

O Qt é distribuído sob a LGPL versão 3 (licencas/Qt/LGPL-3.0-only.txt) e o Connector/C sob a
LGPL versão 2.1 (licencas/MariaDB-Connector-C/COPYING.LIB). As bibliotecas ficam em DLLs
separadas ao lado do programa e podem ser trocadas por outras versões compatíveis.
NOTA
}

# --- the key ----------------------------------------------------------------------------------

QT_VERSION_DEB=""
MARIADB_VERSION_DEB=""
QT_PATCHES=""
CONNECTOR_VERSION=""

sdk_key() {
  {
    echo "qt6-base $QT_VERSION_DEB"
    echo "mariadb $MARIADB_VERSION_DEB"
    local p
    for p in g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 qt6-base-dev-tools; do
      echo "$p $(quorvel_deb_version "$p")"
    done
    printf '%s\n' "${QT_FLAGS[@]}" -- "${CONNECTOR_FLAGS[@]}"
    cat "$TOOLCHAIN"
  } | sha256sum | cut -c1-16
}

main() {
  local print_only=0
  case "${1:-}" in
    --path) print_only=1 ;;
    '') ;;
    *) die "uso: $0 [--path]" ;;
  esac
  [ "$print_only" -eq 1 ] || bash "$ROOT/scripts/install-deps.sh" >&2
  # The sources taken are those of the installed host Qt and client library.
  QT_VERSION_DEB=$(quorvel_deb_version qt6-base-dev)
  MARIADB_VERSION_DEB=$(quorvel_deb_version libmariadb-dev)

  [ -n "$QT_VERSION_DEB" ] || die "qt6-base-dev não está instalado; rode scripts/install-deps.sh"
  [ -n "$MARIADB_VERSION_DEB" ] || die "libmariadb-dev não está instalado; rode scripts/install-deps.sh"
  local root key sdk
  root=$(quorvel_cache_dir)/windows-sdk
  key=$(sdk_key)
  sdk=$root/$key
  if [ "$print_only" -eq 1 ]; then
    echo "$sdk"
    return
  fi

  mkdir -p "$root"
  # One build at a time; a second caller waits for the first and then finds it ready.
  exec 9>"$root/.lock"
  flock 9
  if [ -f "$sdk/pronto" ]; then
    say "Kit do Windows em cache: $sdk ($(sed -n 's/^fontes: //p' "$sdk/pronto"))"
    echo "$sdk"
    return
  fi

  say "Montando o kit do Windows em $sdk (Qt $QT_VERSION_DEB, MariaDB $MARIADB_VERSION_DEB)"
  local started=$SECONDS
  ensure_deb_src
  local work=$root/work
  local src=$work/src
  rm -rf "$work" "$sdk"
  mkdir -p "$src" "$sdk"
  local qt_src mariadb_src
  say "Baixando as fontes (qt6-base, mariadb)"
  qt_src=$(cd "$src" && download_source qt6-base "$QT_VERSION_DEB")
  mariadb_src=$(cd "$src" && download_source mariadb "$MARIADB_VERSION_DEB")

  build_connector "$src" "$work" "$sdk/mariadb"
  build_qt "$src" "$work" "$sdk/qt"

  write_sources_note "$sdk/FONTES.txt" "$qt_src" "$mariadb_src"
  printf 'fontes: qt6-base %s, mariadb %s (Connector/C %s)\nsegundos: %s\n' \
    "$qt_src" "$mariadb_src" "$CONNECTOR_VERSION" $((SECONDS - started)) >"$sdk/pronto"
  rm -rf "$work"
  # Kits of other keys are stale: other versions or flags.
  local old
  for old in "$root"/*/; do
    old=${old%/}
    [ "$old" = "$sdk" ] || rm -rf "$old"
  done
  say "Kit do Windows pronto em $((SECONDS - started)) s: $sdk"
  echo "$sdk"
}

main "$@"
