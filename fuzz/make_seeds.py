#!/usr/bin/env python3
"""Writes the fuzz seed corpus fuzz/seeds/ from the sources of the
end-to-end case tables (tests/e2e/*_test.cpp): every string literal there
that reads like a C source (it ends in a line feed and holds a brace, a
semicolon or a keyword), and texts longer than a workfile record, some of
them UTF-8 or holding control bytes where the writer cuts them. Each source
gives two seeds: one with the default options and one with a header that
picks some options (see fuzz_run.cpp);
a source that holds a call followed by a brace or a name, as control macros
are, an #if line, or a name with arguments and ';' behind a brace, as a do
loop's foot made by a macro, gives a third one with -m -w -t -x; every 16th, with the two after it,
gives a seed of several sources. The checked-in seeds also keep those of
earlier versions of the tables."""
import hashlib
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
LITERALS = re.compile(r'((?:"(?:[^"\\\n]|\\.)*"\s*)+)')
PIECE = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
ESCAPES = {'n': b'\n', 't': b'\t', 'r': b'\r', '\\': b'\\', '"': b'"', "'": b"'", '0': b'\0',
           'f': b'\f'}
LOOKS_LIKE_C = re.compile(rb'[{};]|\b(if|else|elsif|switch|case|default|for|while|do)\b')
# the console texts of the tables are no sources
CONSOLE = re.compile(rb'qxs|Structogramm|structure not')
# a name, its arguments and a brace or a name behind them
CONTROL_MACRO = re.compile(rb'[A-Za-z_]\w*\s*\([^;{}]*\)\s*[{A-Za-z_]')
# what else -m reads its own way: a conditional group, a do loop's foot
MODERN_ONLY = re.compile(rb'^[ \t]*#[ \t]*(if|elif)\b|\}\s*[A-Za-z_]\w*\s*\([^;{}]*\)\s*;', re.M)


def unescape(text):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c != '\\':
            out += c.encode()
            i += 1
            continue
        nxt = text[i + 1]
        if nxt == 'x':
            m = re.match(r'[0-9a-fA-F]+', text[i + 2:])
            out.append(int(m.group(0), 16) & 0xFF)
            i += 2 + len(m.group(0))
        else:
            out += ESCAPES.get(nxt, nxt.encode())
            i += 2
    return bytes(out)


def sources():
    found = []
    for path in sorted((ROOT / 'tests' / 'e2e').glob('*_test.cpp')):
        for group in LITERALS.findall(path.read_text()):
            text = unescape(''.join(PIECE.findall(group)))
            if (text.endswith(b'\n') and LOOKS_LIKE_C.search(text) and not CONSOLE.search(text)
                    and text not in found):
                found.append(text)
    return found


def long_texts():
    """Texts of about 2000 bytes, with a line end, UTF-8 or control bytes
    around the 1997th, in statements, comments, literals, conditions and a
    function header."""
    wide = '\u6f22'.encode()
    texts = [b'{' + b'a' * k + b'\n' + b'b;}\n' for k in range(1995, 1999)]
    texts += [b'{/*' + b'x' * k + '\u00e4\u00f6'.encode() * 4 + b' */}\n' for k in range(1990, 1994)]
    texts += [b'{ s = "' + wide * 700 + b'"; }\n', b'while (' + b'e' * 2100 + b') x;\n',
              b'{ /* a\x0cb\x1b\x7f\x00 */ ' + b'c\x0c' * 1000 + b' }\n',
              b'int g(void)\n{ y; }\nint f(' + b'p' * 1990 + b',\n' + b'q' * 100 + b')\n{ x; }\n']
    return texts


def main():
    out = ROOT / 'fuzz' / 'seeds'
    out.mkdir(exist_ok=True)
    for old in out.iterdir():
        old.unlink()
    # default options; -x -p40; -c -k -b12 -p80 -e6; -m -x; -l -p984; -x -p632 -l -ff;
    # -x -p40 with -l at the same time; -x -p40 twice at the same time
    headers = [bytes(5), bytes([0x02, 0, 40, 0, 0]), bytes([0x21, 12, 80, 0, 18]),
               bytes([0x02, 0x80, 0, 0, 0]), bytes([0, 0, 0, 0x40, 0]),
               bytes([0x02, 0, 0, 0x61, 0]), bytes([0x02, 0, 40, 0, 0x80]),
               bytes([0x02, 0, 40, 0, 0xC0])]
    # -m -w -t -x
    macro_header = bytes([0x16, 0x80, 0, 0, 0])
    found = sources() + long_texts()
    seeds = []
    for n, text in enumerate(found):
        extra = (macro_header,) if CONTROL_MACRO.search(text) or MODERN_ONLY.search(text) else ()
        seeds += [header + text for header in (headers[0], headers[1 + n % 7]) + extra]
    # several sources in one run, split at 0x01: -x -p40 -j3, and -m -j2
    for n in range(0, len(found) - 2, 16):
        header = bytes([0x02, 0, 40, 0x0c, 0]) if n % 32 == 0 else bytes([0, 0x80, 0, 0x08, 0])
        seeds.append(header + b'\x01'.join(found[n:n + 3]))
    for seed in seeds:
        name = hashlib.sha1(seed).hexdigest()[:16]
        (out / name).write_bytes(seed)


if __name__ == '__main__':
    main()
