# shellcheck shell=bash disable=SC2154
# Sourced by scripts/bench.sh: one database, generated, checked, its statements captured, then
# measured warm and cold. A sample is one run of each way in turns; each sample function below
# takes COND DB PREFIX and adds its values to the condition's samples (bench-figures.sh).
# It reads the options and the work folder that scripts/bench.sh sets (SC2154).

# The client's start, log-in and exit, which the window pays once, when it opens: the quickest of
# five, so that a stall of the machine in one of them cannot make the replay's own time negative.
client_start_time() {
  local i walls=()
  for ((i = 1; i <= 5; i++)); do
    timed client_for "$1" </dev/null || return 1
    walls+=("$WALL")
  done
  printf '%s\n' "${walls[@]}" | sort -g | head -n1
}

# The max() run headless.
sample_run() {
  prepare "$1"
  timed "$BENCH" "$2" "$CODFISICA" tempo || die "quorvel-bench tempo falhou ($3)"
  sample run_s "$(timed_pick run_wall_s)"
  sample peak_rss_mb "$(timed_pick peak_rss_mb)"
  sample rows_read "$(timed_pick rows_read)"
  sample pages_read "$(timed_pick pages_read)"
  sample run_cpu_s "$CPU"
}

# The fast mode headless.
sample_fast() {
  prepare "$1"
  timed "$BENCH" "$2" "$CODFISICA" rapido || die "quorvel-bench rapido falhou ($3)"
  sample fast_s "$(timed_pick run_wall_s)"
  sample fast_rows_read "$(timed_pick rows_read)"
  sample fast_pages_read "$(timed_pick pages_read)"
}

# The mariadb client replaying the max() run's statements, less its own start (CLIENT_START).
sample_peer() {
  prepare "$1"
  timed client_for "$2" <"$work/statements-$2.sql" || die "o cliente mariadb falhou ao repetir a lista ($3)"
  sample peer_cpu_s "$CPU"
  sample peer_s "$(awk -v a="$WALL" -v b="$CLIENT_START" 'BEGIN { printf "%.4f", a - b }')"
}

# The window's max() run.
sample_window() {
  prepare "$1"
  timed env XDG_RUNTIME_DIR="$work/xdg" "$JANELA" "$work/ini-$2" || die "quorvel-bench-janela falhou ($3)"
  sample window_s "$(timed_pick window_run_wall_s)"
  sample ui_max_stall_ms "$(timed_pick ui_max_stall_ms)"
  sample window_ui_cpu_s "$(timed_pick window_ui_cpu_s)"
  sample window_rows_read "$(timed_pick window_rows_read)"
}

# The same with Qt's accessibility on and a screen reader's listener (bench-a11y.sh).
sample_window_a11y() {
  prepare "$1"
  timed window_accessible "$work/ini-$2" || die "quorvel-bench-janela falhou com a acessibilidade ligada ($3)"
  [ "$(timed_pick window_accessibility)" = 1 ] || die "a acessibilidade do Qt não ligou na janela ($3)"
  sample window_a11y_s "$(timed_pick window_run_wall_s)"
  sample window_a11y_ui_cpu_s "$(timed_pick window_ui_cpu_s)"
  sample a11y_events "$(timed_pick a11y_events)"
}

# The max() run with the server's own time for it.
sample_server() {
  prepare "$1"
  timed "$BENCH" "$2" "$CODFISICA" servidor || die "quorvel-bench servidor falhou ($3)"
  sample server_run_s "$(timed_pick run_wall_s)"
  sample server_s "$(timed_pick server_exec_s)"
}

# The window in the fast mode, warm only.
sample_window_fast() {
  timed env XDG_RUNTIME_DIR="$work/xdg" "$JANELA" "$work/ini-rapido-$2" ||
    die "quorvel-bench-janela falhou no modo rápido ($3)"
  sample window_fast_s "$(timed_pick window_run_wall_s)"
  # The settings key reached the window's run: it read fewer rows than the max() run.
  [ "$(timed_pick window_rows_read)" -lt "$(last window_rows_read)" ] ||
    die "a janela com [Quorvel] rapido=1 leu tantas linhas quanto sem ele ($3)"
}

# The ratios within the sample just taken.
sample_ratios() {
  sample fast_ratio "$(quotient "$(last fast_s)" "$(last run_s)")"
  sample peer_ratio "$(quotient "$(last run_s)" "$(last peer_s)")"
  # The run without the slow log against the server's time that the logged run measured, and
  # the logged run against its own server time.
  sample server_ratio "$(quotient "$(last run_s)" "$(last server_s)")"
  sample server_run_ratio "$(quotient "$(last server_run_s)" "$(last server_s)")"
  sample window_ratio "$(quotient "$(last window_s)" "$(last run_s)")"
  sample window_a11y_ratio "$(quotient "$(last window_a11y_s)" "$(last run_s)")"
}

#   condition_sample COND DB PREFIX
condition_sample() {
  sample_run "$@"
  sample_fast "$@"
  sample_peer "$@"
  sample_window "$@"
  sample_window_a11y "$@"
  sample_server "$@"
  [ "$1" != warm ] || sample_window_fast "$@"
  sample_ratios
}

# A condition's figures: 22, and 3 more when warm.
#   condition_figures COND PREFIX
condition_figures() {
  sampled_figures "$2" median run_s fast_s peer_s server_s server_run_s window_s window_a11y_s \
    fast_ratio peer_ratio server_ratio server_run_ratio window_ratio window_a11y_ratio \
    window_ui_cpu_s window_a11y_ui_cpu_s a11y_events rows_read fast_rows_read pages_read fast_pages_read
  sampled_figures "$2" maximum peak_rss_mb ui_max_stall_ms
  [ "$1" != warm ] || sampled_figures "$2" median window_fast_s run_cpu_s peer_cpu_s
}

# The samples of one condition; prints its figures.
#   bench_condition COND DB LAYOUT SCALE SAMPLES
bench_condition() {
  local cond=$1 db=$2 n=$5 p="cond=$1 db=$3 scale=$4" i
  write_bench_ini "$db" "$work/ini-$db"
  write_bench_ini "$db" "$work/ini-rapido-$db" 1
  CLIENT_START=$(client_start_time "$db") || die "o cliente mariadb não conectou ($p)"
  say "$p: $n amostras"
  samples_begin
  for ((i = 1; i <= n; i++)); do
    condition_sample "$cond" "$db" "$p"
  done
  condition_figures "$cond" "$p"
}

# The database's own figures: its size, its generation, and the program's statements on it,
# captured in $work/statements-DB.sql; both modes must log the same values.
#   database_figures LAYOUT SCALE DB
database_figures() {
  local db=$3 p="db=$1 scale=$2" out same not_found
  out=$("$BENCH" "$db" "$CODFISICA" compara) || die "o modo rápido não deu os mesmos valores ($p)"
  same=$(pick same_log_lines "$out")
  say "$p: aquecimento e captura da lista de comandos"
  out=$("$BENCH" "$db" "$CODFISICA" captura "$work/statements-$db.sql") || die "quorvel-bench captura falhou ($p)"
  not_found=$(pick tables_not_found "$out")
  [ "$not_found" = 0 ] || echo "bench: $p: $not_found tabelas não encontradas" >&2
  figure "$p" rows "$GEN_ROWS"
  figure "$p" gen_s "$GEN_SECONDS"
  figure "$p" statements "$(pick statements "$out")"
  figure "$p" round_trips "$(pick round_trips "$out")"
  figure "$p" same_log_lines "$same"
}

# One database: generated, its own figures, then both conditions.
#   bench_db LAYOUT SCALE DB
bench_db() {
  local layout=$1 scale=$2 db=$3
  say "db=$layout scale=$scale: gerando $db"
  generate "$db" "$layout" "$scale"
  database_figures "$layout" "$scale" "$db"
  bench_condition warm "$db" "$layout" "$scale" "$reps"
  cold_begin "$db" "$layout" "$scale"
  bench_condition cold "$db" "$layout" "$scale" "$cold_reps"
  cold_end
}
