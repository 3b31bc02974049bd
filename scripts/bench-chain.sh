#!/usr/bin/env bash
# The chain benchmark: a whole chain of store databases put right by one `quorvel-cli --lojas`,
# each server behind a slow link of its own (scripts/lib/slow-link.sh). Prints one figure a line
# ("mode=rapido paralelo=32 stores=200 wall_s=61.20 peak_rss_kb=14520 failures=0 rows=ok").
#
#   bash scripts/bench-chain.sh [--stores N] [--servers N] [--round-trip MS] [--scale S]
#                               [--mode max|rapido]... [--parallel N]... [--build-dir DIR]
#   bash scripts/bench-chain.sh --smoke [--build-dir DIR]
#
# Without options: 200 stores on 4 servers, each server behind a link with a 50 ms round trip,
# at scale 0.0005; the chain in the max() mode and with --rapido, each at --paralelo 1, 8 and 32.
# Store K is loja_K (three digits at least): database loja_K on server (K - 1) mod SERVERS + 1, a
# store's own layout (gen-database.sh --loja) for branch B = (K - 1) mod 999 + 1, CodFisica B, so
# that the stores begun together in name order sit behind different links. Branch codes have
# three digits: past 999 stores they come round again, as on a chain's servers, each store its
# own database; each round's databases have one branch more (5 in the first), so that no two
# stores hold the same counters.
#
# Before each chain run, and before each mode's reference, both sequencer tables of every store
# are put back from the copy taken after generation, through the servers' sockets (the links
# would make that minutes). The reference is one `quorvel-cli --ini` run per store and mode from
# those rows, in the server's own network namespace, where its address is local and no link
# delays it. Each chain's final sequencer rows are compared with its mode's reference, store by
# store ("rows=ok", else the stores that differ); both modes' references must agree too.
#
# The full run installs what is missing and builds; as root it runs in a private network
# namespace like scripts/test.sh (its links and servers are seen nowhere else). --smoke is the
# test command's check that the benchmark still runs: 8 stores on 2 servers behind 20 ms links,
# both modes at --paralelo 8, no install or build. Exits 1 when a store failed or its rows differ.
set -euo pipefail

# shellcheck source=lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
# shellcheck source=lib/slow-link.sh
. "$ROOT/scripts/lib/slow-link.sh"
SELF=$ROOT/scripts/bench-chain.sh
ARGS=("$@")
INICIO_DB=quorvel_bench_inicio

build_dir=$ROOT/build
smoke=0
inside=0
stores=""
servers=""
round_trip=""
scale=0.0005
modes=()
parallels=()

usage() {
  echo "uso: $0 [--stores N] [--servers N] [--round-trip MS] [--scale S] [--mode max|rapido]... [--parallel N]... [--build-dir PASTA]" >&2
  echo "     $0 --smoke [--build-dir PASTA]" >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) smoke=1; shift ;;
    --inside) inside=1; shift ;;
    --build-dir|--stores|--servers|--round-trip|--scale|--mode|--parallel)
      [ $# -ge 2 ] || usage
      case "$1" in
        --build-dir) build_dir=$2 ;;
        --stores) stores=$2 ;;
        --servers) servers=$2 ;;
        --round-trip) round_trip=$2 ;;
        --scale) scale=$2 ;;
        --mode) modes+=("$2") ;;
        --parallel) parallels+=("$2") ;;
      esac
      shift 2 ;;
    *) usage ;;
  esac
done
# What is not given: the smoke's, or the full run's.
if [ "$smoke" -eq 1 ]; then
  : "${stores:=8}" "${servers:=2}" "${round_trip:=4}"
  [ ${#parallels[@]} -gt 0 ] || parallels=(8)
fi
: "${stores:=200}" "${servers:=4}" "${round_trip:=50}"
[ ${#modes[@]} -gt 0 ] || modes=(max rapido)
[ ${#parallels[@]} -gt 0 ] || parallels=(1 8 32)
[[ "$stores" =~ ^[1-9][0-9]{0,3}$ ]] || die "--stores deve estar entre 1 e 9999"
if ! [[ "$servers" =~ ^[1-9][0-9]*$ ]] || [ "$servers" -gt "$stores" ] || [ "$servers" -gt 254 ]; then
  die "--servers deve estar entre 1 e o número de lojas (no máximo 254)"
fi
slow_link_check_round_trip "$round_trip"
[[ "$scale" =~ ^([0-9]+([.][0-9]*)?|[.][0-9]+)$ ]] || die "escala inválida: $scale"
for m in "${modes[@]}"; do
  [ "$m" = max ] || [ "$m" = rapido ] || die "modo desconhecido: $m (max ou rapido)"
done
for p in "${parallels[@]}"; do
  if ! [[ "$p" =~ ^[1-9][0-9]*$ ]] || [ "$p" -gt 256 ]; then die "--parallel deve estar entre 1 e 256"; fi
done

# A server's table caches hold all its stores' tables (about 90 a store, its copies included)
# and the system's: with the defaults a server of hundreds of stores opens its tables again and
# again. An open table may take two files, and the machine's limit on them bounds the cache.
per_server=$(((stores + servers - 1) / servers))
server_tables=$((per_server * 100 + 400))
server_files=$(ulimit -Hn)
[ "$server_files" != unlimited ] || server_files=$((2 * server_tables + 1000))
server_open=$(((server_files - 1000) / 2))
[ "$server_open" -le "$server_tables" ] || server_open=$server_tables
SERVER_OPTIONS=(--open-files-limit="$server_files" --table-open-cache="$server_open"
  --table-definition-cache="$server_tables")

CLI=$build_dir/cli/quorvel-cli
SENHA=$build_dir/app/senha/quorvel-senha

# --- figures -------------------------------------------------------------------------------

figures=0
figure() {
  echo "$*"
  figures=$((figures + 1))
}

elapsed() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'
}

# --- the stores and their servers ----------------------------------------------------------

store_name() {
  printf 'loja_%03d' "$1"
}

# Store K's branch, and how many branches its database has.
store_branch() {
  echo $((($1 - 1) % 999 + 1))
}

store_branches() {
  echo $((5 + ($1 - 1) / 999))
}

# The numbers of server K's stores.
stores_of() {
  seq "$1" "$servers" "$stores"
}

link_dir() {
  echo "$slow_links_dir/$1"
}

# The mariadb client on server K's socket: no link in between.
server_client() {
  local k=$1
  shift
  (
    # shellcheck disable=SC1091
    . "$(link_dir "$k")/server/credentials.env"
    MYSQL_PWD=$QUORVEL_TEST_PASSWORD mariadb --no-defaults --protocol=SOCKET --socket="$QUORVEL_TEST_SOCKET" \
      --user="$QUORVEL_TEST_USER" --default-character-set=utf8mb4 --batch --skip-column-names "$@"
  )
}

# COMMAND K for every server K at once; fails when one of them failed.
on_every_server() {
  local k pids=() failed=0
  for ((k = 1; k <= servers; k++)); do
    "$@" "$k" &
    pids+=($!)
  done
  for k in "${pids[@]}"; do
    wait "$k" || failed=1
  done
  [ "$failed" -eq 0 ] || die "$1 falhou num dos servidores"
}

generate_store() {
  local k=$1 i=$2
  FILIAL_DEMO=$(store_branch "$i") bash "$ROOT/scripts/gen-database.sh" --credentials "$(link_dir "$k")/server/credentials.env" \
    --replace --jobs 2 --loja --filiais "$(store_branches "$i")" "$(store_name "$i")" "$scale" >/dev/null ||
    die "gen-database falhou para $(store_name "$i")"
}

# GEN_AT_ONCE stores of server K at a time.
GEN_AT_ONCE=4
generate_server() {
  local k=$1 i running=0 failed=0
  for i in $(stores_of "$k"); do
    if [ "$running" -ge "$GEN_AT_ONCE" ]; then
      wait -n || failed=1
      running=$((running - 1))
    fi
    generate_store "$k" "$i" &
    running=$((running + 1))
  done
  for ((; running > 0; running--)); do
    wait -n || failed=1
  done
  [ "$failed" -eq 0 ]
}

# Each store's settings file, its password scrambled as the program reads it.
write_inis_server() {
  local k=$1 i scrambled address
  # shellcheck disable=SC1091
  . "$(link_dir "$k")/server/credentials.env"
  address=$(slow_link_address "$(cat "$(link_dir "$k")/link")" 1)
  scrambled=$(scrambled_password "$QUORVEL_TEST_PASSWORD" "$SENHA") || exit 1
  for i in $(stores_of "$k"); do
    write_store_ini "$work/lojas/$(store_name "$i").ini" "$address" "$(store_name "$i")" "$QUORVEL_TEST_USER" \
      "$scrambled" "$(store_branch "$i")"
  done
}

SEQUENCERS=(sequenciador sequenciador64)

# "DB TABLE" for each sequencer table of server K's stores.
sequencer_tables_of() {
  local i t
  for i in $(stores_of "$1"); do
    for t in "${SEQUENCERS[@]}"; do
      echo "$(store_name "$i") $t"
    done
  done
}

save_server() {
  local k=$1 db t
  {
    echo "drop database if exists $INICIO_DB; create database $INICIO_DB;"
    while read -r db t; do
      echo "create table $INICIO_DB.${db}_$t select * from $db.$t;"
    done < <(sequencer_tables_of "$k")
  } | server_client "$k"
}

reset_server() {
  local k=$1 db t
  while read -r db t; do
    echo "delete from $db.$t; insert into $db.$t select * from $INICIO_DB.${db}_$t;"
  done < <(sequencer_tables_of "$k") | server_client "$k"
}

# Every store's sequencer rows, one a line: store, table, nome_arquivo, sequencia. On standard
# input: a server of hundreds of stores makes a statement longer than an argument may be.
dump_server() {
  local db t
  while read -r db t; do
    echo "select '$db', '$t', nome_arquivo, sequencia from $db.$t;"
  done < <(sequencer_tables_of "$1") | server_client "$1"
}

# All stores' rows into FILE, sorted.
dump_all() {
  local file=$1 k
  for ((k = 1; k <= servers; k++)); do
    dump_server "$k" >"$file.$k" || die "não foi possível ler os sequenciadores do servidor $k"
  done
  for ((k = 1; k <= servers; k++)); do cat "$file.$k"; done | LC_ALL=C sort >"$file"
  for ((k = 1; k <= servers; k++)); do rm -f "$file.$k"; done
}

# "ok", or the stores whose rows differ between two dumps, separated by commas.
compare_rows() {
  local differ
  differ=$(LC_ALL=C comm -3 "$1" "$2" | sed 's/^\t//' | cut -f1 | LC_ALL=C sort -u | paste -sd, -)
  echo "${differ:-ok}"
}

# Rows that differ between two dumps, counted once per row of the first.
changed_rows() {
  LC_ALL=C comm -23 "$1" "$2" | wc -l
}

mode_flags() {
  [ "$1" = max ] || echo --rapido
}

# One `quorvel-cli --ini` run per store of server K, in that server's namespace.
reference_server() {
  local mode=$1 k=$2 i name
  for i in $(stores_of "$k"); do
    name=$(store_name "$i")
    # shellcheck disable=SC2046 # no flag, or one
    slow_link_in_server "$(link_dir "$k")" "$work/cli/quorvel-cli" --ini "$work/lojas/$name.ini" $(mode_flags "$mode") \
      >"$work/referencia/$mode-$name.log" 2>&1 ||
      die "a execução de uma loja falhou para $name ($mode): $(tail -n 3 "$work/referencia/$mode-$name.log")"
  done
}

# "idle_ms=50.9 load_ms=51.3" over server K's link.
round_trip_of() (
  # shellcheck disable=SC1091
  . "$(link_dir "$1")/server/credentials.env"
  slow_link_round_trip
)

reset_all() {
  on_every_server reset_server
}

# --- the chain -------------------------------------------------------------------------------

bad=0
chain() {
  local mode=$1 p=$2 status=0 wall rss completed failures rows
  say "Cadeia: modo $mode, --paralelo $p, $stores lojas"
  reset_all
  # shellcheck disable=SC2046 # no flag, or one
  /usr/bin/time -f '%e %M' -o "$work/time" "$work/cli/quorvel-cli" --lojas "$work/lojas" --paralelo "$p" --json \
    $(mode_flags "$mode") >"$work/cadeia.json" 2>"$work/cadeia.err" || status=$?
  # GNU time puts a line about a failed status before its own.
  read -r wall rss < <(tail -n 1 "$work/time")
  completed=$(grep -c '"desfecho": "concluida"' "$work/cadeia.json" || true)
  failures=$((stores - completed))
  if [ "$failures" -ne 0 ] || [ "$status" -ne 0 ]; then
    warn "modo $mode, --paralelo $p: $failures lojas não concluíram (status $status)"
    grep -v '^Lojas: ' "$work/cadeia.err" | tail -n 20 >&2 || true
    bad=1
  fi
  dump_all "$work/fim"
  rows=$(compare_rows "$work/referencia-$mode" "$work/fim")
  if [ "$rows" != ok ]; then
    warn "modo $mode, --paralelo $p: sequenciadores diferentes da execução de uma loja em $rows"
    bad=1
  fi
  figure "mode=$mode paralelo=$p stores=$stores wall_s=$wall peak_rss_kb=$rss failures=$failures rows=$rows"
}

cleanup_work() {
  local pid
  for pid in $(jobs -p); do kill "$pid" 2>/dev/null || true; done
  [ -z "${work:-}" ] || rm -rf "$work"
}

# Inside with_slow_links: a subshell of its own, so that its clean-up trap leaves the links' one.
run_all() (
  trap cleanup_work EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM HUP
  local started=$EPOCHREALTIME step k mode p expected
  work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-bench-chain.XXXXXX")
  mkdir -p "$work/lojas" "$work/referencia"
  # Its records go beside the program: a copy of its own, gone with the work folder.
  copy_program "$build_dir" "$work/cli" cli/quorvel-cli

  figure "chain stores=$stores servers=$servers round_trip_ms=$round_trip scale=$scale"
  for ((k = 1; k <= servers; k++)); do
    figure "link server=$k $(round_trip_of "$k")"
  done

  say "Gerando $stores bancos de loja em $servers servidores"
  step=$EPOCHREALTIME
  on_every_server generate_server
  on_every_server write_inis_server
  on_every_server save_server
  dump_all "$work/inicio"
  local gen_s
  gen_s=$(elapsed "$step" "$EPOCHREALTIME")
  step=$EPOCHREALTIME
  reset_all
  figure "setup gen_s=$gen_s reset_s=$(elapsed "$step" "$EPOCHREALTIME") sequencer_rows=$(wc -l <"$work/inicio")"

  for mode in "${modes[@]}"; do
    say "Referência: uma execução de quorvel-cli --ini por loja, modo $mode, sem o enlace"
    step=$EPOCHREALTIME
    reset_all
    on_every_server reference_server "$mode"
    dump_all "$work/referencia-$mode"
    figure "reference mode=$mode stores=$stores wall_s=$(elapsed "$step" "$EPOCHREALTIME") changed_rows=$(changed_rows "$work/referencia-$mode" "$work/inicio")"
  done
  if [ ${#modes[@]} -eq 2 ]; then
    local same
    same=$(compare_rows "$work/referencia-max" "$work/referencia-rapido")
    [ "$same" = ok ] || { warn "as referências dos dois modos diferem em $same"; bad=1; }
    figure "reference modes_agree=$same"
  fi

  for mode in "${modes[@]}"; do
    for p in "${parallels[@]}"; do
      chain "$mode" "$p"
    done
  done
  figure "bench total_s=$(elapsed "$started" "$EPOCHREALTIME")"

  # The header, the links, the setup, the references, the chains and the total.
  expected=$((1 + servers + 1 + ${#modes[@]} + (${#modes[@]} == 2 ? 1 : 0) + ${#modes[@]} * ${#parallels[@]} + 1))
  [ "$figures" -eq "$expected" ] || die "saíram $figures figuras, esperadas $expected"
  [ "$bad" -eq 0 ] || die "houve lojas com falha ou com sequenciadores diferentes (acima)"
)

main() {
  if [ "$inside" -eq 0 ] && [ "$smoke" -eq 0 ]; then
    say "Verificando dependências"
    bash "$ROOT/scripts/install-deps.sh" >&2
    say "Compilando em $build_dir"
    bash "$ROOT/scripts/build.sh" "$build_dir" >&2
  fi
  local b
  for b in "$CLI" "$SENHA"; do
    [ -x "$b" ] || die "$b não existe; compile antes (scripts/build.sh)"
  done
  command -v /usr/bin/time >/dev/null || die "/usr/bin/time não encontrado; rode scripts/install-deps.sh"
  [ "$(id -u)" -eq 0 ] || die "rode como root: os enlaces lentos pedem namespaces de rede e interfaces próprias"
  if [ "$inside" -eq 0 ] && [ -z "${QUORVEL_NETNS:-}" ]; then
    unshare -n true 2>/dev/null || die "não foi possível criar um namespace de rede privado (unshare -n)"
    QUORVEL_NETNS=1 exec unshare -n -- bash "$SELF" --inside "${ARGS[@]}"
  fi
  # --inside is this script's own, run through unshare: never on the machine's network.
  [ "$inside" -eq 0 ] || [ -n "${QUORVEL_NETNS:-}" ] || die "--inside é de uso interno (o namespace de rede privado)"
  ip link set lo up || die "não foi possível ativar a interface lo no namespace de rede"
  with_slow_links "$servers" "$round_trip" -- "${SERVER_OPTIONS[@]}" -- run_all
}

main
