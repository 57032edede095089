#!/bin/sh
# Builds and runs the soak benchmark: the peak and final resident memory of varnelo-cli get
# and of the desktop program's core over 50, 200 and 500 short demo songs.
# Usage: bench/soak/run.sh [BUILD-DIR] [bench_soak options]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build-release}
[ $# -gt 0 ] && shift
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here/../.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNELO_TESTS=OFF >/dev/null
fi
ninja -C "$build" bench_soak varnelo-cli varnelo-demo-site >/dev/null
cd "$build"
exec "$build/bin/bench_soak" "$@"
