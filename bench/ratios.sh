#!/usr/bin/env bash
# Reads the output of several runs of bench/query_bench.sh or
# bench/start_bench.sh (files, or standard input) and prints, for every
# target, its lowest, median and highest ratio over the runs and in how many
# of them it was met: the rows of the table in bench/README.md.
set -euo pipefail
awk '
  # "  what   1.049x <= 1.10x  met"
  / <= [0-9.]+x +(met|MISSED)$/ {
    verdict = $NF; limit = $(NF-1); figure = $(NF-3)
    sub(/x$/, "", limit); sub(/x$/, "", figure)
    what = $0; sub(/ +[0-9.]+x <= .*$/, "", what); sub(/^ +/, "", what)
    if (!(what in count)) order[++targets] = what
    n = ++count[what]; value[what, n] = figure + 0; bound[what] = limit
    if (verdict == "met") met[what]++
  }
  END {
    printf "| %-46s | target | lowest | median | highest | met |\n", "ratio"
    printf "|%s|--------|--------|--------|---------|-----|\n", "------------------------------------------------"
    for (t = 1; t <= targets; t++) {
      w = order[t]; n = count[w]
      for (i = 1; i <= n; i++) v[i] = value[w, i]
      for (i = 2; i <= n; i++)  # a handful of runs: insertion sort
        for (j = i; j > 1 && v[j-1] > v[j]; j--) { x = v[j]; v[j] = v[j-1]; v[j-1] = x }
      mid = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
      printf "| %-46s | %6s | %6.3f | %6.3f | %7.3f | %d/%d |\n", w, bound[w], v[1], mid, v[n], met[w] + 0, n
    }
  }' "$@"
