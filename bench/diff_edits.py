#!/usr/bin/env python3
"""Real-looking edits of C functions, for bench/diff.sh and the trials of -d.

Usage: bench/diff_edits.py TREE COUNT [SEED]

Edits COUNT functions of the .c files below TREE in place (a copy: the tree
is written), chosen by a seeded shuffle, one edit each, by turns: a
statement inserted at the top of the body, an if's condition widened, a
statement removed, two statements swapped (a move), a guarded statement
added. Prints the number of functions and files edited.
"""
import os
import random
import re
import sys

# A function: a header line that starts at column 0 and a '{' alone on the
# next line, up to the next '}' alone at column 0.
FUNCTION = re.compile(r'^[A-Za-z_][^\n;]*\)\n\{\n(.*?)^\}\n', re.M | re.S)
# A whole statement on one line of its own, one tab deep.
SIMPLE = re.compile(r'^\t[a-z_][a-z_0-9]*(?:\s*(?:=|\+=|\(|->|\.)[^;{}]*)?;\n', re.M)


def insert_top(body):
    return '\tkelt_trace(__func__);\n' + body


def widen_if(body):
    return body.replace('\tif (', '\tif (kelt_on && ', 1) if '\tif (' in body else None


def remove_statement(body):
    m = SIMPLE.search(body)
    return body[:m.start()] + body[m.end():] if m else None


def swap_statements(body):
    found = list(SIMPLE.finditer(body))
    for a, b in zip(found, found[1:]):
        if a.end() == b.start() and a.group() != b.group():
            return body[:a.start()] + b.group() + a.group() + body[b.end():]
    return None


def add_guarded(body):
    return '\tif (kelt_debug)\n\t\tkelt_trace(__LINE__);\n' + body


EDITS = [insert_top, widen_if, remove_statement, swap_statements, add_guarded]


def main():
    tree, count = sys.argv[1], int(sys.argv[2])
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    places = []
    for top, _, names in os.walk(tree):
        for name in sorted(names):
            if name.endswith('.c'):
                path = os.path.join(top, name)
                with open(path, encoding='latin-1') as f:
                    text = f.read()
                places += [(path, m.start()) for m in FUNCTION.finditer(text)]
    places.sort()
    random.Random(seed).shuffle(places)
    chosen = {}
    for path, at in places:
        chosen.setdefault(path, []).append(at)
        if sum(len(v) for v in chosen.values()) >= count * 2:
            break
    edited = files = turn = 0
    for path, starts in sorted(chosen.items()):
        with open(path, encoding='latin-1') as f:
            text = f.read()
        changed = False
        # from the end, so that the earlier offsets stay valid
        for at in sorted(starts, reverse=True):
            if edited >= count:
                break
            m = FUNCTION.match(text, at)
            if not m:
                continue
            body = EDITS[turn % len(EDITS)](m.group(1))
            if body is None:
                continue
            turn += 1
            edited += 1
            changed = True
            text = text[:m.start(1)] + body + text[m.end(1):]
        if changed:
            files += 1
            with open(path, 'w', encoding='latin-1') as f:
                f.write(text)
    print(edited, 'functions edited in', files, 'files')


main()
