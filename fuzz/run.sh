#!/usr/bin/env bash
# Builds the fuzz target with clang (build-fuzz/, apart from the g++ build)
# and fuzzes a whole kelt run for SECONDS (default 60) with JOBS parallel
# workers (default 1), starting from fuzz/seeds/. New inputs are kept in
# fuzz/corpus/ (not committed). Any crash, sanitizer report, leak, hang or
# broken run invariant stops the run with a nonzero exit and leaves the
# input as fuzz/findings/crash-* (or leak-*, timeout-*).
#   fuzz/run.sh [SECONDS] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-1}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELT_FUZZ=ON -DKELT_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target kelt_fuzz

mkdir -p fuzz/corpus fuzz/findings
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
flags=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=8192
       -artifact_prefix="$PWD/fuzz/findings/" -print_final_stats=1)
# fork mode ignores timeouts and running out of memory unless told not to
if [ "$jobs" -gt 1 ]; then flags+=(-fork="$jobs" -ignore_timeouts=0 -ignore_ooms=0); fi
# the target works in a directory of its own: every path is absolute
exec "$PWD/build-fuzz/kelt_fuzz" "${flags[@]}" "$PWD/fuzz/corpus" "$PWD/fuzz/seeds"
