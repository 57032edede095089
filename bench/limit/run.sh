#!/bin/sh
# Builds and runs the speed limit benchmark: one and two transfers under the limit beside
# `curl --limit-rate`, in one run. Usage: bench/limit/run.sh [BUILD-DIR] [bench_limit options]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build-bench-limit}
[ $# -gt 0 ] && shift
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here/../.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C "$build" bench_limit varnelo-demo-site >/dev/null
cd "$build"
exec "$build/bin/bench_limit" "$@"
