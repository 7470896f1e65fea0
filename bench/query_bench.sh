#!/usr/bin/env bash
# Builds the benchmarks, starts a private server and runs the query benchmark
# against it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build/bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFENWRIGHT_BENCH=ON \
  -DFENWRIGHT_TESTS=OFF >/dev/null
cmake --build "$build" --target query_bench
. "$root/scripts/lib/dbserver.sh"
trap dbserver_stop EXIT
dbserver_start
"$build/bench/query_bench" "$@"
