#!/usr/bin/env bash
# One bounded fuzzing run, as CTest starts it: seeds the corpus, replays the saved regression
# inputs, then fuzzes for SECONDS. Every path is one argument, so folders with spaces work.
#   run-fuzzer.sh FUZZER SECONDS CORPUS REGRESSIONS [SEED_COMMAND...]
# SEED_COMMAND, when given, is run with CORPUS as its last argument.
set -euo pipefail
[ $# -ge 4 ] || { echo "usage: run-fuzzer.sh FUZZER SECONDS CORPUS REGRESSIONS [SEED_COMMAND...]" >&2; exit 2; }
fuzzer=$1 seconds=$2 corpus=$3 regressions=$4
shift 4
mkdir -p "$corpus"
if [ $# -gt 0 ]; then "$@" "$corpus"; fi
if [ -d "$regressions" ]; then "$fuzzer" -runs=0 "$regressions"; fi
exec "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 "$corpus"
