#!/usr/bin/env bash
# Stops site runs of a tree at random moments and checks each rerun against a
# clean build: every round starts a run with other options than the site has
# (so that it draws every source), stops it after a random part of a whole
# run's time, by SIGINT to its process group, SIGTERM to its parent or
# SIGKILL to one of its -j workers, reruns it to its end and compares the
# site with the clean build of those options, byte for byte (diff -r, links
# not followed). Prints one line
# per round and the count of rounds whose site differed; exit status 1 then.
#
# Usage: bench/site_interrupt.sh TREE [ROUNDS [PATH...]]
#   ROUNDS: default 20; PATHs: the parts of TREE drawn, default all of it.
# Environment: BENCH_JOBS (default: the usable CPUs), BENCH_DIR (where the
#              sites go, default build-bench/interrupt; removed first).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build-bench
jobs=${BENCH_JOBS:-$(python3 -c 'import os; print(len(os.sched_getaffinity(0)))')}
work=${BENCH_DIR:-$build/interrupt}
tree=$(cd "$1" && pwd)
rounds=${2:-20}
shift $(($# < 2 ? $# : 2))
paths=("${@:-.}")

source bench/release.sh
release_build kelt
kelt=$build/kelt

rm -rf "$work"
mkdir -p "$work/tmp" "$work/run" "$work/clean0" "$work/clean1"
export TMPDIR=$work/tmp
options=(-p162 -p150)

site_run() {  # site_run DIR OPTION: a run to its end, its console thrown away
  (cd "$tree" && "$kelt" -s -o"$1" -m -j"$jobs" -v "$2" "${paths[@]}" >/dev/null) || true
}

# the clean builds, and how long one takes; each is made where the site of
# the rounds goes, as its path is in the site's console lines
site=$work/run/site
for i in 0 1; do
  start=$(date +%s.%N)
  site_run "$site" "${options[$i]}"
  whole=$(echo "$(date +%s.%N) - $start" | bc)
  mv "$site" "$work/clean$i/site"
done
echo "a clean build: $whole s"
site_run "$site" "${options[1]}"
differed=0
for round in $(seq 1 "$rounds"); do
  i=$((round % 2))
  delay=$(python3 -c "import random; print(round(random.uniform(0, $whole), 2))")
  # a process group of its own, with SIGINT as it is at a terminal (a
  # background job of a script would ignore it)
  (cd "$tree" && exec python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.setsid()
os.execv(sys.argv[1], sys.argv[1:])' "$kelt" -s -o"$site" -m -j"$jobs" -v "${options[$i]}" \
     "${paths[@]}" >/dev/null 2>&1) &
  pid=$!
  sleep "$delay"
  workers=$(cat /proc/"$pid"/task/"$pid"/children 2>/dev/null || true)
  kind=$((RANDOM % 3))
  if [ "$kind" -eq 0 ] || { [ "$kind" -eq 2 ] && [ -z "$workers" ]; }; then
    how="SIGINT to the group"
    kill -INT -- -"$pid" 2>/dev/null || true
  elif [ "$kind" -eq 1 ]; then
    how="SIGTERM to the parent"
    kill -TERM "$pid" 2>/dev/null || true
  else
    victim=$(echo "$workers" | tr ' ' '\n' | grep . | shuf -n 1)
    how="SIGKILL to worker $victim"
    kill -KILL "$victim" 2>/dev/null || true
  fi
  wait "$pid" || true
  pending=$(grep -c '^P - ' "$site/_kelt/manifest.txt" || true)
  site_run "$site" "${options[$i]}"
  if diff -r --no-dereference "$site" "$work/clean$i/site" >"$work/diff.txt" 2>&1; then
    verdict="equal to a clean build"
  else
    verdict="DIFFERS: $(head -c 300 "$work/diff.txt")"
    differed=$((differed + 1))
  fi
  echo "round $round: ${options[$i]}, stopped after $delay s by $how ($pending pending); $verdict"
done
echo "$differed of $rounds reruns differed from a clean build"
[ "$differed" -eq 0 ]
