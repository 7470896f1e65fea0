#!/usr/bin/env bash
# Builds the query benchmark, starts a private server and runs the benchmark
# against it. Arguments are row counts (default 1 10000 1000000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build/bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFENWRIGHT_BENCH=ON \
  -DFENWRIGHT_TESTS=OFF >/dev/null
cmake --build "$build" --target query_bench -j 4 >/dev/null
. "$root/scripts/lib/dbserver.sh"
trap dbserver_stop EXIT
# As a production server runs: without the general query log.
dbserver_start --no-general-log
date -u +%Y-%m-%dT%H:%M:%SZ
"$build/bench/query_bench" "$@"
