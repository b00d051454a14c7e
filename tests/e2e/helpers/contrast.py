#!/usr/bin/python3
# The text contrast of a region of a screenshot, as WCAG 2 defines it: the background is the
# region's most frequent colour, the text the pixel that differs most from it in relative
# luminance. Prints "background-luminance contrast-ratio"; exit status 1 when the region holds
# a single colour (no text at all).
#
# Usage: contrast.py IMAGE.png X Y WIDTH HEIGHT   (needs ImageMagick's convert)
import collections
import re
import subprocess
import sys


def channel(c):
    c = c / 255.0
    return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4


def luminance(rgb):
    r, g, b = rgb
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def main():
    image, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
    text = subprocess.run(["convert", image, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                           "-depth", "8", "txt:-"], check=True, capture_output=True,
                          text=True).stdout
    pixels = []
    for line in text.splitlines()[1:]:
        m = re.search(r"\(\s*(\d+),\s*(\d+),\s*(\d+)", line)
        if m:
            pixels.append(tuple(int(v) for v in m.groups()))
    if not pixels:
        return 1
    background = collections.Counter(pixels).most_common(1)[0][0]
    lb = luminance(background)
    lt = max((luminance(p) for p in pixels), key=lambda l: abs(l - lb))
    if lt == lb:
        return 1
    ratio = (max(lb, lt) + 0.05) / (min(lb, lt) + 0.05)
    print("%.3f %.2f" % (lb, ratio))
    return 0


sys.exit(main())
