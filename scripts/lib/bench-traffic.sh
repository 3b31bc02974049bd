# shellcheck shell=bash disable=SC2034
# Sourced by scripts/bench.sh: what a run sends, counted by the server of QUORVEL_TEST_*.
# What it sets is read by the other parts (SC2034).

# Around a counted run, from the server's counters: the statements it executed for clients
# (Questions: each one of a packet that holds several, an execution of a prepared statement, and
# a session's end) and its administrative commands, the pings among them.
TRAFFIC_STATUS="select coalesce(sum(if(variable_name = 'QUESTIONS', variable_value, 0)), 0),
  coalesce(sum(if(variable_name = 'COM_ADMIN_COMMANDS', variable_value, 0)), 0)
  from information_schema.global_status where variable_name in ('QUESTIONS', 'COM_ADMIN_COMMANDS')"
# From the general log, one row a command, of the other sessions: the commands that wait for an
# answer (one row a packet, however many statements it holds; a log-in, a session's end and a
# statement's close are not among them, and a ping is not logged), the log-ins, and the ends.
TRAFFIC_LOG="select coalesce(sum(command_type not in ('Connect', 'Quit', 'Close stmt', 'Long Data')), 0),
  coalesce(sum(command_type = 'Connect'), 0), coalesce(sum(command_type = 'Quit'), 0)
  from mysql.general_log where thread_id <> connection_id()"

# Runs COMMAND, timed, with the server's general log on, and sets STATEMENTS (less the sessions'
# ends), ROUND_TRIPS (the commands and the pings) and LOGINS; the counting's own share
# (traffic_cost) is taken off. The log goes back as it was.
count_traffic() {
  local before after was_on was_output q0 a0 q1 a1 rows quits
  before=$(client_for "" --skip-column-names -e "select @@global.general_log, @@global.log_output; $TRAFFIC_STATUS;
    set global log_output = 'TABLE'; set global general_log = 1; truncate table mysql.general_log")
  { read -r was_on was_output; read -r q0 a0; } <<<"$before"
  timed "$@" || return 1
  after=$(client_for "" --skip-column-names -e "$TRAFFIC_STATUS; $TRAFFIC_LOG;
    set global general_log = $was_on; set global log_output = '$was_output'")
  { read -r q1 a1; read -r rows LOGINS quits; } <<<"$after"
  [ "$was_on" -eq 1 ] || client_for "" -e 'truncate table mysql.general_log'
  STATEMENTS=$((q1 - q0 - quits - cost_statements))
  ROUND_TRIPS=$((rows + a1 - a0 - cost_round_trips))
}

# What count_traffic counts around nothing, on the server of QUORVEL_TEST_*.
traffic_cost() {
  cost_statements=0 cost_round_trips=0
  count_traffic true
  cost_statements=$STATEMENTS cost_round_trips=$ROUND_TRIPS
}
