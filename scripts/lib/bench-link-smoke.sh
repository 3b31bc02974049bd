# shellcheck shell=bash disable=SC2154
# Sourced by scripts/bench.sh after bench-links.sh: the test command's check of the link. One
# server behind a 20 ms link with a few tables, its round trip, and one quorvel-cli run over it
# with its statements counted and held against the clock.
# It reads the options and the work folder that scripts/bench.sh sets (SC2154).

LINK_SMOKE_ROUND_TRIP=20
LINK_SMOKE_FIGURES=6
# The tables the smoke keeps: the branch, the sequencer and NLanc's, and for the run a plain one,
# a PAF one and one of the second list.
LINK_SMOKE_KEPT="'filial', 'sequenciador', 'sequenciador64', 'nlanc', 'movment', 'clientes', 'paf_req25_r04', 'sat_cfe'"

# A store's database with only the kept tables: enough to go through every kind of statement,
# in a few seconds.
link_smoke_database() {
  local db=$1 out
  generate "$db" loja 2>/dev/null
  out=$(client_for "" --skip-column-names -e "select group_concat(concat('\`', table_name, '\`'))
    from information_schema.tables where table_schema = '$db' and table_name not in ($LINK_SMOKE_KEPT)")
  client_for "$db" -e "drop table $out"
}

# The link delays both ways: a round trip below the link's own means one way only, one of
# half again as much a link that is not the one asked for.
link_smoke_round_trip() {
  round_trip_figures "$1"
  awk -v m="$RTT_IDLE" -v r="$LINK_SMOKE_ROUND_TRIP" 'BEGIN { exit !(m >= r * 0.95 && m < r * 1.5) }' ||
    die "ida e volta de $RTT_IDLE ms num enlace de $LINK_SMOKE_ROUND_TRIP ms"
}

# One quorvel-cli run over the link, counted.
#   link_smoke_run_counted PREFIX DB
link_smoke_run_counted() {
  local p=$1 db=$2
  copy_program "$build_dir" "$work/cli" cli/quorvel-cli
  write_bench_ini "$db" "$work/ini-$db"
  traffic_cost
  count_traffic send_run run "$db" || die "quorvel-cli falhou pelo enlace"
  figure "$p" run_s "$WALL"
  figure "$p" run_statements "$STATEMENTS"
  figure "$p" run_round_trips "$ROUND_TRIPS"
  figure "$p" run_logins "$LOGINS"
}

# The counts are there, and every round trip crossed the link: more of them than the run's time
# holds were miscounted.
link_smoke_counts_fit() {
  local least
  if [ "$STATEMENTS" -le 0 ] || [ "$ROUND_TRIPS" -le 0 ] || [ "$LOGINS" -lt 1 ]; then
    die "a execução pelo enlace não foi contada: $STATEMENTS comandos, $ROUND_TRIPS idas e voltas, $LOGINS log-ins"
  fi
  least=$(awk -v n="$ROUND_TRIPS" -v r="$LINK_SMOKE_ROUND_TRIP" 'BEGIN { printf "%.4f", n * r * 0.95 / 1000 }')
  awk -v w="$WALL" -v l="$least" 'BEGIN { exit !(w >= l) }' ||
    die "$ROUND_TRIPS idas e voltas de $LINK_SMOKE_ROUND_TRIP ms não cabem em $WALL s"
}

# Inside with_slow_links.
link_smoke_checks() {
  local db=qbench_enlace p="link=${LINK_SMOKE_ROUND_TRIP}ms db=smoke"
  # shellcheck disable=SC1091
  . "$slow_links_dir/1/server/credentials.env"
  link_smoke_database "$db"
  link_smoke_round_trip "$p"
  link_smoke_run_counted "$p" "$db"
  link_smoke_counts_fit
}

# The last thing this process does, so its traps are its own.
link_smoke_run() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-bench.XXXXXX")
  : >"$work/figures"
  trap 'rm -rf "$work"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM HUP
  with_slow_links 1 "$LINK_SMOKE_ROUND_TRIP" -- link_smoke_checks
  figures_seen "$LINK_SMOKE_FIGURES"
}
