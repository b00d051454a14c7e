#!/usr/bin/python3
# Prints, one per line, each pair of controls of an application's window that share more than an
# edge line on screen, as a screen reader finds them through AT-SPI ("name covers name"), and
# each control that leaves its window ("name leaves the window"). The controls are the shown
# push buttons, labels and lists of the window titled like the pattern. Exit status 1 when the
# application or the window is not on the accessibility bus, 2 when fewer than MIN controls are.
#
# Usage: a11y_overlaps.py APPLICATION-NAME WINDOW-TITLE-PREFIX MIN
import sys

import pyatspi

ROLES = {"push button", "label", "list"}


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.x + box.width, box.y + box.height)


def controls(node, out):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        try:
            showing = child.getState().contains(pyatspi.STATE_SHOWING)
            role = child.getRoleName()
        except Exception:
            continue
        if not showing:
            continue
        if role in ROLES:
            out.append(("%s '%s'" % (role, child.name or ""), extents(child)))
        if role != "list":
            controls(child, out)


def main():
    wanted, title, least = sys.argv[1].lower(), sys.argv[2], int(sys.argv[3])
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or (app.name or "").lower() != wanted:
            continue
        for j in range(app.childCount):
            window = app.getChildAtIndex(j)
            if window is None or not (window.name or "").startswith(title):
                continue
            found = []
            controls(window, found)
            if len(found) < least:
                return 2
            wl, wt, wr, wb = extents(window)
            lines = []
            for k, (name, (l, t, r, b)) in enumerate(found):
                if l < wl or t < wt or r > wr or b > wb:
                    lines.append("%s leaves the window" % name)
                for other, (l2, t2, r2, b2) in found[k + 1:]:
                    # More than an edge line: the layout lets a caption's bottom line be the
                    # list's frame line.
                    if l < r2 - 1 and l2 < r - 1 and t < b2 - 1 and t2 < b - 1:
                        lines.append("%s covers %s" % (name, other))
            print("\n".join(sorted(lines)))
            return 0
    return 1


sys.exit(main())
