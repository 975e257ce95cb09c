#!/usr/bin/env bash
# Share of the C files of a source tree that get a drawing, without and with
# -m. Usage: modern_share.sh TREE [KELT] [RESULTS]
#   TREE     the tree whose *.c files are drawn (read only; each file is
#            copied into a scratch directory first, since kelt writes its
#            files beside the name it is given)
#   KELT     the kelt binary (default: build/kelt of this checkout)
#   RESULTS  where the per-file outcomes go (default: a temporary file)
# A file counts when at least one of the two runs finds a structure (it ends
# with a drawing or with a structure not completed); the same set of files is
# the base of both shares. Outcomes per run: see outcome.sh.
set -euo pipefail
source "$(dirname "$0")/outcome.sh"

tree=${1:?usage: modern_share.sh TREE [KELT] [RESULTS]}
here=$(cd "$(dirname "$0")/../.." && pwd)
kelt=$(realpath "${2:-$here/build/kelt}")
results=${3:-$(mktemp)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# outcome OPTIONS...: runs kelt on p.c in the current directory.
outcome_of() {
  local out rc=0
  out=$(timeout 60 "$kelt" -v -x "$@" p.c 2>&1) || rc=$?
  rm -f p.nas p.wrk p.n0?
  outcome "$rc" "$out"
}

# one FILE: prints "classic modern file".
one() {
  local dir
  dir=$(mktemp -d "$scratch/w.XXXXXX")
  cp "$1" "$dir/p.c"
  (cd "$dir" && echo "$(outcome_of) $(outcome_of -m) $1")
  rm -rf "$dir"
}
export -f one outcome_of outcome
export kelt scratch

find "$tree" -name '*.c' -type f -print0 | sort -z |
  xargs -0 -n 1 -P "$(nproc)" bash -c 'one "$0"' | sort -k 3 >"$results"

awk '
  { total++ }
  $1 == "D" || $1 == "O" || $2 == "D" || $2 == "O" {
    base++; if ($1 == "D") classic++; if ($2 == "D") modern++
  }
  END {
    printf "files: %d, with structures: %d\n", total, base
    printf "drawn without -m: %d (%.1f%%)\n", classic, base ? 100 * classic / base : 0
    printf "drawn with -m:    %d (%.1f%%)\n", modern, base ? 100 * modern / base : 0
  }' "$results"
echo "per-file outcomes: $results"
