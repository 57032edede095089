#!/bin/sh
# The preview benchmark: the time from a resolved address to the sound playing in the player
# strip (an FLV and an MP4 song), beside the time the ffmpeg program takes to turn the same FLV
# into a playable file, in one run. Usage: bench/preview/run.sh [BUILD-DIR] [bench_preview options]
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QTWEBENGINE_CHROMIUM_FLAGS=${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
exec "$(dirname "$0")/../run.sh" preview "$@"
