# shellcheck shell=bash
# Sourced by the scripts: the cache that lives outside the clone and survives between runs on
# the same machine (the Windows toolchain, the server's ed25519 plugin).
#
#   QUORVEL_CACHE_DIR    overrides the place; otherwise /var/cache/quorvel as root, else
#                        ${XDG_CACHE_HOME:-$HOME/.cache}/quorvel.
# Removing the folder is always safe: whatever is missing is made again on the next run.

quorvel_cache_dir() {
  if [ -n "${QUORVEL_CACHE_DIR:-}" ]; then
    printf '%s\n' "$QUORVEL_CACHE_DIR"
  elif [ "$(id -u)" -eq 0 ]; then
    printf '%s\n' /var/cache/quorvel
  else
    printf '%s\n' "${XDG_CACHE_HOME:-$HOME/.cache}/quorvel"
  fi
}

# The installed version of a Debian package, or nothing.
quorvel_deb_version() {
  dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true
}

# Where the server's ed25519 plugin is kept for the installed MariaDB server.
quorvel_server_plugin_dir() {
  local version
  version=$(quorvel_deb_version mariadb-server-core)
  printf '%s/mariadb-server-plugins/%s\n' "$(quorvel_cache_dir)" "${version//:/_}"
}
