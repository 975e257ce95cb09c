#!/usr/bin/env python3
"""Times kelt beside its references, as bench/run.sh prepares them, and prints
the figures and the targets.

Every timed run is a job: one or more commands started one after another,
timed as a whole, from the first start to the last exit (wall clock). The
jobs of a group run in turn (A B A B ...), so that a drift of the machine's
speed reaches all of them alike; the figure of a job is the median of its
runs. What a command prints goes to /dev/null. Before each run of a job its
outputs are removed, untimed. The peak resident memory is the largest of any
process of the job, measured by /usr/bin/time in one more run, untimed (a
process started from this script would be charged this script's memory).

Usage: compare.py DATA KELT ANALYSIS_BENCH CPU SCALE SIZE_MB ...
  DATA holds typical.c, batch/*.c and srcN.c; CPU is the one processor every
  command runs on; SCALE multiplies every number of runs (at least one run).
"""
import glob
import os
import statistics
import sys
import time

MB = 1024 * 1024


class Job:
    """Commands run one after another in cwd; outputs are removed before each run."""

    def __init__(self, name, cwd, commands, outputs=()):
        self.name, self.cwd, self.commands, self.outputs = name, cwd, commands, outputs
        self.walls = []

    def remove_outputs(self):
        for path in self.outputs:
            if os.path.exists(path):
                os.remove(path)

    def run_once(self):
        self.remove_outputs()
        start = time.perf_counter()
        for argv in self.commands:
            spawn_and_wait(argv, self.cwd)
        self.walls.append(time.perf_counter() - start)

    def peak_kib(self):
        self.remove_outputs()
        report = os.path.join(self.cwd, "peak.txt")
        peak = 0
        for argv in self.commands:
            spawn_and_wait(["/usr/bin/time", "-f", "%M", "-o", report] + argv, self.cwd)
            peak = max(peak, int(open(report).read().split()[-1]))
        os.remove(report)
        return peak

    def median(self):
        return statistics.median(self.walls)


def spawn_and_wait(argv, cwd):
    """Runs argv in cwd with its console on /dev/null."""
    null = os.open(os.devnull, os.O_WRONLY)
    here = os.getcwd()
    os.chdir(cwd)
    try:
        pid = os.posix_spawnp(argv[0], argv, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, null, 1),
                                            (os.POSIX_SPAWN_DUP2, null, 2)])
    finally:
        os.chdir(here)
        os.close(null)
    _, status = os.waitpid(pid, 0)
    if os.waitstatus_to_exitcode(status) < 0:
        sys.exit("%s ended by a signal" % " ".join(argv))


def run_group(jobs, runs):
    """One untimed warm-up run of each job, then runs of each in turn."""
    for job in jobs:
        job.run_once()
        job.walls.clear()
    for _ in range(runs):
        for job in jobs:
            job.run_once()


def verdict(ok):
    return "met" if ok else "missed"


def ratio_line(label, a, b):
    r = a.median() / b.median()
    print("  %-24s %8.4f s / %8.4f s = %5.2f" % (label, a.median(), b.median(), r))
    return r


def main():
    data, kelt, analysis = (os.path.abspath(a) for a in sys.argv[1:4])
    cpu, scale = sys.argv[4:6]
    sizes = sys.argv[6:]
    os.sched_setaffinity(0, {int(cpu)})
    scale = float(scale)

    def runs(n):
        return max(1, round(n * scale))

    peaks = []
    pictures = []
    print("every command pinned to CPU %s; medians of alternating runs, wall clock" % cpu)

    # (a) one typical real file, and the start-up alone
    typical = os.path.join(data, "typical.c")
    k = Job("kelt", data, [[kelt, "typical.c"]], [os.path.join(data, "typical.nas")])
    i = Job("indent", data, [["indent", "-npro", "typical.c", "-o", "typical.indent.c"]],
            [os.path.join(data, "typical.indent.c")])
    u = Job("kelt usage", data, [[kelt]])
    t = Job("true", data, [["/bin/true"]])
    run_group([k, i], runs(300))
    run_group([u, t], runs(300))
    print("\n(a) typical file: %s, %d bytes; %d runs each" % (
        open(os.path.join(data, "typical.name")).read().strip(), os.path.getsize(typical),
        len(k.walls)))
    typical_ratio = ratio_line("kelt / indent", k, i)
    ratio_line("kelt usage / /bin/true", u, t)
    peaks.append(("typical file", k.peak_kib()))

    # (b) a batch of real files, each run once, one after another
    batch_dir = os.path.join(data, "batch")
    files = sorted(os.path.basename(f) for f in glob.glob(os.path.join(batch_dir, "*.c")))
    nas = [os.path.join(batch_dir, f[:-2] + ".nas") for f in files]
    kb = Job("kelt", batch_dir, [[kelt, f] for f in files], nas)
    ib = Job("indent", os.path.join(batch_dir, "indent"),
             [["indent", "-npro", "../" + f, "-o", f] for f in files],
             [os.path.join(batch_dir, "indent", f) for f in files])
    run_group([kb, ib], runs(7))
    size = sum(os.path.getsize(os.path.join(batch_dir, f)) for f in files)
    print("\n(b) batch: %d files, %.1f MB, each run once; %d runs each" % (
        len(files), size / MB, len(kb.walls)))
    batch_ratio = ratio_line("kelt / indent", kb, ib)
    peaks.append(("batch", kb.peak_kib()))

    # (c) generated sources: the whole run, the analysis alone, the references
    print("\n(c) generated sources (MB = 2^20 bytes)")
    head = "%-6s %9s %9s %9s %9s %9s %9s %10s %9s %9s %8s %8s %9s"
    print(head % ("source", "kelt s", "min", "max", "src MB/s", "out MB", "peak MiB",
                  "analysis s", "anl/kelt", "indent s", "kelt/ind", "cp s", "kelt/cp"))
    big_ratio = None
    for mb in sizes:
        src, out = "src%s.c" % mb, os.path.join(data, "src%s.nas" % mb)
        whole = Job("kelt", data, [[kelt, src]], [out])
        alone = Job("analysis", data, [[analysis, src]])
        ind = Job("indent", data, [["indent", "-npro", src, "-o", "indent%s.c" % mb]],
                  [os.path.join(data, "indent%s.c" % mb)])
        cp = Job("cp", data, [["cp", out, "copy%s.nas" % mb]], [os.path.join(data, "copy%s.nas" % mb)])
        svg = os.path.join(data, "src%s.svg" % mb)
        picture = Job("kelt -g", data, [[kelt, "-g", src]], [out, svg])
        n = {"1": 21, "10": 11}.get(mb, 7)
        run_group([whole, alone, ind], runs(n))
        run_group([cp], runs(n))
        beside = Job("kelt", data, [[kelt, src]], [out, svg])
        run_group([beside, picture], runs(max(3, n // 2)))
        pictures.append((mb, beside.median(), picture.median(), picture.peak_kib(),
                         os.path.getsize(svg)))
        peak = max(whole.peak_kib(), alone.peak_kib())
        src_bytes, out_bytes = os.path.getsize(os.path.join(data, src)), os.path.getsize(out)
        ratio = whole.median() / ind.median()
        print("%-6s %9.3f %9.3f %9.3f %9.1f %9.1f %9.2f %10.3f %9.2f %9.3f %8.2f %8.3f %9.2f" % (
            mb + "MB", whole.median(), min(whole.walls), max(whole.walls),
            src_bytes / MB / whole.median(), out_bytes / MB, peak / 1024,
            alone.median(), alone.median() / whole.median(), ind.median(), ratio,
            cp.median(), whole.median() / cp.median()))
        peaks.append((mb + "MB", peak))
        big_ratio = ratio
        for path in (os.path.join(data, "copy%s.nas" % mb), os.path.join(data, "indent%s.c" % mb),
                     svg):
            os.remove(path)

    print("\n(c) with -g, beside kelt alone")
    print("%-6s %9s %10s %9s %9s %12s" % ("source", "kelt s", "kelt -g s", "-g/kelt", "SVG MB",
                                         "-g peak MiB"))
    for mb, alone_s, picture_s, peak_g, svg_bytes in pictures:
        print("%-6s %9.3f %10.3f %9.2f %9.1f %12.2f" % (
            mb + "MB", alone_s, picture_s, picture_s / alone_s, svg_bytes / MB, peak_g / 1024))
        peaks.append((mb + "MB -g", peak_g))

    peak_name, peak = max(peaks, key=lambda p: p[1])
    print("\ntargets:")
    print("  typical file  kelt / indent = %.2f (at most 1.0): %s" % (
        typical_ratio, verdict(typical_ratio <= 1.0)))
    print("  batch         kelt / indent = %.2f (at most 0.8): %s" % (
        batch_ratio, verdict(batch_ratio <= 0.8)))
    if big_ratio is not None:
        print("  %-13s kelt / indent = %.2f (at most 0.6): %s" % (
            sizes[-1] + "MB", big_ratio, verdict(big_ratio <= 0.6)))
    for mb, alone_s, picture_s, _, _ in pictures[-1:]:  # the largest source
        print("  %-13s kelt -g / kelt = %.2f (at most 2.0): %s" % (
            mb + "MB", picture_s / alone_s, verdict(picture_s <= 2 * alone_s)))
    print("  peak RSS      %.2f MiB at most (%s; below 16 MiB at every size): %s" % (
        peak / 1024, peak_name, verdict(peak < 16 * 1024)))


if __name__ == "__main__":
    main()
