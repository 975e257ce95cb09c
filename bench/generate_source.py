#!/usr/bin/env python3
"""Writes a realistic C source of about the given size, the same text for
the same size and seed: a header of includes and macros, then many functions
with nested if/else chains, loops, switches, block and line comments, string
and character literals and initializers, nested ones among them.

Usage: generate_source.py SIZE_MB OUTPUT [SEED]
"""
import random
import sys

WORDS = ["count", "index", "total", "value", "buffer", "length", "state", "flag",
         "limit", "offset", "result", "node", "entry", "size", "width", "height"]
OPS = ["+", "-", "*", "<<", "&", "|", "^"]
CMPS = ["<", ">", "==", "!=", "<=", ">="]
# no '\\': a lexical scanner takes its closing quote for an escaped one
CHARS = ["'a'", "'\\n'", "'\\''", "'{'", "'}'", "';'", "' '"]
HEADER = """#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define LIMIT 4096
#define SQUARE(x) ((x) * (x))

struct pair { const char *name; int value; };

"""


class Writer:
    def __init__(self, rng):
        self.rng = rng
        self.lines = []
        self.depth = 1

    def line(self, text):
        self.lines.append("    " * self.depth + text)

    def name(self):
        return self.rng.choice(WORDS) + str(self.rng.randint(0, 99))

    def expr(self):
        r = self.rng
        return "%s %s %d" % (self.name(), r.choice(OPS), r.randint(1, 4096))

    def cond(self):
        if self.rng.random() < 0.15:
            return "%s[%s] == %s" % (self.name(), self.name(), self.rng.choice(CHARS))
        return "%s %s %s" % (self.name(), self.rng.choice(CMPS), self.expr())

    def comment(self):
        return "%s of the %s" % (self.name(), self.name())

    def statement(self):
        r = self.rng
        pick = r.randint(0, 6)
        if pick == 0:
            self.line('printf("%%d items in %s\\n", %s);' % (self.name(), self.name()))
        elif pick == 1:
            self.line("%s = %s(%s, %s);" % (self.name(), self.name(), self.expr(), self.name()))
        elif pick == 2:
            self.line("/* keep %s within the %s of the %s */" % (self.name(), self.name(), self.name()))
            self.line("%s += %s;" % (self.name(), self.expr()))
        elif pick == 3:
            # a line comment stands on its own line: text between a statement
            # and the brace that closes an if chain would end the chain there
            self.line("// %s" % self.comment())
            self.line("%s = %s;" % (self.name(), self.expr()))
        else:
            self.line("%s = %s;" % (self.name(), self.expr()))

    def block(self, nest):
        for _ in range(self.rng.randint(1, 3)):
            self.structure(nest) if nest > 0 and self.rng.random() < 0.45 else self.statement()

    def body(self, head, nest, tail="}"):
        self.line(head + " {")
        self.depth += 1
        self.block(nest - 1)
        self.depth -= 1
        self.line(tail)

    def structure(self, nest):
        r = self.rng
        pick = r.randint(0, 5)
        if pick == 0:
            self.body("if (%s)" % self.cond(), nest)
            for _ in range(r.randint(0, 2)):
                self.lines[-1] += " else if (%s) {" % self.cond()
                self.depth += 1
                self.block(nest - 1)
                self.depth -= 1
                self.line("}")
            if r.random() < 0.5:
                self.lines[-1] += " else {"
                self.depth += 1
                self.block(nest - 1)
                self.depth -= 1
                self.line("}")
        elif pick == 1:
            self.body("for (i = 0; i < %s; i++)" % self.name(), nest)
        elif pick == 2:
            self.body("while (%s)" % self.cond(), nest)
        elif pick == 3:
            self.body("do", nest, "} while (%s);" % self.cond())
        elif pick == 4:
            self.line("switch (%s) {" % self.name())
            for k in range(r.randint(2, 4)):
                self.line("case %d:" % k)
                self.depth += 1
                self.statement()
                self.line("break;")
                self.depth -= 1
            self.line("default:")
            self.depth += 1
            self.statement()
            self.depth -= 1
            self.line("}")
        else:
            self.line("if (%s)" % self.cond())
            self.depth += 1
            self.statement()
            self.depth -= 1

    def function(self, n):
        r = self.rng
        self.depth = 0
        self.line("/* %s: computes the %s of a %s */" % (self.name(), self.name(), self.name()))
        self.line("static int table_%d[4] = { %d, %d, %d, %d };" % (n, *(r.randint(0, 99) for _ in range(4))))
        if r.random() < 0.3:
            self.line("static const struct pair names_%d[] = {" % n)
            for k in range(r.randint(1, 3)):
                self.line('    { "%s", %d },' % (self.name(), k))
            self.line("};")
        self.line("int function_%d(int %s, const char *%s)" % (n, self.name(), self.name()))
        self.line("{")
        self.depth = 1
        self.line("int i, %s = 0;" % self.name())
        for _ in range(r.randint(2, 5)):
            self.structure(3)
        self.line("return %s;" % self.name())
        self.depth = 0
        self.line("}")
        self.line("")


def main():
    size = int(float(sys.argv[1]) * 1024 * 1024)
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    writer = Writer(random.Random(seed))
    written = 0
    n = 0
    with open(sys.argv[2], "w") as out:
        out.write(HEADER)
        written = len(HEADER)
        while written < size:
            writer.lines = []
            writer.function(n)
            text = "\n".join(writer.lines) + "\n"
            out.write(text)
            written += len(text)
            n += 1


if __name__ == "__main__":
    main()
