#!/bin/sh
# The download list benchmark. Usage: bench/downloadlist/run.sh [BUILD-DIR] [task counts ...]
exec "$(dirname "$0")/../run.sh" downloadlist "$@"
