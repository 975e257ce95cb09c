#!/usr/bin/env python3
"""How far the function list of kelt -l agrees with universal-ctags.

Usage: ctags_agreement.py TREE [--kelt KELT] [--files N] [--seed S]
                         [--options "-m"] [--show]

Over N C files of TREE picked at random with seed S (all files with
--files 0), every function that `ctags -x --c-kinds=f` lists is looked for in
the list of `kelt -v -l` (run on a copy of the file, with the options given):
the same name on the same line agrees (a header made by a macro, listed by
kelt as 'NAME(arg)', agrees with ctags' NAME); the same name on a later line, no
more than 10 lines below kelt's and before kelt's next function, agrees by
kelt's rule that a function is listed at the line of its header's first
token (the return type or an attribute before the name). Each function of
either list that the other lacks disagrees. The agreement is the share of
agreeing pairs among all functions of both lists, each pair counted once.

Of the disagreements, those that come from how -m reads an #if group are
counted apart: ctags reads every branch but the first of '#if 0', kelt -m
reads only the first branch of each group, or of an '#if 0' group the
branch behind it; a function that stands in a later branch of any other
group (ctags only) is listed as "by the #if rule".
--show prints every disagreement.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER_SPAN = 10


def ctags_list(path):
    out = subprocess.run(["ctags", "-x", "--c-kinds=f", "--language-force=C", path],
                         capture_output=True, text=True, errors="replace").stdout
    entries = []
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 3 and fields[1] == "function" and fields[2].isdigit():
            entries.append((fields[0], int(fields[2])))
    return sorted(entries, key=lambda e: e[1])


def kelt_list(kelt, options, path, scratch):
    work = tempfile.mkdtemp(dir=scratch)
    try:
        shutil.copy(path, os.path.join(work, "p.c"))
        out = subprocess.run([kelt, "-v", "-l", *options, "p.c"], cwd=work, capture_output=True,
                             text=True, errors="replace", timeout=60).stdout
    finally:
        shutil.rmtree(work)
    entries, by_macro = [], 0
    for line in out.splitlines():
        fields = line.split()
        # a function whose body did not close is listed without a width: '-'
        numbers = fields[1:2] + [f for f in fields[2:] if f != "-"]
        if len(fields) == 4 and all(f.isdigit() for f in numbers):
            name, _, args = fields[0].partition("(")
            by_macro += bool(args)
            entries.append((name, int(fields[1])))
    return sorted(entries, key=lambda e: e[1]), by_macro


def branch_lines(path):
    """The sets of lines in #elif/#else branches of groups other than
    '#if 0', and of lines kelt alone reads (none: kelt skips '#if 0' too)."""
    skipped, zero = set(), set()
    groups = []  # per open group: [condition is 0, in a later branch]
    continued = False
    with open(path, errors="replace") as source:
        for number, text in enumerate(source, 1):
            if any(g[1] and not g[0] for g in groups):
                skipped.add(number)
            directive = continued or text.lstrip(" \t").startswith("#")
            if directive and not continued:
                words = text.lstrip(" \t")[1:].split()
                word = words[0] if words else ""
                if word in ("if", "ifdef", "ifndef"):
                    groups.append([word == "if" and words[1:2] == ["0"], False])
                elif word in ("elif", "elifdef", "elifndef", "else") and groups:
                    groups[-1][1] = True
                elif word == "endif" and groups:
                    groups.pop()
            continued = directive and text.rstrip("\n").endswith("\\")
    return skipped, zero


def compare(tags, listed):
    """Returns (exact, by_rule, only_ctags, only_kelt)."""
    left = list(listed)
    exact, by_rule, missing = 0, 0, []
    for entry in tags:
        if entry in left:
            left.remove(entry)
            exact += 1
        else:
            missing.append(entry)
    only_ctags = []
    for name, line in missing:
        match = None
        for i, (kname, kline) in enumerate(left):
            later = [l for _, l in listed if l > kline]
            limit = min([kline + HEADER_SPAN] + [l - 1 for l in later])
            if kname == name and kline < line <= limit:
                match = i
                break
        if match is None:
            only_ctags.append((name, line))
        else:
            left.pop(match)
            by_rule += 1
    return exact, by_rule, only_ctags, left


def by_if_rule(path, only_ctags, only_kelt):
    """Splits the disagreements into those of the #if rule and the rest."""
    skipped, zero = branch_lines(path)
    oc = [e for e in only_ctags if e[1] not in skipped]
    ok = [e for e in only_kelt if e[1] not in zero]
    return len(only_ctags) - len(oc) + len(only_kelt) - len(ok), oc, ok


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("tree")
    parser.add_argument("--kelt", default=os.path.join(HERE, "..", "..", "build", "kelt"))
    parser.add_argument("--files", type=int, default=200)
    parser.add_argument("--seed", type=int, default=18)
    parser.add_argument("--options", default="-m")
    parser.add_argument("--show", action="store_true")
    args = parser.parse_args()
    kelt = os.path.abspath(args.kelt)
    options = args.options.split()

    files = sorted(os.path.join(d, f) for d, _, names in os.walk(args.tree) for f in names
                   if f.endswith(".c") and os.path.isfile(os.path.join(d, f)))
    if 0 < args.files < len(files):
        files = random.Random(args.seed).sample(files, args.files)

    scratch = tempfile.mkdtemp()
    try:
        def one(path):
            listed, by_macro = kelt_list(kelt, options, path, scratch)
            e, r, oc, ok = compare(ctags_list(path), listed)
            return path, (e, r) + by_if_rule(path, oc, ok) + (by_macro,)
        jobs = int(os.environ.get("KELT_CORPUS_JOBS", os.cpu_count() or 1))
        with ThreadPoolExecutor(max_workers=jobs) as pool:
            results = list(pool.map(one, files))
    finally:
        shutil.rmtree(scratch)

    exact = by_rule = by_if = only_ctags = only_kelt = macro_made = 0
    for path, (e, r, i, oc, ok, m) in sorted(results):
        exact, by_rule, by_if = exact + e, by_rule + r, by_if + i
        macro_made += m
        only_ctags, only_kelt = only_ctags + len(oc), only_kelt + len(ok)
        if args.show:
            for name, line in oc:
                print(f"ctags only: {path}:{line} {name}")
            for name, line in ok:
                print(f"kelt only:  {path}:{line} {name}")
    total = exact + by_rule + by_if + only_ctags + only_kelt
    print(f"files: {len(files)}, functions: {total} "
          f"(agree {exact}, by the header rule {by_rule}, by the #if rule {by_if}, "
          f"ctags only {only_ctags}, kelt only {only_kelt}); "
          f"listed by kelt as made by a macro: {macro_made}")
    if total:
        print(f"agreement: {100 * exact / total:.1f}% on names and lines, "
              f"{100 * (exact + by_rule) / total:.1f}% with the header rule, "
              f"{100 * (exact + by_rule + by_if) / total:.1f}% with the #if rule too")
    return 0


if __name__ == "__main__":
    sys.exit(main())
