#!/usr/bin/env bash
# Starts and stops a throwaway MariaDB or MySQL server that lives entirely in one directory.
#
#   scripts/test-server.sh start DIR [PORT] [--general-log] [--kind KIND] [--bind-address ADDRESS]
#                                [-- EXTRA_SERVER_OPTIONS...]
#   scripts/test-server.sh stop DIR
#   scripts/test-server.sh resume DIR [-- EXTRA_SERVER_OPTIONS...]
#                                            (the same server again on the same data, after stop or a
#                                            kill; the extra options come after those of the start)
#   scripts/test-server.sh check-port PORT   (fails with a message when PORT is taken on 127.0.0.1)
#
# KIND (default $QUORVEL_SERVER_KIND, else mariadb-10.11): mariadb-10.11 is this machine's own
# MariaDB; mariadb-10.5, mariadb-11.8 and mysql (Oracle MySQL) run as root with chroot in a system
# of their own (scripts/server-system.sh), in a mount namespace of their own where DIR is seen as
# /srv/quorvel, so that nothing stays mounted once they end. An extra option naming a file
# outside DIR gets a copy of the file in DIR/arquivos/.
#
# start leaves in DIR:
#   data/             the data directory
#   mysqld.sock       the socket, mysqld.pid, error.log
#   launch.sh         the server's launch, which resume runs again
#   credentials.env   export lines QUORVEL_TEST_HOST, _PORT, _USER, _PASSWORD, _SOCKET and
#                     QUORVEL_SERVER_KIND (mode 600)
#   client.cnf        a [client] file for: mariadb --defaults-file=DIR/client.cnf (mode 600)
#   root.env          QUORVEL_TEST_ROOT_PASSWORD, the superuser's password (mode 600)
# The server listens on ADDRESS only (default 127.0.0.1; another is an address of the network
# namespace it starts in, as a server behind a slow link has, scripts/lib/enlace-lento.sh). User quorvel (hosts 127.0.0.1, localhost, %) has every
# privilege; root gets a random password too. The machine's own client talks to every kind.
set -euo pipefail
# shellcheck source=lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

usage() {
  echo "uso: $0 start PASTA [PORTA] [--general-log] [--kind TIPO] [--bind-address ENDEREÇO] [-- OPÇÕES_DO_SERVIDOR...]" >&2
  echo "     $0 stop PASTA" >&2
  echo "     $0 resume PASTA [-- OPÇÕES_DO_SERVIDOR...]" >&2
  echo "     $0 check-port PORTA" >&2
  echo "     TIPO: ${QUORVEL_SERVER_KINDS[*]}" >&2
  exit 2
}

# Where a server's folder is seen from inside its system.
SYSTEM_DIR=/srv/quorvel

# Single-quoted for the shell, so any path survives sourcing.
shell_quote() {
  printf "'%s'" "${1//\'/\'\\\'\'}"
}

random_password() {
  local raw
  # Reading a fixed amount first keeps tr from dying of SIGPIPE under pipefail.
  raw=$(head -c 4096 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9')
  [ "${#raw}" -ge 20 ] || die "não foi possível gerar uma senha aleatória"
  printf '%s' "${raw:0:20}"
}

# True while the process exists and is not a zombie (a container's init may never reap it).
process_alive() {
  local pid=$1 state
  [ -n "$pid" ] && [ -r "/proc/$pid/stat" ] || return 1
  state=$(sed -e 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1) || return 1
  [ "$state" != Z ]
}

# Only a mariadbd may be signalled, in case the pid in a stale file was reused.
is_mariadbd() {
  local pid=$1 comm
  comm=$(cat "/proc/$pid/comm" 2>/dev/null) || return 1
  [ "$comm" = mariadbd ] || [ "$comm" = mysqld ]
}

#   port_in_use PORT [ADDRESS]
port_in_use() {
  local port=$1 address=${2:-127.0.0.1} dots
  dots=${address//./\\.}
  if command -v ss >/dev/null 2>&1; then
    ss -Hltn "sport = :$port" 2>/dev/null |
      awk '{print $4}' |
      grep -Eq "^($dots|0\.0\.0\.0|\*|\[::\]|\[::ffff:$dots\]):$port\$"
  else
    (exec 3<>"/dev/tcp/$address/$port") 2>/dev/null
  fi
}

#   port_message PORT [ADDRESS]
port_message() {
  local port=$1 address=${2:-127.0.0.1}
  echo "a porta $port de $address já está em uso por outro servidor; pare-o ou escolha outra porta" \
       "(o servidor de teste só escuta em $address)."
}

show_log_tail() {
  local log=$1
  if [ -s "$log" ]; then
    echo "--- últimas linhas de $log ---" >&2
    tail -n 30 "$log" >&2
    echo "---" >&2
  fi
}

# The state of one start, shared by its steps.
dir="" port=3306 address=127.0.0.1 general_log=0 extra=() os_user="" user_opt=() options=() pid="" password="" root_password=""
# system: the folder of the kind's system, empty for the machine's own server; inner: DIR as the
# server sees it.
kind="" system="" inner="" server_bin=/usr/sbin/mariadbd

parse_start() {
  [ $# -ge 1 ] || usage
  dir=$1
  kind=${QUORVEL_SERVER_KIND:-mariadb-10.11}
  shift
  while [ $# -gt 0 ]; do
    case "$1" in
      --general-log) general_log=1 ;;
      --kind) [ $# -ge 2 ] || usage; kind=$2; shift ;;
      --bind-address) [ $# -ge 2 ] || usage; address=$2; shift ;;
      --) shift; extra=("$@"); break ;;
      ''|*[!0-9]*) usage ;;
      *) port=$1 ;;
    esac
    shift
  done
  if [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    die "porta inválida: $port"
  fi
  [[ "$address" =~ ^[0-9]{1,3}(\.[0-9]{1,3}){3}$ ]] || die "endereço inválido: $address"
  local k known=0
  for k in "${QUORVEL_SERVER_KINDS[@]}"; do
    [ "$k" != "$kind" ] || known=1
  done
  [ "$known" -eq 1 ] || die "tipo de servidor desconhecido: '$kind' (conhecidos: ${QUORVEL_SERVER_KINDS[*]})"
  [ "$kind" != mysql ] || server_bin=/usr/sbin/mysqld
}

is_mysql() {
  [ "$kind" = mysql ]
}

server_name() {
  case "$kind" in
    mysql) echo "MySQL" ;;
    *) echo "MariaDB ${kind#mariadb-}" ;;
  esac
}

# The kind's system, made first when missing (that needs the network).
find_system() {
  if [ "$kind" = mariadb-10.11 ]; then
    command -v /usr/sbin/mariadbd >/dev/null || die "/usr/sbin/mariadbd não encontrado; rode scripts/install-deps.sh"
    command -v mariadb-install-db >/dev/null || die "mariadb-install-db não encontrado; rode scripts/install-deps.sh"
    return
  fi
  [ "$(id -u)" -eq 0 ] || die "o servidor $kind roda com chroot e pede root"
  system=$(bash "$ROOT/scripts/server-system.sh" "$kind") || die "sem o sistema do servidor $kind (scripts/server-system.sh $kind)"
  [ -x "$system$server_bin" ] || die "$system não tem $server_bin; apague a pasta para montá-lo de novo"
}

# The mount namespace that a command of the kind's system runs in: proc and DIR mounted inside
# the system, gone when its last process ends. Ends with exec, so the command keeps the pid.
# shellcheck disable=SC2016 # expanded by that bash, from its arguments
SYSTEM_MOUNTS='set -e; mount -t proc proc "$0/proc"; mount --bind "$1" "$0'"$SYSTEM_DIR"'"; shift; exec chroot "$0" "$@"'

#   in_system COMMAND...
in_system() {
  unshare -m --propagation private -- bash -c "$SYSTEM_MOUNTS" "$system" "$dir" "$@"
}

check_place() {
  find_system
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  # The kernel limits socket paths to 108 bytes.
  [ "${#dir}" -lt 88 ] || die "caminho longo demais para o socket: $dir/mysqld.sock (use um diretório mais curto)"
  if [ -f "$dir/mysqld.pid" ] && process_alive "$(cat "$dir/mysqld.pid")"; then
    die "já há um servidor rodando em $dir (pid $(cat "$dir/mysqld.pid")); pare-o com: $0 stop $dir"
  fi
  [ ! -e "$dir/data" ] || die "$dir/data já existe; use um diretório novo"
  if port_in_use "$port" "$address"; then
    die "$(port_message "$port" "$address")"
  fi
  os_user=$(id -un)
  # mariadbd refuses to run as root unless told so.
  [ "$(id -u)" -ne 0 ] || user_opt=(--user="$os_user")
  inner=$dir
  [ -z "$system" ] || inner=$SYSTEM_DIR
}

# The same InnoDB sizes at install and at start, so the log is never resized.
INNODB_OPTIONS=(
  --innodb-buffer-pool-size=256M
  --innodb-log-file-size=128M
  --innodb-log-buffer-size=16M
  --innodb-flush-log-at-trx-commit=2
  --innodb-doublewrite=0
)
# MySQL sizes its redo log as a whole.
MYSQL_INNODB_OPTIONS=(
  --innodb-buffer-pool-size=256M
  --innodb-redo-log-capacity=128M
  --innodb-log-buffer-size=16M
  --innodb-flush-log-at-trx-commit=2
  --innodb-doublewrite=OFF
)

innodb_options() {
  if is_mysql; then
    printf '%s\n' "${MYSQL_INNODB_OPTIONS[@]}"
  else
    printf '%s\n' "${INNODB_OPTIONS[@]}"
  fi
}

install_datadir() {
  mkdir -p "$dir/tmp"
  local innodb status=0
  mapfile -t innodb < <(innodb_options)
  # A temporary folder of its own: installs running side by side in one /tmp remove each
  # other's temporary tables and fail ("Unknown table 'mysql.tmp_user_sys'").
  if is_mysql; then
    # root@localhost without a password until create_accounts gives it one.
    in_system "$server_bin" --no-defaults --initialize-insecure "${user_opt[@]}" --datadir="$inner/data" \
      --tmpdir="$inner/tmp" "${innodb[@]}" >"$dir/install.log" 2>&1 || status=$?
  elif [ -n "$system" ]; then
    in_system mariadb-install-db --no-defaults "${user_opt[@]}" --datadir="$inner/data" --tmpdir="$inner/tmp" \
      --auth-root-authentication-method=socket --auth-root-socket-user="$os_user" \
      --skip-test-db --skip-name-resolve "${innodb[@]}" >"$dir/install.log" 2>&1 || status=$?
  else
    # Socket authentication for the OS user only: no account is ever without a password.
    mariadb-install-db --no-defaults "${user_opt[@]}" --datadir="$dir/data" --tmpdir="$dir/tmp" \
      --auth-root-authentication-method=socket --auth-root-socket-user="$os_user" \
      --skip-test-db --skip-name-resolve "${innodb[@]}" >"$dir/install.log" 2>&1 || status=$?
  fi
  if [ "$status" -ne 0 ]; then
    tail -n 30 "$dir/install.log" >&2
    die "a criação do diretório de dados do $(server_name) falhou (veja $dir/install.log)"
  fi
}

# An option naming a file outside DIR names a copy in DIR/arquivos/ instead, which the system sees.
system_option() {
  local option=$1 name value
  if [ -z "$system" ] || [[ "$option" != --*=/* ]]; then
    printf '%s\n' "$option"
    return
  fi
  name=${option%%=*}
  value=${option#*=}
  if [[ "$value" == "$dir"/* ]]; then
    printf '%s=%s\n' "$name" "$SYSTEM_DIR/${value#"$dir"/}"
  elif [ -f "$value" ]; then
    mkdir -p "$dir/arquivos"
    local copy
    copy=$(mktemp "$dir/arquivos/XXXXXX-$(basename "$value")")
    cp "$value" "$copy" || die "não foi possível copiar $value para $dir/arquivos"
    printf '%s=%s\n' "$name" "$SYSTEM_DIR/arquivos/$(basename "$copy")"
  else
    printf '%s\n' "$option"
  fi
}

server_options() {
  local innodb option
  mapfile -t innodb < <(innodb_options)
  options=(
    --no-defaults "${user_opt[@]}" --datadir="$inner/data" --socket="$inner/mysqld.sock"
    --pid-file="$inner/mysqld.pid" --log-error="$inner/error.log" --tmpdir="$inner/tmp"
    --bind-address="$address" --port="$port" --skip-name-resolve
  )
  if is_mysql; then
    # MySQL's own sql_mode stays, as a store's MySQL has it. Without secure-file-priv it looks
    # for /var/lib/mysql-files and stops; the X protocol would take a second port.
    options+=(--secure-file-priv= --mysqlx=OFF)
  else
    # Never ANSI_QUOTES: the program writes its string literals in double quotes.
    local sql_mode=STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION
    options+=(--sql-mode="$sql_mode")
  fi
  options+=(
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci
    --lock-wait-timeout=5 --innodb-lock-wait-timeout=5 --max-connections=500 --skip-log-bin
    "${innodb[@]}"
  )
  [ "$general_log" -eq 0 ] || options+=(--general-log=1 --log-output=TABLE)
  # The ed25519 accounts of the tests; scripts/install-deps.sh takes the plugin out of Debian's
  # package for the machine's server, scripts/server-system.sh into each MariaDB system.
  if [ -z "$system" ]; then
    local plugins
    plugins=$(quorvel_server_plugin_dir)
    [ ! -f "$plugins/auth_ed25519.so" ] || options+=(--plugin-dir="$plugins" --plugin-load-add=auth_ed25519)
  elif ! is_mysql && [ -f "$system/usr/lib/mysql/plugin/auth_ed25519.so" ]; then
    options+=(--plugin-load-add=auth_ed25519)
  fi
  for option in "${extra[@]}"; do
    options+=("$(system_option "$option")")
  done
}

server_answers() {
  mariadb-admin --no-defaults --socket="$dir/mysqld.sock" --user="$os_user" --connect-timeout=2 ping >/dev/null 2>&1
}

# Fails at once when the server has died, with the reason.
server_up() {
  server_answers && return 0
  if ! process_alive "$pid"; then
    show_log_tail "$dir/error.log"
    ! grep -q 'Address already in use' "$dir/error.log" 2>/dev/null || die "$(port_message "$port" "$address")"
    die "o servidor $(server_name) não subiu (veja $dir/error.log)"
  fi
  return 1
}

# DIR/launch.sh starts the server as this start does, for resume. A session of its own: a Ctrl-C
# in the caller's terminal reaches the caller's trap, not the server. Every step execs the next,
# so the server keeps the launch's pid.
write_launch() {
  local command=() word
  if [ -n "$system" ]; then
    command=(unshare -m --propagation private -- bash -c "$SYSTEM_MOUNTS" "$system" "$dir")
  fi
  command+=("$server_bin" "${options[@]}")
  {
    echo "# Written by scripts/test-server.sh start; run by its resume, with any extra server options."
    # What resume needs to know besides.
    printf 'port=%s address=%s kind=%s system=%s\n' "$port" "$address" "$(shell_quote "$kind")" "$(shell_quote "$system")"
    printf 'exec setsid'
    for word in "${command[@]}"; do
      printf ' %s' "$(shell_quote "$word")"
    done
    printf ' "$@" </dev/null >>%s 2>&1\n' "$(shell_quote "$dir/error.log")"
  } >"$dir/launch.sh"
}

# Runs DIR/launch.sh with OPTIONS after its own, and waits until the server answers.
#   run_launch [OPTIONS...]
run_launch() {
  bash "$dir/launch.sh" "$@" &
  pid=$!
  echo "$pid" >"$dir/launch.pid"
  if ! wait_for 300 server_up; then
    show_log_tail "$dir/error.log"
    kill -9 "$pid" 2>/dev/null || true
    die "o servidor $(server_name) não respondeu em 30 s (veja $dir/error.log)"
  fi
}

launch_server() {
  server_options
  write_launch
  run_launch
}

create_accounts() {
  password=$(random_password)
  root_password=$(random_password)
  local host grants="" drop_socket_user=""
  for host in 127.0.0.1 localhost %; do
    if is_mysql; then
      # MySQL has no CREATE OR REPLACE, and since 9.0 no mysql_native_password.
      grants+="DROP USER IF EXISTS 'quorvel'@'$host';"$'\n'
      grants+="CREATE USER 'quorvel'@'$host' IDENTIFIED WITH caching_sha2_password BY '$password';"$'\n'
    else
      grants+="CREATE OR REPLACE USER 'quorvel'@'$host' IDENTIFIED BY '$password';"$'\n'
    fi
    grants+="GRANT ALL PRIVILEGES ON *.* TO 'quorvel'@'$host' WITH GRANT OPTION;"$'\n'
  done
  if [ "$os_user" != root ] && [ "$os_user" != quorvel ]; then
    # The OS user's socket account was only needed for this set-up.
    drop_socket_user="DROP USER IF EXISTS '$os_user'@'localhost';"
  fi
  if ! mariadb --no-defaults --socket="$dir/mysqld.sock" --user="$os_user" --batch >/dev/null <<SQL; then
$grants
ALTER USER 'root'@'localhost' IDENTIFIED BY '$root_password';
$drop_socket_user
FLUSH PRIVILEGES;
SQL
    show_log_tail "$dir/error.log"
    kill "$pid" 2>/dev/null || true
    die "não foi possível criar os usuários do servidor de teste"
  fi
}

write_credentials() {
  local sock=$dir/mysqld.sock
  {
    echo "export QUORVEL_TEST_HOST=$(shell_quote "$address")"
    echo "export QUORVEL_TEST_PORT=$(shell_quote "$port")"
    echo "export QUORVEL_TEST_USER=$(shell_quote quorvel)"
    echo "export QUORVEL_TEST_PASSWORD=$(shell_quote "$password")"
    echo "export QUORVEL_TEST_SOCKET=$(shell_quote "$sock")"
    echo "export QUORVEL_SERVER_KIND=$(shell_quote "$kind")"
  } >"$dir/credentials.env"
  printf '[client]\nuser=quorvel\npassword=%s\nsocket=%s\n' "$password" "$sock" >"$dir/client.cnf"
  echo "export QUORVEL_TEST_ROOT_PASSWORD=$(shell_quote "$root_password")" >"$dir/root.env"
  chmod 600 "$dir/credentials.env" "$dir/client.cnf" "$dir/root.env"
}

# The client refuses option files that others can write; umask 077 already prevents that.
check_tcp_login() {
  if ! mariadb --defaults-file="$dir/client.cnf" --protocol=TCP --host="$address" --port="$port" \
      --batch --skip-column-names -e 'select 1' >/dev/null 2>&1; then
    show_log_tail "$dir/error.log"
    die "o servidor subiu, mas não aceita o usuário quorvel por TCP em $address:$port"
  fi
}

# The server's own name and version, as it reports them.
server_version() {
  mariadb --defaults-file="$dir/client.cnf" --batch --skip-column-names -e 'select version()' 2>/dev/null || true
}

cmd_start() {
  parse_start "$@"
  check_place
  umask 077
  install_datadir
  launch_server
  create_accounts
  write_credentials
  check_tcp_login
  echo "test-server: $(server_name) ($(server_version)) pronto em $address:$port (pid $pid, diretório $dir)"
}

cmd_resume() {
  [ $# -ge 1 ] || usage
  dir=$1
  shift
  if [ $# -gt 0 ]; then
    [ "$1" = -- ] || usage
    shift
    extra=("$@")
  fi
  [ -f "$dir/launch.sh" ] || die "$dir/launch.sh não existe: o servidor não foi iniciado por $0 start"
  dir=$(cd "$dir" && pwd)
  local recorded
  recorded=$(grep -m1 '^port=' "$dir/launch.sh" || true)
  port="" address=127.0.0.1 kind=""
  eval "$recorded"
  if [ -z "$port" ] || [ -z "$kind" ]; then
    die "$dir/launch.sh não diz a porta e o tipo do servidor"
  fi
  local old=""
  [ ! -f "$dir/mysqld.pid" ] || old=$(cat "$dir/mysqld.pid" 2>/dev/null || true)
  if [ -n "$old" ] && process_alive "$old" && is_mariadbd "$old"; then
    die "já há um servidor rodando em $dir (pid $old); pare-o com: $0 stop $dir"
  fi
  # MySQL refuses the socket while the pid in its lock file exists, a killed server's zombie too.
  local holder=""
  [ ! -f "$dir/mysqld.sock.lock" ] || holder=$(tr -dc 0-9 <"$dir/mysqld.sock.lock" 2>/dev/null || true)
  if [ -n "$holder" ] && ! process_alive "$holder"; then
    rm -f "$dir/mysqld.sock.lock"
  fi
  os_user=$(id -un)
  umask 077
  local option more=()
  for option in "${extra[@]}"; do
    more+=("$(system_option "$option")")
  done
  run_launch "${more[@]}"
  echo "test-server: $(server_name) de novo em $address:$port (pid $pid, diretório $dir)"
}

# The server whose command line names this data directory, if the pid file is missing.
find_server_pid() {
  local datadir=$1 f pid
  for f in /proc/[0-9]*/cmdline; do
    pid=${f#/proc/}
    pid=${pid%/cmdline}
    if tr '\0' '\n' <"$f" 2>/dev/null | grep -Fxq -- "--datadir=$datadir"; then
      echo "$pid"
      return 0
    fi
  done
  return 0
}

process_gone() {
  ! process_alive "$1"
}

# A launch still on its way to the server (unshare, chroot), or the server itself.
launched_or_gone() {
  is_mariadbd "$1" || ! process_alive "$1"
}

# MySQL 8 and later have no shutdown command in the protocol, only the statement.
shutdown_server() {
  local pid=$1 sock=$2 dir=$3
  [ -f "$dir/client.cnf" ] || return 1
  if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = mysqld ]; then
    timeout 35 mariadb --defaults-file="$dir/client.cnf" --socket="$sock" --connect-timeout=5 \
      -e SHUTDOWN >/dev/null 2>&1
  else
    timeout 35 mariadb-admin --defaults-file="$dir/client.cnf" --socket="$sock" --connect-timeout=5 \
      shutdown >/dev/null 2>&1
  fi
}

cmd_stop() {
  [ $# -eq 1 ] || usage
  local dir=$1
  [ -d "$dir" ] || return 0
  dir=$(cd "$dir" && pwd)
  local pidfile=$dir/mysqld.pid sock=$dir/mysqld.sock pid=""
  [ -f "$pidfile" ] && pid=$(cat "$pidfile" 2>/dev/null || true)
  # The pid file is not written yet when start was interrupted early: the launch's pid is the
  # server's, and a server in a system of its own names no folder of the host.
  if [ -z "$pid" ] || ! process_alive "$pid"; then
    [ ! -f "$dir/launch.pid" ] || pid=$(cat "$dir/launch.pid" 2>/dev/null || true)
    if [ -n "$pid" ] && process_alive "$pid"; then
      wait_for 100 launched_or_gone "$pid" || true
    else
      pid=$(find_server_pid "$dir/data")
    fi
  fi
  if [ -z "$pid" ] || ! process_alive "$pid" || ! is_mariadbd "$pid"; then
    rm -f "$pidfile"
    return 0
  fi

  if ! shutdown_server "$pid" "$sock" "$dir"; then
    kill -TERM "$pid" 2>/dev/null || true
  fi
  if ! wait_for 300 process_gone "$pid"; then
    warn "o servidor (pid $pid) não parou em 30 s; forçando com kill -9"
    kill -KILL "$pid" 2>/dev/null || true
    wait_for 50 process_gone "$pid" || warn "o processo $pid continua vivo"
  fi
  rm -f "$pidfile"
}

[ $# -ge 1 ] || usage
action=$1
shift
case "$action" in
  start) cmd_start "$@" ;;
  stop) cmd_stop "$@" ;;
  resume) cmd_resume "$@" ;;
  check-port)
    [ $# -eq 1 ] || usage
    if port_in_use "$1"; then die "$(port_message "$1")"; fi ;;
  *) usage ;;
esac
