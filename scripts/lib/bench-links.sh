# shellcheck shell=bash disable=SC2034,SC2154
# Sourced by scripts/bench.sh after slow-link.sh: one store's database on this server and behind
# links (with_slow_links), each condition's round trip, counts and times of four ways of sending
# its run.
# It reads the options and the work folder that scripts/bench.sh sets (SC2154); what it sets
# is read by the other parts (SC2034).

LINK_ROUND_TRIPS=(20 50)
LINK_VARIANTS=(seed peer run fast)
# The figures of one condition: 2 round trips, 3 counts of each way, 4 times and 4 ratios.
LINK_CONDITION_FIGURES=$((2 + 3 * ${#LINK_VARIANTS[@]} + 4 + 4))

# The run's statements as first written, from the program's list IN: the existence test, the
# two `show fields`, the key's read, the REPLACE, the PAF destination's two queries and the
# listing at the end, in the program's order and text; not the update lock and the guard's
# reads and transactions around them.
#   seed_statements IN OUT
seed_statements() {
  awk 'BEGIN { RS = ";\n"; ORS = ";\n" }
    /^(show tables like "|show fields from |select SUBSTRING\(|replace into sequenciador|select s\.nome_arquivo, s\.sequencia from )/ ||
    $0 == "SHOW tables LIKE \"seq%64\"" ||
    $0 == "select * from sequenciador64 where nome_arquivo like \"paf_req25_r%\""' "$1" >"$2"
}

# One way of sending DB's run, to the server of QUORVEL_TEST_*.
#   send_run WAY DB
send_run() {
  case "$1" in
    seed) client_for "$2" <"$work/seed-$2.sql" ;;
    peer) client_for "$2" <"$work/statements-$2.sql" ;;
    run) "$work/cli/quorvel-cli" --ini "$work/ini-$2" ;;
    fast) "$work/cli/quorvel-cli" --rapido --ini "$work/ini-$2" ;;
    *) die "envio desconhecido: $1" ;;
  esac
}

# What a failed way's message calls it.
way_label() {
  case "$1" in
    run) echo quorvel-cli ;;
    fast) echo "quorvel-cli --rapido" ;;
    *) echo "$1" ;;
  esac
}

# The round trip to the server of QUORVEL_TEST_*, under PREFIX; the idle one is kept in RTT_IDLE.
round_trip_figures() {
  local prefix=$1 out
  out=$(slow_link_round_trip)
  RTT_IDLE=$(pick idle_ms "${out// /$'\n'}")
  figure "$prefix" rtt_idle_ms "$RTT_IDLE"
  figure "$prefix" rtt_load_ms "$(pick load_ms "${out// /$'\n'}")"
}

# The round trip, then each way's counts from one run (which warms the server up too).
#   link_counts PREFIX DB
link_counts() {
  local p=$1 db=$2 v
  round_trip_figures "$p"
  traffic_cost
  for v in "${LINK_VARIANTS[@]}"; do
    count_traffic send_run "$v" "$db" || die "$v falhou ($p)"
    figure "$p" "${v}_statements" "$STATEMENTS"
    figure "$p" "${v}_round_trips" "$ROUND_TRIPS"
    figure "$p" "${v}_logins" "$LOGINS"
  done
}

# One sample: the four ways in turns, and their ratios.
#   link_sample PREFIX DB
link_sample() {
  local p=$1 db=$2 v
  for v in "${LINK_VARIANTS[@]}"; do
    timed send_run "$v" "$db" || die "$(way_label "$v") falhou ($p)"
    sample "${v}_s" "$WALL"
  done
  sample run_seed_ratio "$(quotient "$(last run_s)" "$(last seed_s)")"
  sample fast_seed_ratio "$(quotient "$(last fast_s)" "$(last seed_s)")"
  sample peer_seed_ratio "$(quotient "$(last peer_s)" "$(last seed_s)")"
  sample run_peer_ratio "$(quotient "$(last run_s)" "$(last peer_s)")"
}

# One condition on the server of QUORVEL_TEST_*: its counts, then LINK_REPS samples.
#   link_condition NAME DB
link_condition() {
  local db=$2 p="link=$1 db=loja scale=$link_scale" i
  write_bench_ini "$db" "$work/ini-$db"
  say "$p: ida e volta e contagens"
  link_counts "$p" "$db"
  say "$p: $link_reps amostras"
  samples_begin
  for ((i = 1; i <= link_reps; i++)); do
    link_sample "$p" "$db"
  done
  sampled_figures "$p" median seed_s peer_s run_s fast_s \
    run_seed_ratio fast_seed_ratio peer_seed_ratio run_peer_ratio
}

# The same database behind the link of $slow_links_dir, at each round trip in turn.
links_behind() {
  local db=$1 link=$slow_links_dir/1 round_trip
  # shellcheck disable=SC1091
  . "$link/server/credentials.env"
  generate "$db" loja "$link_scale" 2>/dev/null
  for round_trip in "${LINK_ROUND_TRIPS[@]}"; do
    [ "$round_trip" = "$(cat "$link/round_trip")" ] || slow_link_rewire "$link" "$round_trip"
    link_condition "${round_trip}ms" "$db"
  done
}

# The program's statements captured here, then every condition.
bench_links() {
  local db=$1
  say "Enlaces: loja na escala $link_scale"
  generate "$db" loja "$link_scale"
  "$BENCH" "$db" "$CODFISICA" captura "$work/statements-$db.sql" >/dev/null || die "quorvel-bench captura falhou (enlaces)"
  seed_statements "$work/statements-$db.sql" "$work/seed-$db.sql"
  # quorvel-cli where its run records stay in $work.
  copy_program "$build_dir" "$work/cli" cli/quorvel-cli
  link_condition local "$db"
  drop_db "$db"
  with_slow_links 1 "${LINK_ROUND_TRIPS[0]}" -- links_behind "$db"
}
