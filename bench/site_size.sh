#!/usr/bin/env bash
# The figures of a site of a large tree (an extracted kernel source tree):
# its size by kind and relative to the sources, the wall time and the
# parent's peak memory of a first run, the time of an unchanged rerun and
# what it wrote, and the load time of the index and of the largest page in
# the Debian chromium.
#
# Usage: bench/site_size.sh TREE [OPTION...]   (the options go to kelt, e.g.
#        --site-files; -m is always given)
# Environment: BENCH_JOBS (default: the usable CPUs), BENCH_DIR (where the
#              site goes, default build-bench/size-site; it is removed first).
# Needs node, /usr/bin/chromium and the npm tools of tests/site/node (npm ci).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build-bench
jobs=${BENCH_JOBS:-$(python3 -c 'import os; print(len(os.sched_getaffinity(0)))')}
site=${BENCH_DIR:-$build/size-site}
tree=$(cd "$1" && pwd)
shift

source bench/release.sh
release_build kelt

rm -rf "$site"
run() {
  /usr/bin/time -f '%e %M' -o "$build/size.time" "$build/kelt" -s -o"$site" -m -j"$jobs" -v "$@" \
    "$tree" > "$build/size.log" || true
  read -r wall rss < <(tail -n 1 "$build/size.time")
}
run "$@"
echo "first run, -m -j$jobs: $wall s wall, parent peak $((rss / 1024)) MiB"

sum() { find "$site" -type f "$@" -printf '%s\n' | awk '{s += $1} END {printf "%.0f", s}'; }
sources=$(find "$tree" -type f -name '*.c' -printf '%s\n' | awk '{s += $1} END {printf "%.0f", s}')
total=$(sum)
pages=$(sum -name '*.html' ! -path "$site/index.html")
drawings=$(sum \( -name '*.nas' -o -name '*.svg' \))
search=$(sum -path "$site/_kelt/search*")
other=$((total - pages - drawings - search))
python3 - "$sources" "$total" "$pages" "$drawings" "$search" "$other" <<'PY'
import sys
sources, total, pages, drawings, search, other = map(int, sys.argv[1:])
mb = lambda n: f"{n / 1e6:,.0f} MB"
print(f"sources (.c) {mb(sources)}; site {mb(total)}, {total / sources:.1f} times the sources")
print(f"  pages {mb(pages)}, drawings (.nas, .svg) {mb(drawings)}, search {mb(search)}, "
      f"index, assets and manifest {mb(other)}")
PY

touch "$build/size.stamp"
run "$@"
written=$(find "$site" -newer "$build/size.stamp" -type f | wc -l)
bytes=$(sum -newer "$build/size.stamp")
echo "unchanged rerun: $wall s wall, parent peak $((rss / 1024)) MiB, $written files ($bytes bytes) written" \
  "($(tail -n 1 "$build/size.log"))"

largest=$(find "$site" -name '*.html' -printf '%s %p\n' | sort -n | tail -n 1 | cut -d' ' -f2-)
cd tests/site/node
node load_timing.mjs /usr/bin/chromium "$site/index.html" "$largest"
