#!/bin/sh
# Builds and runs the preview benchmark: the time from a resolved address to the sound
# playing in the player strip (an FLV and an MP4 song), beside the time the ffmpeg program
# takes to turn the same FLV into a playable file, in one run.
# Usage: bench/preview/run.sh [BUILD-DIR] [bench_preview options]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build-bench-preview}
[ $# -gt 0 ] && shift
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here/../.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C "$build" bench_preview varnelo-demo-site >/dev/null
cd "$build"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QTWEBENGINE_CHROMIUM_FLAGS=${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
exec "$build/bin/bench_preview" "$@"
