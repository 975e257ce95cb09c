#!/usr/bin/env bash
# Benchmark of kelt over whole trees (bench/tree.py times them and prints
# the figures):
#   (d) the corpus subset that CI uses (tests/corpus/subset.sh): one call
#       kelt -m -j<jobs> -o<dir> on all its files, beside one call per file,
#       one after another (xargs -n1);
#   (e) a whole tree with -m: -j<jobs> beside -j1, both with -o<dir>, so that
#       the tree itself is only read.
#
# Usage: bench/tree.sh [TREE]
#   TREE defaults to the whole kernel tree of Debian's linux-source tarball,
#   extracted once into build-bench/linux.
# Environment: BENCH_JOBS (default: the usable cores), BENCH_DIR (where the
#              outputs go, default build-bench/tree), BENCH_SCALE (multiplies
#              every number of runs, default 1).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build-bench
out=${BENCH_DIR:-$build/tree}
jobs=${BENCH_JOBS:-$(nproc)}

source bench/need.sh
need python3:python3 cmake:cmake g++:g++ xz:xz-utils '/usr/src/linux-source-*.tar.xz:linux-source'

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELT_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target kelt >/dev/null

source tests/corpus/subset.sh
corpus_extract "$root/build-corpus"
mkdir -p "$out"
corpus_list > "$out/subset.txt"

if [ $# -ge 1 ]; then
  tree=$(cd "$1" && pwd)
else
  tarball=$(ls /usr/src/linux-source-*.tar.xz | sort -V | tail -n 1)
  tree=$build/linux/$(basename "$tarball" .tar.xz)
  if [ ! -f "$build/linux/done" ]; then
    rm -rf "$build/linux"
    mkdir -p "$build/linux"
    tar -xJf "$tarball" -C "$build/linux"
    touch "$build/linux/done"
  fi
fi

python3 bench/tree.py "$build/kelt" "$out" "$jobs" "$tree" "${BENCH_SCALE:-1}"
