#!/bin/sh
# Builds and runs the download list benchmark in a Release build.
# Usage: bench/downloadlist/run.sh [BUILD-DIR] [task counts ...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build-bench-downloadlist}
[ $# -gt 0 ] && shift
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here/../.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNELO_TESTS=OFF -DVARNELO_BENCH=ON >/dev/null
fi
ninja -C "$build" -j2 bench_downloadlist varnelo >/dev/null
exec "$build/bin/bench_downloadlist" "$@"
