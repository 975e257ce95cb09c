#!/usr/bin/env bash
# Runs the sanitizer build of kelt over real C files and checks every run's
# invariants (tests/corpus/corpus_test.cpp).
#   tests/corpus/run.sh          the CI subset: the .c files of a fixed list of
#                                directories of the kernel source tarball that
#                                Debian's package linux-source installs under
#                                /usr/src, in sorted order
#   tests/corpus/run.sh TREE     every .c file under the directory TREE
# KELT_CORPUS_JOBS sets the number of parallel runs (default: the usable cores).
set -euo pipefail
cd "$(dirname "$0")/../.."

source tests/corpus/subset.sh
work=build-corpus
list="$PWD/$work/list.txt"
if [ $# -ge 1 ]; then
  tree=$(cd "$1" && pwd)
  mkdir -p "$work"
  find "$tree" -type f -name '*.c' | LC_ALL=C sort > "$list"
else
  corpus_extract "$work"
  tree=$corpus_tree
  corpus_list > "$list"
fi
echo "corpus: $(wc -l < "$list") files from $tree"

if [ ! -x build-asan/kelt_tests ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKELT_SANITIZE=ON >/dev/null
fi
cmake --build build-asan -j"$(nproc)" >/dev/null
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
KELT_CORPUS_JOBS=${KELT_CORPUS_JOBS:-$(nproc)} KELT_CORPUS_LIST="$list" ./build-asan/kelt_tests --gtest_filter='Corpus.*' --gtest_brief=1
