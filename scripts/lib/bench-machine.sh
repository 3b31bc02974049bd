# shellcheck shell=bash disable=SC2154
# Sourced by scripts/bench.sh: the machine the figures come from, and whether it lets the
# benchmark drop the kernel's page cache (can_drop).
# It reads the options and the work folder that scripts/bench.sh sets (SC2154).

# Dropping the page cache needs root and a kernel that lets this namespace do it; never in the
# smoke run, which shares the machine with the other tests.
can_drop=0
probe_drop() {
  if [ "$smoke" -eq 0 ] && [ "$(id -u)" -eq 0 ] && { sync && echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
    can_drop=1
  fi
}

# The device under $work, with whether it is rotational when the kernel says.
machine_disk() {
  local dev rot
  dev=$(findmnt -no SOURCE --target "$work" 2>/dev/null | sed 's|^/dev/||; s|\[.*||') || dev=""
  if [ -n "$dev" ] && [ -r "/sys/class/block/$dev/queue/rotational" ]; then
    rot=$(cat "/sys/class/block/$dev/queue/rotational")
    echo "$dev(rotational=$rot)"
  else
    echo "${dev:-desconhecido}"
  fi
}

machine() {
  local cpu ram version
  cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
  ram=$(awk '/^MemTotal:/ { printf "%.1f", $2 / 1048576 }' /proc/meminfo)
  version=$(client_for "" -e 'select version()' --skip-column-names 2>/dev/null) || version=desconhecida
  echo "machine cpu=\"$cpu\" nproc=$(nproc) ram_gib=$ram disk=$(machine_disk) mariadb=$version page_cache_dropped=$can_drop"
}
