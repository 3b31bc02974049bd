#!/usr/bin/env bash
# The system that one kind of test server runs in: a minimal Debian of another suite, made with
# mmdebstrap from the archive this machine uses, with only that server's packages.
#
#   bash scripts/server-system.sh KIND    makes it when missing, then prints its folder
#
# KIND: mariadb-10.5 (bullseye), mariadb-11.8 (trixie) or mysql (sid, Oracle MySQL). The host's
# own server, mariadb-10.11, needs none. Kept in $(quorvel_cache_dir)/servers/KIND/KEY (see
# scripts/lib/cache.sh: /var/cache/quorvel/servers as root), KEY a digest of the suite and the
# versions installed; later runs take the newest one there without asking the archive again.
# Deleting the folder makes it again. Needs root and the network; only the folder goes to stdout.
set -euo pipefail
# shellcheck source=lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

# What goes into a system beyond the packages; a change here must make new ones.
RECIPE=1
# Where test-server.sh mounts a server's folder inside the system.
MOUNT_POINT=/srv/quorvel

suite="" packages=() plugin_package=""

kind_system() {
  case "$1" in
    mariadb-10.5)
      suite=bullseye
      packages=(mariadb-server-core-10.5 mariadb-client-core-10.5)
      plugin_package=mariadb-server-10.5 ;;
    mariadb-11.8)
      suite=trixie
      packages=(mariadb-server-core mariadb-client-core)
      plugin_package=mariadb-server ;;
    mysql)
      suite=sid
      packages=(mysql-server-core mysql-client-core) ;;
    mariadb-10.11) die "mariadb-10.11 é o servidor da própria máquina: não tem sistema à parte" ;;
    *) die "tipo de servidor desconhecido: '$1' (conhecidos: ${QUORVEL_SERVER_KINDS[*]})" ;;
  esac
}

# The main archive of the first deb822 source that has binary packages (not the security one),
# else of the first one-line "deb" entry.
debian_mirror() {
  local f uri
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uri=$(awk 'BEGIN { RS = ""; FS = "\n" }
      {
        types = ""; uris = ""; suites = ""; enabled = 1
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^Types:/) types = $i
          else if ($i ~ /^URIs:/) uris = $i
          else if ($i ~ /^Suites:/) suites = $i
          else if ($i ~ /^Enabled:[ \t]*no/) enabled = 0
        }
        if (enabled && types ~ /[ \t]deb([ \t]|$)/ && suites !~ /-security/ && uris !~ /-security/) {
          sub(/^URIs:[ \t]*/, "", uris); split(uris, u, /[ \t]+/); print u[1]; exit
        }
      }' "$f")
    if [ -n "$uri" ]; then
      printf '%s\n' "$uri"
      return
    fi
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    uri=$(sed -n -e 's/\[[^]]*\]//' -e '/-security/d' \
      -e 's/^[[:space:]]*deb[[:space:]]\{1,\}\([^[:space:]]\{1,\}\).*/\1/p' "$f" | head -n 1)
    if [ -n "$uri" ]; then
      printf '%s\n' "$uri"
      return
    fi
  done
  die "nenhum arquivo do Debian em /etc/apt/sources.list.d/*.sources nem em /etc/apt/sources.list"
}

sources_text() {
  local uri=$1
  printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\n' "$uri" "$suite"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  [ ! -f "$keyring" ] || printf 'Signed-By: %s\n' "$keyring"
}

# The server's ed25519 plugin is only in the full server package, whose install would pull in
# and start far more: its one file is taken out of the .deb of the same version, as the host's is.
plugin_hook() {
  local core=${packages[0]}
  cat <<HOOK
set -e
cd /tmp
version=\$(dpkg-query -W -f='\${Version}' $core)
apt-get -q -o APT::Sandbox::User=root download "$plugin_package=\$version"
dpkg-deb -x ${plugin_package}_*.deb /tmp/plugin
test -f /tmp/plugin/usr/lib/mysql/plugin/auth_ed25519.so
mkdir -p /usr/lib/mysql/plugin
cp /tmp/plugin/usr/lib/mysql/plugin/auth_ed25519.so /usr/lib/mysql/plugin/
rm -rf /tmp/plugin ${plugin_package}_*.deb
HOOK
}

# The versions that make the system what it is, as the key's text.
key_text() {
  local system=$1
  printf 'receita %s\nsuíte %s\n' "$RECIPE" "$suite"
  # shellcheck disable=SC2016 # dpkg-query's own fields
  chroot "$system" dpkg-query -W -f='${Package} ${Version}\n' "${packages[@]}" ||
    die "os pacotes ${packages[*]} não estão instalados em $system"
}

# Into a folder beside the final one, renamed when complete: an interrupted build never
# leaves a system that a later run takes for good.
build_system() {
  local kind=$1 base=$2 work uri started=$SECONDS hooks=()
  command -v mmdebstrap >/dev/null || die "mmdebstrap não encontrado; rode scripts/install-deps.sh test"
  uri=$(debian_mirror)
  work=$(mktemp -d "$base/.parcial-XXXXXX")
  # shellcheck disable=SC2064 # the folder is fixed now
  trap "rm -rf --one-file-system '$work'" EXIT
  say "Montando o sistema do servidor $kind ($suite: ${packages[*]}) a partir de $uri"
  if [ -n "$plugin_package" ]; then
    plugin_hook >"$work/plugin.sh"
    hooks=(--customize-hook="chroot \"\$1\" sh -s <'$work/plugin.sh'")
  fi
  # mmdebstrap mounts /proc and /dev inside while it works: in a mount namespace of its own
  # they go with it, even when it is killed.
  if ! sources_text "$uri" | unshare -m --propagation private \
      mmdebstrap --quiet --variant=minbase --aptopt='Acquire::Check-Valid-Until "false"' \
        --include="$(IFS=,; echo "${packages[*]}")" "${hooks[@]}" "$suite" "$work/system" - >&2; then
    die "o mmdebstrap falhou para $kind ($suite)"
  fi
  local system=$work/system
  # The server's install looks its host name up; a minimal system has no /etc/hosts.
  printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$system/etc/hosts"
  mkdir -p "$system$MOUNT_POINT"
  if [ -n "$plugin_package" ] && [ ! -f "$system/usr/lib/mysql/plugin/auth_ed25519.so" ]; then
    die "o sistema de $kind ficou sem auth_ed25519.so"
  fi
  local text key
  text=$(key_text "$system")
  key=$(printf '%s\n' "$text" | sha256sum | cut -c1-16)
  printf '%s\nsegundos: %s\n' "$text" $((SECONDS - started)) >"$system/etc/quorvel-sistema"
  if [ -e "$base/$key" ]; then
    warn "$base/$key já existe; usando-o"
  else
    mv -T "$system" "$base/$key" || die "não foi possível mover o sistema para $base/$key"
  fi
  rm -rf --one-file-system "$work"
  trap - EXIT
  say "Sistema do servidor $kind pronto em $((SECONDS - started)) s ($(du -sh "$base/$key" | cut -f1)): $base/$key"
  echo "$base/$key"
}

# The newest complete system of the kind, if any.
newest_system() {
  local base=$1
  [ -d "$base" ] || return 0
  find "$base" -mindepth 3 -maxdepth 3 -path "$base/[!.]*/etc/quorvel-sistema" -printf '%T@ %h\n' |
    sort -rn | head -n 1 | sed -e 's/^[^ ]* //' -e 's,/etc$,,'
}

main() {
  [ $# -eq 1 ] || die "uso: $0 TIPO (${QUORVEL_SERVER_KINDS[*]})"
  local kind=$1 base system
  kind_system "$kind"
  base=$(quorvel_cache_dir)/servers/$kind
  system=$(newest_system "$base")
  if [ -n "$system" ]; then
    echo "$system"
    return
  fi
  [ "$(id -u)" -eq 0 ] || die "montar o sistema de $kind pede root (mmdebstrap e chroot)"
  mkdir -p "$base"
  # One build at a time; a second caller waits for the first and then finds it ready.
  exec 9>"$base.lock"
  flock 9
  system=$(newest_system "$base")
  if [ -n "$system" ]; then
    echo "$system"
    return
  fi
  # Left by a build that was killed: no build runs without the lock.
  local old
  for old in "$base"/.parcial-*; do
    [ ! -e "$old" ] || rm -rf --one-file-system "$old"
  done
  build_system "$kind" "$base"
}

main "$@"
