#!/usr/bin/env bash
# Runs both benchmarks three times, one after the other, keeps their output
# in a folder (the first argument, default a new one under /tmp) and prints
# the table of bench/README.md for each. Exits 0 when each benchmark met
# every target in at least two of its three runs.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$(mktemp -d "${TMPDIR:-/tmp}/fenwright-bench.XXXXXX")}
mkdir -p "$out"
status=0
for bench in query_bench start_bench; do
  passed=0
  for run in 1 2 3; do
    if "$root/bench/$bench.sh" >"$out/$bench.$run.txt" 2>&1; then
      passed=$((passed + 1))
      echo "$bench run $run: every target met"
    else
      echo "$bench run $run: exit $? (see $out/$bench.$run.txt)"
    fi
  done
  echo
  echo "$bench, runs of $(grep -h '^20..-..-..T' "$out/$bench".?.txt | tr '\n' ' ')"
  "$root/bench/ratios.sh" "$out/$bench".?.txt
  echo
  [ "$passed" -ge 2 ] || status=1
done
echo "outputs in $out"
exit $status
