#!/usr/bin/env python3
"""Times kelt over whole trees, as bench/tree.sh prepares them, and prints
the figures.

Each job is one command, timed from its start to its exit (wall clock),
with its console on /dev/null; the jobs of a case run in turn (A B A B ...),
the outputs removed before and after each run, untimed (a whole tree's
drawings take gigabytes), and each figure is the median of its runs, with
the CPU time of that run over its wall time as the processors it kept busy.

Usage: tree.py KELT OUT JOBS TREE SCALE
  OUT holds subset.txt (the corpus subset, one path a line) and receives the
  outputs; TREE is the whole tree of case (e).
"""
import os
import resource
import shutil
import subprocess
import sys
import time


def timed(argv, stdin=None):
    """Runs argv; its wall clock seconds and the CPU seconds of it and its children."""
    with open(os.devnull, "w") as null:
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run(argv, stdin=stdin, stdout=null, stderr=null, check=False)
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
        return wall, cpu


def alternate(jobs, runs):
    """jobs: (name, out_dir, run) with run() -> (wall, cpu); returns name -> the median wall
    and the CPU time of that run."""
    times = {name: [] for name, _, _ in jobs}
    for _ in range(runs):
        for name, out, run in jobs:
            shutil.rmtree(out, ignore_errors=True)
            times[name].append(run())
            shutil.rmtree(out, ignore_errors=True)
    return {name: sorted(t)[len(t) // 2] for name, t in times.items()}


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
    one_wall, one_cpu = subset_walls["one"]
    each_wall = subset_walls["each"][0]
    jobs_wall, jobs_cpu = tree_walls["jobs"]
    serial_wall = tree_walls["serial"][0]
    print("| case | files | kelt -j%s s | processors busy | other s | speed-up |" % jobs)
    print("| --- | --- | --- | --- | --- | --- |")
    print("| (d) corpus subset, one call beside one call per file | %d | %.2f | %.1f | %.2f | %.1f |" % (
        len(files), one_wall, one_cpu / one_wall, each_wall, each_wall / one_wall))
    print("| (e) whole tree, -j%s beside -j1 | %d | %.2f | %.1f | %.2f | %.1f (%.2f x the %s jobs) |" % (
        jobs, n, jobs_wall, jobs_cpu / jobs_wall, serial_wall, serial_wall / jobs_wall,
        serial_wall / jobs_wall / int(jobs), jobs))


if __name__ == "__main__":
    main()
