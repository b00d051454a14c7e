#!/usr/bin/python3
# Prints what a screen reader finds of one application through AT-SPI: one line per accessible
# object, "depth<TAB>role<TAB>name<TAB>description", in tree order. Exit status 1 when the
# application is not on the accessibility bus.
#
# Usage: a11y_tree.py APPLICATION-NAME
import sys

import pyatspi


def walk(node, depth, out):
    try:
        role = node.getRoleName()
        name = node.name or ""
        description = node.description or ""
    except Exception:
        return
    clean = lambda s: s.replace("\t", " ").replace("\n", " ")
    out.append("%d\t%s\t%s\t%s" % (depth, role, clean(name), clean(description)))
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, out)


def main():
    wanted = sys.argv[1].lower()
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and (app.name or "").lower() == wanted:
            lines = []
            walk(app, 0, lines)
            print("\n".join(lines))
            return 0
    return 1


sys.exit(main())
