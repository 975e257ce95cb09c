#!/usr/bin/env bash
# Benchmark of kelt beside GNU indent on the same sources (bench/compare.py
# times them and prints the figures and targets):
#   (a) one typical real C file, kernel/async.c of the kernel source tarball
#       (10.6 KB, near the median size of the corpus subset), many runs; and
#       kelt printing its usage beside /bin/true (start-up alone);
#   (b) a batch: every 8th C file of the corpus subset that CI uses
#       (tests/corpus/subset.sh), each run once, one after another;
#   (c) generated C sources of 1, 10 and 100 MB (or the sizes given as
#       arguments), the whole run beside the analysis alone (the bench binary
#       kelt_analysis_bench), beside cp copying kelt's finished .nas file, and
#       kelt -g, which also writes the SVG picture, beside kelt alone.
#
# Usage: bench/run.sh [SIZE_MB ...]
# Environment: BENCH_CPUS (the one CPU every command runs on; default: the
#              last usable one), BENCH_SCALE (multiplies every number of runs,
#              default 1), BENCH_DIR (where sources and outputs go, default
#              build-bench/data).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 10 100)
build=$root/build-bench
data=${BENCH_DIR:-$build/data}
cpu=${BENCH_CPUS:-$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')}

# the tools, installed from the distribution when missing
source bench/need.sh
need indent:indent /usr/bin/time:time python3:python3 cmake:cmake g++:g++ xz:xz-utils \
  '/usr/src/linux-source-*.tar.xz:linux-source'

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELT_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target kelt kelt_analysis_bench >/dev/null
mkdir -p "$data"

# the real files, copied here, so that the outputs of both programs go here
source tests/corpus/subset.sh
corpus_extract "$root/build-corpus"
cp "$corpus_tree/kernel/async.c" "$data/typical.c"
echo "kernel/async.c of $(basename "$corpus_tree")" >"$data/typical.name"
rm -rf "$data/batch"
mkdir -p "$data/batch/indent"
corpus_list | awk 'NR % 8 == 1' | while read -r f; do
  n=$((${n:-0} + 1))
  cp "$f" "$data/batch/$(printf '%04d' "$n").c"
done

for mb in "${sizes[@]}"; do
  src=$data/src$mb.c
  if [ ! -s "$src" ] || [ bench/generate_source.py -nt "$src" ]; then
    python3 bench/generate_source.py "$mb" "$src"
  fi
  # a run that does not draw the source would time something else
  console=$(cd "$data" && "$build/kelt" "src$mb.c")
  if ! grep -q "generated" <<<"$console" || grep -q "not completed" <<<"$console"; then
    echo "kelt did not draw src$mb.c:" >&2
    echo "$console" >&2
    exit 1
  fi
done

python3 bench/compare.py "$data" "$build/kelt" "$build/kelt_analysis_bench" "$cpu" \
  "${BENCH_SCALE:-1}" "${sizes[@]}"
