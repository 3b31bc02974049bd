#!/usr/bin/env bash
# The portable Windows package: dist/quorvel-VERSION-win64.zip, a folder that a technician
# unzips and runs with only sistema_vora.ini added. Builds first (scripts/build-windows.sh).
#
#   bash scripts/package-windows.sh [BUILD_DIR]      (default build-mingw/)
#
# Everything the programs load comes along, stripped: the Qt DLLs and plugins, libmariadb.dll
# and its client plugins (plugin/), the mingw runtime, Qt's Portuguese translation; then the
# example settings file, the example folder of stores (lojas-exemplo/), LEIA-ME.txt and the licences. A DLL that some file imports and that is
# neither in the package nor part of Windows fails the script. Prints the zip's path.
set -euo pipefail
# shellcheck source=lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

build_dir=${1:-$ROOT/build-mingw}
DIST=$ROOT/dist
MINGW=x86_64-w64-mingw32
TRANSLATION=/usr/share/qt6/translations/qtbase_pt_BR.qm

# What every Windows 10 and 11 has; anything else must be in the package.
declare -A SYSTEM_DLL
for dll in advapi32 authz bcrypt comdlg32 crypt32 d3d9 d3d11 dwmapi dwrite dxgi gdi32 imm32 \
    kernel32 mpr msvcrt netapi32 ole32 oleaut32 secur32 shcore shell32 shlwapi user32 userenv \
    uxtheme version winmm ws2_32 wtsapi32; do
  SYSTEM_DLL[$dll.dll]=1
done

bash "$ROOT/scripts/build-windows.sh" "$build_dir"
sdk=$(cat "$build_dir/.kit-do-windows")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[ -n "$version" ] || die "a versão do projeto não está em $build_dir/CMakeCache.txt"
[ -f "$TRANSLATION" ] || die "$TRANSLATION não existe; rode scripts/install-deps.sh (qt6-translations-l10n)"

name=quorvel-$version-win64
stage=$DIST/$name
zip_file=$DIST/$name.zip
say "Montando $zip_file"
rm -rf "$stage" "$zip_file"
mkdir -p "$stage"/{platforms,styles,plugin,translations,licencas/Qt,licencas/MariaDB-Connector-C,licencas/mingw-w64,licencas/nlohmann-json}

runtime() {
  local file
  file=$("$MINGW-g++-posix" -print-file-name="$1")
  [ -f "$file" ] || die "$1 do mingw-w64 não encontrado"
  echo "$file"
}

cp "$build_dir/quorvel.exe" "$build_dir/quorvel-senha.exe" "$build_dir/quorvel-cli.exe" "$stage/"
cp "$sdk"/qt/bin/Qt6{Core,Gui,Widgets}.dll "$stage/"
cp "$sdk/qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$sdk"/qt/plugins/styles/*.dll "$stage/styles/"
cp "$sdk/mariadb/lib/mariadb/libmariadb.dll" "$stage/"
cp "$sdk"/mariadb/lib/mariadb/plugin/*.dll "$stage/plugin/"
cp "$(runtime libstdc++-6.dll)" "$(runtime libgcc_s_seh-1.dll)" "$(runtime libwinpthread-1.dll)" "$stage/"
cp "$TRANSLATION" "$stage/translations/"

# Text for Notepad: CRLF, and UTF-8 with a byte-order mark so that older versions read the accents.
dos_text() {
  printf '\xef\xbb\xbf' >"$2"
  sed -e "s/@VERSAO@/$version/g" -e 's/$/\r/' "$1" >>"$2"
}
dos_text "$ROOT/packaging/windows/LEIA-ME.txt" "$stage/LEIA-ME.txt"
sed -e 's/$/\r/' "$ROOT/packaging/windows/sistema_vora.exemplo.ini" >"$stage/sistema_vora.exemplo.ini"
mkdir "$stage/lojas-exemplo"
for f in "$ROOT"/packaging/windows/lojas-exemplo/*.ini; do
  sed -e 's/$/\r/' "$f" >"$stage/lojas-exemplo/$(basename "$f")"
done
dos_text "$sdk/FONTES.txt" "$stage/licencas/FONTES.txt"
for f in "$sdk"/qt/licencas/*; do dos_text "$f" "$stage/licencas/Qt/$(basename "$f")"; done
dos_text "$sdk/mariadb/licencas/COPYING.LIB" "$stage/licencas/MariaDB-Connector-C/COPYING.LIB.txt"
# libstdc++ and libgcc under the GCC Runtime Library Exception; winpthreads under its own terms.
dos_text /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licencas/mingw-w64/gcc-copyright.txt"
dos_text /usr/share/doc/mingw-w64-common/copyright "$stage/licencas/mingw-w64/mingw-w64-copyright.txt"
# nlohmann-json's MIT terms: its headers are compiled into quorvel-cli.exe.
dos_text /usr/share/doc/nlohmann-json3-dev/copyright "$stage/licencas/nlohmann-json/copyright.txt"

find "$stage" -name '*.exe' -o -name '*.dll' | while read -r f; do
  "$MINGW-strip" --strip-unneeded "$f"
done

# Every imported DLL is in the package (beside the programs) or part of Windows.
missing=()
while read -r f; do
  while read -r dll; do
    lower=${dll,,}
    [ -f "$stage/$dll" ] && continue
    [ -z "${SYSTEM_DLL[$lower]:-}" ] || continue
    [[ "$lower" == api-ms-win-* ]] && continue
    missing+=("${f#"$stage"/} importa $dll")
  done < <("$MINGW-objdump" -p "$f" | sed -n 's/^[[:space:]]*DLL Name: //p')
done < <(find "$stage" -name '*.exe' -o -name '*.dll')
if [ ${#missing[@]} -gt 0 ]; then
  printf '  %s\n' "${missing[@]}" >&2
  die "faltam DLLs no pacote (acima)"
fi

# The same files give the same zip: dates fixed at the commit's.
stamp=$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || date +%s)
find "$stage" -exec touch -h -d "@$stamp" {} +
(cd "$DIST" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -q -X -9 -@ "$zip_file")
rm -rf "$stage"

size=$(du -k "$zip_file" | cut -f1)
say "Pacote pronto: $zip_file ($((size / 1024)) MB, $(unzip -Z1 "$zip_file" | grep -vc '/$') arquivos)"
echo "$zip_file"
