#!/usr/bin/env bash
# Starts and stops a throwaway MariaDB server that lives entirely in one directory.
#
#   scripts/test-server.sh start DIR [PORT] [--general-log] [-- EXTRA_MARIADBD_OPTIONS...]
#   scripts/test-server.sh stop DIR
#   scripts/test-server.sh check-port PORT   (fails with a message when PORT is taken on 127.0.0.1)
#
# start leaves in DIR:
#   data/             the data directory
#   mysqld.sock       the socket, mysqld.pid, error.log
#   credentials.env   export lines QUORVEL_TEST_HOST, _PORT, _USER, _PASSWORD, _SOCKET (mode 600)
#   client.cnf        a [client] file for: mariadb --defaults-file=DIR/client.cnf (mode 600)
#   root.env          QUORVEL_TEST_ROOT_PASSWORD, the superuser's password (mode 600)
# The server listens on 127.0.0.1 only. User quorvel (hosts 127.0.0.1, localhost, %) has every
# privilege; root gets a random password too.
set -euo pipefail
# shellcheck source=lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

usage() {
  echo "uso: $0 start PASTA [PORTA] [--general-log] [-- OPÇÕES_DO_MARIADBD...]" >&2
  echo "     $0 stop PASTA" >&2
  echo "     $0 check-port PORTA" >&2
  exit 2
}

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

port_in_use() {
  local port=$1
  if command -v ss >/dev/null 2>&1; then
    ss -Hltn "sport = :$port" 2>/dev/null |
      awk '{print $4}' |
      grep -Eq "^(127\.0\.0\.1|0\.0\.0\.0|\*|\[::\]|\[::ffff:127\.0\.0\.1\]):$port\$"
  else
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null
  fi
}

port_message() {
  local port=$1
  echo "a porta $port de 127.0.0.1 já está em uso por outro servidor; pare-o ou escolha outra porta" \
       "(o servidor de teste só escuta em 127.0.0.1)."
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
dir="" port=3306 general_log=0 extra=() os_user="" user_opt=() options=() pid="" password="" root_password=""

parse_start() {
  [ $# -ge 1 ] || usage
  dir=$1
  shift
  while [ $# -gt 0 ]; do
    case "$1" in
      --general-log) general_log=1 ;;
      --) shift; extra=("$@"); break ;;
      ''|*[!0-9]*) usage ;;
      *) port=$1 ;;
    esac
    shift
  done
  if [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    die "porta inválida: $port"
  fi
}

check_place() {
  command -v /usr/sbin/mariadbd >/dev/null || die "/usr/sbin/mariadbd não encontrado; rode scripts/install-deps.sh"
  command -v mariadb-install-db >/dev/null || die "mariadb-install-db não encontrado; rode scripts/install-deps.sh"
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  # The kernel limits socket paths to 108 bytes.
  [ "${#dir}" -lt 88 ] || die "caminho longo demais para o socket: $dir/mysqld.sock (use um diretório mais curto)"
  if [ -f "$dir/mysqld.pid" ] && process_alive "$(cat "$dir/mysqld.pid")"; then
    die "já há um servidor rodando em $dir (pid $(cat "$dir/mysqld.pid")); pare-o com: $0 stop $dir"
  fi
  [ ! -e "$dir/data" ] || die "$dir/data já existe; use um diretório novo"
  if port_in_use "$port"; then
    die "$(port_message "$port")"
  fi
  os_user=$(id -un)
  # mariadbd refuses to run as root unless told so.
  [ "$(id -u)" -ne 0 ] || user_opt=(--user="$os_user")
}

# The same InnoDB sizes at install and at start, so the log is never resized.
INNODB_OPTIONS=(
  --innodb-buffer-pool-size=256M
  --innodb-log-file-size=128M
  --innodb-log-buffer-size=16M
  --innodb-flush-log-at-trx-commit=2
  --innodb-doublewrite=0
)

install_datadir() {
  mkdir -p "$dir/tmp"
  # Socket authentication for the OS user only: no account is ever without a password.
  if ! mariadb-install-db --no-defaults "${user_opt[@]}" --datadir="$dir/data" \
      --auth-root-authentication-method=socket --auth-root-socket-user="$os_user" \
      --skip-test-db --skip-name-resolve "${INNODB_OPTIONS[@]}" >"$dir/install.log" 2>&1; then
    tail -n 30 "$dir/install.log" >&2
    die "mariadb-install-db falhou (veja $dir/install.log)"
  fi
}

server_options() {
  # Never ANSI_QUOTES: the program writes its string literals in double quotes.
  local sql_mode=STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION
  options=(
    --no-defaults "${user_opt[@]}" --datadir="$dir/data" --socket="$dir/mysqld.sock"
    --pid-file="$dir/mysqld.pid" --log-error="$dir/error.log" --tmpdir="$dir/tmp"
    --bind-address=127.0.0.1 --port="$port" --skip-name-resolve
    --sql-mode="$sql_mode"
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci
    --lock-wait-timeout=5 --innodb-lock-wait-timeout=5 --max-connections=500 --skip-log-bin
    "${INNODB_OPTIONS[@]}"
  )
  [ "$general_log" -eq 0 ] || options+=(--general-log=1 --log-output=TABLE)
  # The ed25519 accounts of the tests; scripts/install-deps.sh takes the plugin out of Debian's package.
  local plugins
  plugins=$(quorvel_server_plugin_dir)
  [ ! -f "$plugins/auth_ed25519.so" ] || options+=(--plugin-dir="$plugins" --plugin-load-add=auth_ed25519)
  options+=("${extra[@]}")
}

server_answers() {
  mariadb-admin --no-defaults --socket="$dir/mysqld.sock" --user="$os_user" --connect-timeout=2 ping >/dev/null 2>&1
}

# Fails at once when the server has died, with the reason.
server_up() {
  server_answers && return 0
  if ! process_alive "$pid"; then
    show_log_tail "$dir/error.log"
    ! grep -q 'Address already in use' "$dir/error.log" 2>/dev/null || die "$(port_message "$port")"
    die "o servidor MariaDB não subiu (veja $dir/error.log)"
  fi
  return 1
}

launch_server() {
  server_options
  # A session of its own: a Ctrl-C in the caller's terminal reaches the caller's trap, not the server.
  setsid /usr/sbin/mariadbd "${options[@]}" </dev/null >>"$dir/error.log" 2>&1 &
  pid=$!
  if ! wait_for 300 server_up; then
    show_log_tail "$dir/error.log"
    kill -9 "$pid" 2>/dev/null || true
    die "o servidor MariaDB não respondeu em 30 s (veja $dir/error.log)"
  fi
}

create_accounts() {
  password=$(random_password)
  root_password=$(random_password)
  local host grants="" drop_socket_user=""
  for host in 127.0.0.1 localhost %; do
    grants+="CREATE OR REPLACE USER 'quorvel'@'$host' IDENTIFIED BY '$password';"$'\n'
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
    echo "export QUORVEL_TEST_HOST=$(shell_quote 127.0.0.1)"
    echo "export QUORVEL_TEST_PORT=$(shell_quote "$port")"
    echo "export QUORVEL_TEST_USER=$(shell_quote quorvel)"
    echo "export QUORVEL_TEST_PASSWORD=$(shell_quote "$password")"
    echo "export QUORVEL_TEST_SOCKET=$(shell_quote "$sock")"
  } >"$dir/credentials.env"
  printf '[client]\nuser=quorvel\npassword=%s\nsocket=%s\n' "$password" "$sock" >"$dir/client.cnf"
  echo "export QUORVEL_TEST_ROOT_PASSWORD=$(shell_quote "$root_password")" >"$dir/root.env"
  chmod 600 "$dir/credentials.env" "$dir/client.cnf" "$dir/root.env"
}

# The client refuses option files that others can write; umask 077 already prevents that.
check_tcp_login() {
  if ! mariadb --defaults-file="$dir/client.cnf" --protocol=TCP --host=127.0.0.1 --port="$port" \
      --batch --skip-column-names -e 'select 1' >/dev/null 2>&1; then
    show_log_tail "$dir/error.log"
    die "o servidor subiu, mas não aceita o usuário quorvel por TCP em 127.0.0.1:$port"
  fi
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
  echo "test-server: MariaDB pronto em 127.0.0.1:$port (pid $pid, diretório $dir)"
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

cmd_stop() {
  [ $# -eq 1 ] || usage
  local dir=$1
  [ -d "$dir" ] || return 0
  dir=$(cd "$dir" && pwd)
  local pidfile=$dir/mysqld.pid sock=$dir/mysqld.sock pid=""
  [ -f "$pidfile" ] && pid=$(cat "$pidfile" 2>/dev/null || true)
  # The pid file is not written yet when start was interrupted early.
  [ -n "$pid" ] || pid=$(find_server_pid "$dir/data")
  if [ -z "$pid" ] || ! process_alive "$pid" || ! is_mariadbd "$pid"; then
    rm -f "$pidfile"
    return 0
  fi

  if ! [ -f "$dir/client.cnf" ] ||
     ! timeout 35 mariadb-admin --defaults-file="$dir/client.cnf" --socket="$sock" --connect-timeout=5 \
       shutdown >/dev/null 2>&1; then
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
  check-port)
    [ $# -eq 1 ] || usage
    if port_in_use "$1"; then die "$(port_message "$1")"; fi ;;
  *) usage ;;
esac
