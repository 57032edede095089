#!/bin/sh
# The speed limit benchmark: one and two transfers under the limit beside `curl --limit-rate`,
# in one run. Usage: bench/limit/run.sh [BUILD-DIR] [bench_limit options]
exec "$(dirname "$0")/../run.sh" limit "$@"
