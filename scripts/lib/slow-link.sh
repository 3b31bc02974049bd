# shellcheck shell=bash
# Sourced after common.sh: test servers behind links with a given round trip, made inside a
# private network namespace as root (the test command's or the benchmark's) with Debian's
# vde-switch and vde-wirefilter, as this kernel has no netem.
#
# Link N (1 to 254) puts a server in a network namespace of its own at 10.77.N.1 and the client
# (this namespace) at 10.77.N.2. From the server out:
#   qviN (veth, server's namespace) = qveN, on the bridge qvbN with the tap qvsN of
#   vde_switch --hub; wirefilter -d HALF between the switch and the tap qvcN (10.77.N.2)
# wirefilter holds every frame HALF ms in each direction, so a round trip takes 2 HALF ms more
# than the bare link (about 1 ms here). It is fed from sleep: its -v opens a console on standard
# input and ends at its end of file (dpipe's pipes, the other way to run it, damage frames).
# Both hosts have static ARP entries, so no measured frame waits for an ARP answer.
#
#   with_slow_links COUNT ROUND_TRIP_MS [START_OPTIONS...] -- COMMAND...
#         COMMAND with COUNT servers, each behind a link of its own (the first free numbers);
#         COMMAND follows the last --, so that START_OPTIONS may end in test-server.sh start's
#         own "-- SERVER_OPTIONS...";
#         server K (1 to COUNT) is in $slow_links_dir/K/server, its variables in its
#         credentials.env. Everything goes on every way out.
#   slow_link_up DIR N ROUND_TRIP_MS     link N, its pids in DIR; stops when N is taken
#   slow_link_rewire DIR ROUND_TRIP_MS   the same link with another round trip
#   slow_link_server DIR [START_OPTIONS...]
#                                        a server of scripts/test-server.sh on 10.77.N.1:3306,
#                                        in DIR/server
#   slow_link_down DIR                   the server stopped, the processes ended by pid, the
#                                        bridge removed
#   slow_link_round_trip                 the round trip to the server of QUORVEL_TEST_*, idle and
#                                        under load, as "idle_ms=20.9 load_ms=21.2"

SLOW_LINK_PORT=3306

slow_link_address() {
  printf '10.77.%s.%s\n' "$1" "$2"
}

# The MAC address of a device, in the namespace that runs this.
slow_link_mac() {
  ip -br link show dev "$1" | awk '{ print $3 }'
}

# COMMAND in the server's namespace of link DIR.
slow_link_in_server() {
  nsenter --target "$(cat "$1/namespace.pid")" --net -- "${@:2}"
}

# True once PID's network namespace is no longer this one's.
slow_link_namespace_apart() {
  [ "$(readlink "/proc/$1/ns/net")" != "$(readlink /proc/$$/ns/net)" ]
}

slow_link_gone() {
  [ ! -e "/proc/$1" ] || [ "$(sed -e 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" = Z ]
}

# Ends the process whose pid is in FILE, if any, and removes FILE.
slow_link_end() {
  local file=$1 pid
  [ -f "$file" ] || return 0
  pid=$(cat "$file")
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait_for 50 slow_link_gone "$pid" || kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$file"
}

slow_link_check_round_trip() {
  if ! [[ "$1" =~ ^[0-9]+$ ]] || [ $(($1 % 2)) -ne 0 ]; then
    die "ida e volta inválida: $1 ms (um número par de milissegundos)"
  fi
}

slow_link_up() {
  local dir=$1 n=$2 round_trip=$3 holder
  if ! [[ "$n" =~ ^[1-9][0-9]*$ ]] || [ "$n" -gt 254 ]; then
    die "enlace inválido: $n (de 1 a 254)"
  fi
  slow_link_check_round_trip "$round_trip"
  if ! command -v vde_switch >/dev/null || ! command -v wirefilter >/dev/null; then
    die "vde_switch e wirefilter não encontrados; rode scripts/install-deps.sh"
  fi
  mkdir -p "$dir"
  # The bridge first: its name says the number is taken.
  ip link add "qvb$n" type bridge 2>/dev/null || die "o enlace $n já existe (qvb$n)"
  echo "$n" >"$dir/link"
  # The server's namespace lives as long as this process; the server joins it.
  unshare --net -- sleep infinity &
  holder=$!
  echo "$holder" >"$dir/namespace.pid"
  wait_for 50 slow_link_namespace_apart "$holder" || die "o namespace de rede do enlace $n não foi criado"

  vde_switch --daemon --hub --tap "qvs$n" --sock "$dir/switch" --pidfile "$dir/switch.pid" \
    >"$dir/switch.log" 2>&1 || die "vde_switch falhou: $(cat "$dir/switch.log")"
  wait_for 50 ip link show dev "qvs$n" >/dev/null 2>&1 || die "vde_switch não criou qvs$n"
  ip link add "qve$n" type veth peer name "qvi$n"
  ip link set "qvs$n" master "qvb$n"
  ip link set "qve$n" master "qvb$n"
  ip link set "qvi$n" netns "$holder"
  ip link set "qvb$n" up
  ip link set "qvs$n" up
  ip link set "qve$n" up
  slow_link_in_server "$dir" ip link set lo up
  slow_link_in_server "$dir" ip addr add "$(slow_link_address "$n" 1)/24" dev "qvi$n"
  slow_link_in_server "$dir" ip link set "qvi$n" up
  slow_link_wire "$dir" "$round_trip"
}

# The wire from the switch to the client's tap, and the hosts' ARP entries for it.
slow_link_wire() {
  local dir=$1 round_trip=$2 n
  n=$(cat "$dir/link")
  [ -p "$dir/console" ] || mkfifo "$dir/console"
  sleep infinity >"$dir/console" &
  echo $! >"$dir/console.pid"
  wirefilter -v "$dir/switch:tap://qvc$n" -d $((round_trip / 2)) <"$dir/console" >"$dir/wirefilter.log" 2>&1 &
  echo $! >"$dir/wirefilter.pid"
  wait_for 50 ip link show dev "qvc$n" >/dev/null 2>&1 ||
    die "wirefilter não criou qvc$n: $(cat "$dir/wirefilter.log")"
  ip addr add "$(slow_link_address "$n" 2)/24" dev "qvc$n"
  ip link set "qvc$n" up
  ip neigh replace "$(slow_link_address "$n" 1)" dev "qvc$n" nud permanent \
    lladdr "$(slow_link_in_server "$dir" ip -br link show dev "qvi$n" | awk '{ print $3 }')"
  slow_link_in_server "$dir" ip neigh replace "$(slow_link_address "$n" 2)" dev "qvi$n" nud permanent \
    lladdr "$(slow_link_mac "qvc$n")"
  echo "$round_trip" >"$dir/round_trip"
}

# The tap goes with wirefilter, and the sessions over it break.
slow_link_rewire() {
  local dir=$1 round_trip=$2 n
  slow_link_check_round_trip "$round_trip"
  n=$(cat "$dir/link")
  slow_link_end "$dir/wirefilter.pid"
  slow_link_end "$dir/console.pid"
  wait_for 50 slow_link_tap_gone "qvc$n" || die "qvc$n continua depois do fim do wirefilter"
  slow_link_wire "$dir" "$round_trip"
}

slow_link_tap_gone() {
  ! ip link show dev "$1" >/dev/null 2>&1
}

# Whatever of the link is there; safe to call twice and after a partial slow_link_up.
slow_link_down() {
  local dir=$1 n file
  [ -f "$dir/link" ] || return 0
  n=$(cat "$dir/link")
  [ ! -f "$dir/server/launch.sh" ] || bash "$ROOT/scripts/test-server.sh" stop "$dir/server" >&2 || true
  for file in wirefilter console switch namespace; do
    slow_link_end "$dir/$file.pid"
  done
  # The taps go with their processes and the veth with the namespace; the bridge stays.
  ip link del "qvb$n" 2>/dev/null || true
  rm -f "$dir/link"
}

slow_link_server() {
  local dir=$1 n
  shift
  n=$(cat "$dir/link")
  slow_link_in_server "$dir" bash "$ROOT/scripts/test-server.sh" start "$dir/server" "$SLOW_LINK_PORT" \
    --bind-address "$(slow_link_address "$n" 1)" "$@" >&2
}

with_slow_links() {
  local count=$1 round_trip=$2 options=() i last=0
  shift 2
  for ((i = 1; i <= $#; i++)); do
    [ "${!i}" != -- ] || last=$i
  done
  [ "$last" -gt 0 ] || die "with_slow_links: falta -- antes do comando"
  options=("${@:1:last-1}")
  shift "$last"
  local slow_links_dir
  slow_links_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-enlace.XXXXXX")
  (
    trap 'slow_links_down "$slow_links_dir" '"$count" EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM HUP
    local k n=0
    for ((k = 1; k <= count; k++)); do
      n=$((n + 1))
      while ip link show dev "qvb$n" >/dev/null 2>&1; do
        n=$((n + 1))
        [ "$n" -le 254 ] || die "nenhum enlace livre de 1 a 254"
      done
      slow_link_up "$slow_links_dir/$k" "$n" "$round_trip"
      say "Enlace $n: ida e volta de $round_trip ms até $(slow_link_address "$n" 1)"
      slow_link_server "$slow_links_dir/$k" "${options[@]}"
    done
    "$@"
  )
}

slow_links_down() {
  local dir=$1 count=$2 k
  for ((k = 1; k <= count; k++)); do
    slow_link_down "$dir/$k"
  done
  rm -rf "$dir"
}

# Milliseconds a STATEMENT takes: a session of 1 + COUNT of them (the quickest of two) against
# one of 1 (the quickest of three), over COUNT, so that the session's start, log-in and end fall
# out, and a stall of a busy machine in one session does not count.
#   slow_link_statement_ms COUNT STATEMENT
slow_link_statement_ms() {
  local count=$1 statement=$2 one="" many="" started k slow_link_client
  slow_link_client_command
  for k in 1 2 3; do
    started=$EPOCHREALTIME
    "${slow_link_client[@]}" <<<"$statement;" >/dev/null
    one=$(slow_link_quickest "$started" "$one")
  done
  for k in 1 2; do
    started=$EPOCHREALTIME
    # shellcheck disable=SC2046 # one word a statement
    printf "$statement;\n%.0s" $(seq $((count + 1))) | "${slow_link_client[@]}" >/dev/null
    many=$(slow_link_quickest "$started" "$many")
  done
  awk -v a="$one" -v b="$many" -v n="$count" 'BEGIN { printf "%.1f", (b - a) * 1000 / n }'
}

# The seconds since STARTED, or QUICKEST if that was quicker.
#   slow_link_quickest STARTED QUICKEST
slow_link_quickest() {
  awk -v a="$1" -v b="$EPOCHREALTIME" -v m="$2" 'BEGIN { t = b - a; print (m == "" || t < m) ? t : m }'
}

# The mariadb client to the server of QUORVEL_TEST_*, as a command for the background too (a
# function there would be a subshell, with this shell's traps).
slow_link_client_command() {
  slow_link_client=(env MYSQL_PWD="$QUORVEL_TEST_PASSWORD" mariadb --no-defaults --protocol=TCP
    --host="$QUORVEL_TEST_HOST" --port="$QUORVEL_TEST_PORT" --user="$QUORVEL_TEST_USER" --batch --silent)
}

# Sessions that keep the link busy as a chain's stores would: each sends STATEMENT again as soon
# as its answer is in.
SLOW_LINK_LOAD_SESSIONS=8
SLOW_LINK_PAYLOAD='select repeat("x", 1000)'

# "idle_ms=20.3 load_ms=20.9": a round trip with a statement alone on the link (`select 1`), and
# with a 1,000-byte answer while SLOW_LINK_LOAD_SESSIONS other sessions do the same.
slow_link_round_trip() {
  local idle load k loaders=() slow_link_client
  slow_link_client_command
  idle=$(slow_link_statement_ms 50 'select 1')
  for ((k = 1; k <= SLOW_LINK_LOAD_SESSIONS; k++)); do
    yes "$SLOW_LINK_PAYLOAD;" 2>/dev/null | "${slow_link_client[@]}" >/dev/null 2>&1 &
    loaders+=($!)
  done
  load=$(slow_link_statement_ms 50 "$SLOW_LINK_PAYLOAD")
  for k in "${loaders[@]}"; do
    kill "$k" 2>/dev/null || true
    wait "$k" 2>/dev/null || true
  done
  echo "idle_ms=$idle load_ms=$load"
}
