#!/usr/bin/env python3
"""Times kelt over whole trees, as bench/tree.sh prepares them, and prints
the figures.

Each job is one command, timed from its start to its exit (wall clock),
with its console on /dev/null; the jobs of a case run in turn (A B A B ...),
the outputs removed before and after each run, untimed (a whole tree's
drawings take gigabytes), and each figure is the median of its runs.

Usage: tree.py KELT OUT JOBS TREE SCALE
  OUT holds subset.txt (the corpus subset, one path a line) and receives the
  outputs; TREE is the whole tree of case (e).
"""
import os
import shutil
import statistics
import subprocess
import sys
import time


def timed(argv, stdin=None):
    with open(os.devnull, "w") as null:
        start = time.perf_counter()
        subprocess.run(argv, stdin=stdin, stdout=null, stderr=null, check=False)
        return time.perf_counter() - start


def alternate(jobs, runs):
    """jobs: (name, out_dir, run) with run() -> seconds; returns name -> median."""
    walls = {name: [] for name, _, _ in jobs}
    for _ in range(runs):
        for name, out, run in jobs:
            shutil.rmtree(out, ignore_errors=True)
            walls[name].append(run())
            shutil.rmtree(out, ignore_errors=True)
    return {name: statistics.median(w) for name, w in walls.items()}


def count_sources(tree):
    """The regular files ending in .c below tree, as kelt takes them."""
    return sum(1 for top, _, files in os.walk(tree) for f in files
               if f.endswith(".c") and os.path.isfile(os.path.join(top, f)))


def main():
    kelt, out, jobs, tree, scale = sys.argv[1:6]
    scale = max(1, int(scale))
    subset = os.path.join(out, "subset.txt")
    files = open(subset).read().split()
    one, each = os.path.join(out, "one"), os.path.join(out, "each")

    def one_call():
        return timed([kelt, "-v", "-m", "-j" + jobs, "-o" + one] + files)

    def call_each():
        with open(subset) as paths:
            return timed(["xargs", "-d", "\\n", "-n", "1", kelt, "-v", "-m", "-o" + each], stdin=paths)

    subset_walls = alternate([("one", one, one_call), ("each", each, call_each)], 5 * scale)
    parallel, serial = os.path.join(out, "jobs"), os.path.join(out, "serial")
    tree_walls = alternate([
        ("jobs", parallel, lambda: timed([kelt, "-v", "-m", "-j" + jobs, "-o" + parallel, tree])),
        ("serial", serial, lambda: timed([kelt, "-v", "-m", "-j1", "-o" + serial, tree])),
    ], 3 * scale)

    n = count_sources(tree)
    print("| case | files | kelt -j%s s | other s | speed-up |" % jobs)
    print("| --- | --- | --- | --- | --- |")
    print("| (d) corpus subset, one call beside one call per file | %d | %.2f | %.2f | %.1f |" % (
        len(files), subset_walls["one"], subset_walls["each"], subset_walls["each"] / subset_walls["one"]))
    print("| (e) whole tree, -j%s beside -j1 | %d | %.2f | %.2f | %.1f (%.2f x the %s jobs) |" % (
        jobs, n, tree_walls["jobs"], tree_walls["serial"], tree_walls["serial"] / tree_walls["jobs"],
        tree_walls["serial"] / tree_walls["jobs"] / int(jobs), jobs))


if __name__ == "__main__":
    main()
