#!/usr/bin/env bash
# Benchmark of kelt -d, in two parts.
#  1. A tree and a copy of it in which COUNT functions were edited
#     (bench/diff_edits.py: statements inserted, removed and swapped, an if's
#     condition widened, a guarded statement added): the copy is a git work
#     tree whose one commit is the tree, and kelt -m -d HEAD compares every
#     C source changed since, one after the other. Prints the median wall
#     time of 3 runs, the sources and the functions compared.
#  2. One function of N boxes (a long body of statements, ifs and loops) and
#     the same with every 50th statement changed: the median of 5 runs of
#     kelt -d beside that of drawing both versions alone (kelt -g -p80),
#     whose difference is the comparison's own cost.
#
# Usage: bench/diff.sh [TREE [COUNT [N]]]   (default: the CI corpus subset,
#        1000 functions, 3000 boxes; TREE e.g. an extracted kernel tree)
# Environment: BENCH_DIR (the copies, default build-bench/diff; removed first),
#              BENCH_JOBS (-j of the tree's comparison; default one at a time).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build-bench
work=${BENCH_DIR:-$build/diff}
count=${2:-1000}
boxes=${3:-3000}

source bench/release.sh
release_build kelt
kelt=$build/kelt

rm -rf "$work"
mkdir -p "$work/tree"
if [ $# -ge 1 ]; then
  (cd "$1" && find . -name '*.c' -print0 | xargs -0 cp --parents -t "$work/tree")
else
  source tests/corpus/subset.sh
  corpus_extract "$root/build-corpus"
  (cd "$corpus_tree" && find "${corpus_subset[@]}" -name '*.c' -print0 | xargs -0 cp --parents -t "$work/tree")
fi
cd "$work/tree"
git init -q . && git add -A && git -c user.name=bench -c user.email=bench@localhost commit -qm tree
python3 "$root/bench/diff_edits.py" . "$count"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
timed() { /usr/bin/time -f '%e' -o "$work/time" "$@" > "$work/log" || true; tail -n 1 "$work/time"; }
jobs=${BENCH_JOBS:+-j$BENCH_JOBS}
wall=$(for _ in 1 2 3; do timed "$kelt" -m $jobs -dHEAD; done | median)
echo "tree: $(tail -n 1 "$work/log")"
echo "tree: ${wall} s wall (median of 3${jobs:+, $jobs})"

# part 2: one function of many boxes
python3 - "$boxes" "$work/old.c" "$work/new.c" <<'PY'
import sys
n, old, new = int(sys.argv[1]), sys.argv[2], sys.argv[3]
def body(edit):
    lines, k = [], 0
    while k < n:
        shape = k % 10
        text = 'v%d = v%d + %d;' % (k % 97, k % 89, k + (1 if edit and k % 50 == 0 else 0))
        if shape == 3:
            lines.append('\tif (v%d > %d) {\n\t\t%s\n\t}' % (k % 7, k, text)); k += 2
        elif shape == 7:
            lines.append('\twhile (v%d < %d) {\n\t\t%s\n\t}' % (k % 5, k, text)); k += 2
        else:
            lines.append('\t' + text); k += 1
    return 'int big(int v0)\n{\n' + '\n'.join(lines) + '\n\treturn v0;\n}\n'
open(old, 'w').write(body(False))
open(new, 'w').write(body(True))
PY
cd "$work"
compare=$(for _ in 1 2 3 4 5; do timed "$kelt" -d old.c new.c; done | median)
echo "function: $(head -n 1 "$work/log")"
draw=$(for _ in 1 2 3 4 5; do
  /usr/bin/time -f '%e' -o "$work/time" sh -c "'$kelt' -v -g -p80 old.c && '$kelt' -v -g -p80 new.c" >/dev/null
  tail -n 1 "$work/time"
done | median)
echo "function of $boxes boxes: kelt -d ${compare} s, drawing both alone ${draw} s (medians of 5)"
