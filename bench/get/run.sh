#!/bin/sh
# Builds and runs the get benchmark: varnelo-cli get beside curl, the ffmpeg program and
# mid3v2 on the same ten demo songs from the demo site, in one run.
# Usage: bench/get/run.sh [BUILD-DIR] [bench_get options]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build-bench-get}
[ $# -gt 0 ] && shift
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here/../.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C "$build" bench_get varnelo-cli varnelo-demo-site >/dev/null
cd "$build"
exec "$build/bin/bench_get" "$@"
