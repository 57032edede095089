#!/bin/sh
# The get benchmark: varnelo-cli get beside curl, the ffmpeg program and mid3v2 on the same
# ten demo songs from the demo site, in one run.
# Usage: bench/get/run.sh [BUILD-DIR] [bench_get options]
exec "$(dirname "$0")/../run.sh" get "$@"
