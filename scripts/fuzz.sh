#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on)
# and runs each one for a bounded time, starting from the seeds in tests/fuzz/corpus/.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET]     (default 5; the test command uses the default)
#
# The build goes to build-fuzz/ (QUORVEL_FUZZ_BUILD_DIR to change it). The corpus grown by a run
# stays in build-fuzz/corpus/ for the next one; the seeds in the sources are never written.
# A crash leaves its input in build-fuzz/artifacts/ and fails the script.
set -euo pipefail
# shellcheck source=lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

BUILD_DIR=${QUORVEL_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
SECONDS_EACH=${1:-5}
TARGETS=(IniFile Cifra)

case "$SECONDS_EACH" in
  ''|*[!0-9]*|0) die "uso: $0 [SEGUNDOS_POR_ALVO] (um inteiro positivo)" ;;
esac
command -v clang++ >/dev/null || die "clang++ não encontrado; rode scripts/install-deps.sh"

say "Compilando os alvos do libFuzzer em $BUILD_DIR"
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEL_FUZZ=ON -DQUORVEL_BUILD_APP=OFF >"$BUILD_DIR.configure.log" 2>&1 ||
  { tail -n 30 "$BUILD_DIR.configure.log" >&2; die "a configuração falhou (veja $BUILD_DIR.configure.log)"; }
rm -f "$BUILD_DIR.configure.log"
cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${TARGETS[@]/#/fuzz_}"

mkdir -p "$BUILD_DIR/artifacts"
total_execs=0
for target in "${TARGETS[@]}"; do
  corpus=$BUILD_DIR/corpus/$target
  log=$BUILD_DIR/fuzz_$target.log
  mkdir -p "$corpus"
  options=(
    -max_total_time="$SECONDS_EACH"
    -print_final_stats=1
    -timeout=10
    -rss_limit_mb=2048
    -max_len=16384
    -artifact_prefix="$BUILD_DIR/artifacts/${target}-"
  )
  [ ! -f "$ROOT/tests/fuzz/$target.dict" ] || options+=(-dict="$ROOT/tests/fuzz/$target.dict")

  start=$(date +%s.%N)
  if ! "$BUILD_DIR/tests/fuzz/fuzz_$target" "${options[@]}" "$corpus" "$ROOT/tests/fuzz/corpus/$target" \
      >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    die "fuzz_$target encontrou uma falha (entrada em $BUILD_DIR/artifacts/, registro em $log)"
  fi
  end=$(date +%s.%N)

  execs=$(awk '/^stat::number_of_executed_units:/ {print $2}' "$log")
  rate=$(awk '/^stat::average_exec_per_sec:/ {print $2}' "$log")
  [ -n "$execs" ] || { tail -n 30 "$log" >&2; die "fuzz_$target não informou quantas execuções fez"; }
  inputs=$(find "$corpus" -type f | wc -l)
  printf 'fuzz_%s: %s execuções em %.1f s (%s/s), %s entradas no corpus, nenhuma falha\n' \
    "$target" "$execs" "$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')" "$rate" "$inputs"
  total_execs=$((total_execs + execs))
done
echo "fuzz: $total_execs execuções ao todo, ${SECONDS_EACH} s por alvo"
