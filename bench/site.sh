#!/usr/bin/env bash
# Benchmark of kelt -s: the site of the CI corpus subset (tests/corpus/subset.sh)
# or of the tree given, drawn with -m and -j equal to the usable CPUs, then a
# second run with nothing changed; prints the wall time, files and functions
# per second, the peak memory of the parent and the size of the site.
#
# Usage: bench/site.sh [TREE]     (TREE: e.g. an extracted kernel source tree)
# Environment: BENCH_JOBS (default: the usable CPUs), BENCH_DIR (where the
#              site goes, default build-bench/site; it is removed first).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build-bench
jobs=${BENCH_JOBS:-$(python3 -c 'import os; print(len(os.sched_getaffinity(0)))')}
site=${BENCH_DIR:-$build/site}

source bench/release.sh
release_build kelt

if [ $# -ge 1 ]; then
  tree=$(cd "$1" && pwd)
  cd "$tree" && what=.
else
  source tests/corpus/subset.sh
  corpus_extract "$root/build-corpus"
  cd "$corpus_tree" && what=("${corpus_subset[@]}")
fi

rm -rf "$site"
run() {
  /usr/bin/time -f '%e %M' -o "$build/site.time" "$build/kelt" -s -o"$site" -m -j"$jobs" -v "${what[@]}" \
    > "$build/site.log" || true
  read -r wall rss < <(tail -n 1 "$build/site.time")
}
run
files=$(grep -c '^P ' "$site/_kelt/manifest.txt")
functions=$(grep -c '^F ' "$site/_kelt/manifest.txt")
size=$(du -sm "$site" | cut -f1)
python3 - "$wall" "$rss" "$files" "$functions" "$size" "$jobs" <<'PY'
import sys
wall, rss, files, functions, size, jobs = sys.argv[1:]
wall = float(wall)
print(f"site, -m -j{jobs}: {files} files, {functions} functions in {wall:.1f} s wall "
      f"({int(files) / wall:.0f} files/s, {int(functions) / wall:.0f} functions/s), "
      f"parent peak {int(rss) / 1024:.1f} MiB, site {size} MiB")
PY
run
echo "second run, nothing changed: $wall s wall ($(tail -n 1 "$build/site.log"))"
