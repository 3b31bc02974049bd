# shellcheck shell=bash disable=SC2034,SC2154
# Sourced by scripts/bench.sh: the server of QUORVEL_TEST_*, as the benchmark uses it: the
# mariadb client, the program's settings file, the generated databases, and restarts.
# It reads the options and the work folder that scripts/bench.sh sets (SC2154); what it sets
# is read by the other parts (SC2034).

# The branch every settings file names.
CODFISICA=1

# The mariadb client as a DBA would run it: TCP to the same port, the same character set.
client_for() {
  local db=$1
  shift
  MYSQL_PWD=$QUORVEL_TEST_PASSWORD mariadb --no-defaults --protocol=TCP --host="$QUORVEL_TEST_HOST" \
    --port="$QUORVEL_TEST_PORT" --user="$QUORVEL_TEST_USER" --default-character-set=utf8mb4 \
    --batch --silent "$@" ${db:+"$db"}
}

# The program's settings file for the server of QUORVEL_TEST_*; RAPIDO=1 adds the fast mode's key.
#   write_bench_ini DB FILE [RAPIDO]
write_bench_ini() {
  local db=$1 file=$2 rapido=${3:-0} scrambled
  scrambled=$(scrambled_password "$QUORVEL_TEST_PASSWORD" "$SENHA") || exit 1
  write_store_ini "$file" "$QUORVEL_TEST_HOST" "$db" "$QUORVEL_TEST_USER" "$scrambled" "$CODFISICA"
  [ "$rapido" -eq 0 ] || printf '[Quorvel]\r\nrapido=1\r\n' >>"$file"
}

layout_options() {
  case "$1" in
    rede) ;;
    loja) echo "--filiais 5 --loja" ;;
    *) die "banco desconhecido: $1" ;;
  esac
}

# DB of LAYOUT at SCALE (none: the generator's own); sets GEN_SECONDS and GEN_ROWS.
#   generate DB LAYOUT [SCALE]
generate() {
  local db=$1 layout=$2 scale=${3:-} out started
  started=$EPOCHREALTIME
  # shellcheck disable=SC2046
  out=$(bash "$ROOT/scripts/gen-database.sh" --replace $(layout_options "$layout") "$db" ${scale:+"$scale"}) ||
    die "gen-database falhou para $db"
  GEN_SECONDS=$(elapsed "$started" "$EPOCHREALTIME")
  GEN_ROWS=$(client_for "" --skip-column-names -e \
    "select sum(table_rows) from information_schema.tables where table_schema = '$db'")
  echo "$out" >&2
}

drop_db() {
  client_for "" -e "drop database if exists \`$1\`" || true
}

# Stops the server in DIR and starts it again on the same data with extra options (none: as
# test-server.sh started it), the page cache dropped in between when that is possible.
server_restart() {
  local dir=$1
  shift
  bash "$ROOT/scripts/test-server.sh" stop "$dir" >&2
  [ "$can_drop" -eq 0 ] || { sync && echo 3 >/proc/sys/vm/drop_caches; }
  # The start's own launch, which also serves a server in a system of its own; later options win.
  bash "$ROOT/scripts/test-server.sh" resume "$dir" -- "$@" >&2
  wait_for 300 server_answers || { tail -n 20 "$dir/error.log" >&2; die "o servidor não voltou em 30 s"; }
}

server_answers() {
  client_for "" -e 'select 1' >/dev/null 2>&1
}
