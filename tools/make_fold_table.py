#!/usr/bin/env python3
"""Writes entries/WnFoldTable.inc: the simple case folding of every cased code point, as runs.

A run (first, last, delta, step) folds first, first + step, ... last to code point + delta; the
code points between, when step is 2, fold to themselves. Only one-to-one foldings are kept (the
"C" and "S" lines of Unicode's folding), so a folded text has as many characters as it had."""
import sys
import unicodedata


def simple_fold(c):
    # Full folding where it gives one character (Cherokee folds to its capitals), else the
    # simple lower case (U+1E9E to U+00DF) where that is one character.
    for mapped in (chr(c).casefold(), chr(c).lower()):
        if len(mapped) == 1:
            return ord(mapped)
    return c


def runs():
    pairs = [(c, simple_fold(c) - c) for c in range(0x110000)
             if not 0xD800 <= c <= 0xDFFF and simple_fold(c) != c]
    out = []
    for c, delta in pairs:
        if out:
            first, last, d, step = out[-1]
            if d == delta and (c - last) == step:
                out[-1] = (first, c, d, step)
                continue
            if d == delta and first == last and c - last in (1, 2):
                out[-1] = (first, c, d, c - last)
                continue
        out.append((c, c, delta, 1))
    return out


def main():
    table = runs()
    lines = ["// Made by tools/make_fold_table.py from Unicode %s; do not edit." %
             unicodedata.unidata_version,
             "// {first, last, delta, step}: see WnTextFold.cpp."]
    for first, last, delta, step in table:
        lines.append("{0x%X, 0x%X, %d, %d}," % (first, last, delta, step))
    sys.stdout.write("\n".join(lines) + "\n")


main()
