#!/usr/bin/env bash
# Control macros over a source tree: how many statements -m draws as loops
# of a control macro, and which files draw with -m before and after.
# Usage: control_macros.sh TREE [KELT] [BASE] [RESULTS]
#   (NAMES, in the environment: the file names looked for, default '*.c')
#   TREE     the tree whose *.c files are drawn (read only; each file is
#            copied into a scratch directory first)
#   KELT     the kelt binary measured (default: build/kelt of this checkout)
#   BASE     a kelt binary to compare with, one without control macros
#            (default: none; then only KELT is run)
#   RESULTS  where the per-file lines go (default: a temporary file)
# Per file: the outcome (see outcome.sh) with BASE (- without one) and with
# KELT; the
# number of control macros KELT drew, and of those among them whose body, a
# statement macro without its ';', met a '}' (PNG_UNUSED(a) PNG_UNUSED(b) }),
# which ends the loop and the structure around it; then the file.
set -euo pipefail
source "$(dirname "$0")/outcome.sh"

tree=${1:?usage: control_macros.sh TREE [KELT] [BASE] [RESULTS]}
here=$(cd "$(dirname "$0")/../.." && pwd)
kelt=$(realpath "${2:-$here/build/kelt}")
base=${3:+$(realpath "$3")}
results=${4:-$(mktemp)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# outcome BINARY: runs BINARY -m on p.c in the current directory; the trace
# goes to p.trace.
outcome_of() {
  local out rc=0
  timeout 60 "$1" -v -x -m -t p.c >p.trace 2>&1 || rc=$?
  out=$(grep -v '^qxs' p.trace || true)
  rm -f p.nas p.wrk p.n0?
  outcome "$rc" "$out"
}

one() {
  local dir before=- after count
  dir=$(mktemp -d "$scratch/w.XXXXXX")
  cp "$1" "$dir/p.c"
  cd "$dir"
  [ -n "$base" ] && before=$(outcome_of "$base")
  after=$(outcome_of "$kelt")
  count=$(grep -c 'sid = macro (Loop)$' p.trace || true)
  # such a '}' ends the loop with test_nest_end, not behind another one
  unended=$(awk '/sid = } \(Do\)$/ { due = last != "qxsidori : test_nest_end" }
                 $0 == "qxsidori : test_nest_end" && due { n++ }
                 { if ($0 !~ /sid = } \(Do\)$/) due = 0; last = $0 }
                 END { print n + 0 }' p.trace)
  echo "$before $after $count $unended $1"
  cd / && rm -rf "$dir"
}
export -f one outcome_of outcome
export kelt base scratch

names=()
for n in ${NAMES:-*.c}; do names+=(${names:+-o} -name "$n"); done
find "$tree" \( "${names[@]}" \) -type f -print0 | sort -z |
  xargs -0 -n 1 -P "${KELT_CORPUS_JOBS:-$(nproc)}" bash -c 'one "$0"' | sort -k 5 >"$results"

awk '
  { total++; macros += $3; if ($3 > 0) with++; unended += $4; if ($4 > 0) unended_files++ }
  $1 == "D" || $1 == "O" || $2 == "D" || $2 == "O" {
    base++; if ($1 == "D") before++; if ($2 == "D") after++
    if ($1 == "D" && $2 != "D") { lost++; print "stops drawing: " $5 }
    if ($1 != "D" && $1 != "-" && $2 == "D") gained++
  }
  END {
    printf "files: %d, with structures: %d\n", total, base
    printf "control macros drawn as loops: %d, in %d files\n", macros, with
    printf "  of them ended by a '"'"'}'"'"' before any '"'"';'"'"': %d, in %d files\n", unended, unended_files
    printf "drawn with -m: %d (%.2f%%)\n", after, base ? 100 * after / base : 0
    if (before) printf "drawn before: %d (%.2f%%), stop drawing: %d, start drawing: %d\n",
                       before, 100 * before / base, lost, gained
  }' "$results"
echo "per-file lines: $results"
