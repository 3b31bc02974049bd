# shellcheck shell=bash disable=SC2034,SC2154
# Sourced by scripts/bench.sh: its figures, the samples they are taken from, and the timing of a
# run. Everything goes in the work folder $work.
# It reads the options and the work folder that scripts/bench.sh sets (SC2154); what it sets
# is read by the other parts (SC2034).

# Each figure is kept in $work/figures too, also when printed in a subshell (a link's).
figure() {
  local prefix=$1 name=$2 value=$3
  [[ "$value" =~ ^[0-9]+([.][0-9]+)?$ ]] || die "valor inválido para $name: '$value'"
  echo "$prefix $name=$value" | tee -a "$work/figures"
}

# Anything less than EXPECTED figures and the benchmark has rotted.
figures_seen() {
  local seen
  seen=$(wc -l <"$work/figures")
  [ "$seen" -eq "$1" ] || die "saíram $seen figuras, esperadas $1"
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

maximum() {
  printf '%s\n' "$@" | sort -g | tail -n 1
}

quotient() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 0.0001; printf "%.3f", a / b }'
}

# Seconds between two $EPOCHREALTIME readings.
elapsed() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'
}

# The value of NAME in "NAME=VALUE" lines.
pick() {
  local name=$1 text=$2
  sed -n "s/^$name=//p" <<<"$text" | head -n 1
}

# --- samples ---------------------------------------------------------------------------------

# A condition's samples, one file a figure, one value a line; each condition starts empty.
samples_begin() {
  rm -rf "$work/samples"
  mkdir "$work/samples"
}

#   sample NAME VALUE
sample() {
  echo "$2" >>"$work/samples/$1"
}

# NAME's value in the sample being taken.
last() {
  tail -n 1 "$work/samples/$1"
}

#   sampled median|maximum NAME
sampled() {
  local values
  mapfile -t values <"$work/samples/$2"
  "$1" "${values[@]}"
}

# A figure for each NAME, the median (or the maximum) of its samples.
#   sampled_figures PREFIX median|maximum NAME...
sampled_figures() {
  local prefix=$1 of=$2 name
  shift 2
  for name in "$@"; do
    figure "$prefix" "$name" "$(sampled "$of" "$name")"
  done
}

# --- timing ----------------------------------------------------------------------------------

# What `time` prints for timed: the user and the system seconds.
TIMEFORMAT='%3U %3S'

# Runs a command with its output in $work/out; sets WALL and CPU (user + system), in seconds.
timed() {
  local started
  started=$EPOCHREALTIME
  if ! { time "$@" >"$work/out" 2>"$work/err"; } 2>"$work/time"; then
    cat "$work/err" >&2
    return 1
  fi
  WALL=$(elapsed "$started" "$EPOCHREALTIME")
  CPU=$(awk '{ printf "%.4f", $1 + $2 }' "$work/time")
}

# The value of NAME in the output of the last timed run.
#   timed_pick NAME
timed_pick() {
  pick "$1" "$(cat "$work/out")"
}
