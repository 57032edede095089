#!/bin/sh
# The soak benchmark: the peak and final resident memory of varnelo-cli get and of the desktop
# program's core over 50, 200 and 500 short demo songs.
# Usage: bench/soak/run.sh [BUILD-DIR] [bench_soak options]
exec "$(dirname "$0")/../run.sh" soak "$@"
