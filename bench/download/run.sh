#!/bin/sh
# The download benchmark: TMultiDownloader beside curl processes on the same files from the
# demo site, in one run, plus the load of a 1000-task list.
# Usage: bench/download/run.sh [BUILD-DIR] [bench_download options]
exec "$(dirname "$0")/../run.sh" download "$@"
