#!/bin/sh
# Builds one benchmark and the programs it runs in a Release build, then runs it from the
# build folder. Usage: bench/run.sh NAME [BUILD-DIR] [options of bench_NAME]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
name=$1
shift
build=${1:-$here/../build-release}
[ $# -gt 0 ] && shift
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNELO_TESTS=OFF -DVARNELO_BENCH=ON >/dev/null
fi
ninja -C "$build" -j2 "bench_$name" varnelo varnelo-cli varnelo-demo-site >/dev/null
cd "$build"
exec ./bin/"bench_$name" "$@"
