#!/bin/sh
# The fetch benchmark: TSingleDownloader beside `curl -o` on the same file from the demo site,
# in one run. Usage: bench/fetch/run.sh [BUILD-DIR] [bench_fetch options]
exec "$(dirname "$0")/../run.sh" fetch "$@"
