#!/usr/bin/env bash
# Builds the program and the start-up benchmark, starts a private X server
# and a private database server and runs the benchmark against them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build/bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFENWRIGHT_BENCH=ON \
  -DFENWRIGHT_TESTS=OFF >/dev/null
cmake --build "$build" --target fenwright start_bench start_floor startmark -j 4 >/dev/null
. "$root/scripts/lib/xvfb.sh"
. "$root/scripts/lib/dbserver.sh"
stop() {
  dbserver_stop
  xvfb_stop
}
trap stop EXIT
xvfb_start
# As a production server runs: without the general query log.
dbserver_start --no-general-log
date -u +%Y-%m-%dT%H:%M:%SZ
"$build/bench/start_bench" "$build/src/app/fenwright" "$build/bench/start_floor" \
  "$build/bench/libstartmark.so"
