#!/bin/bash
# The layout follows the desktop's text size (qt6ct's general font): at 16 points the main window
# and its controls are 1.6 times as large, in the same proportions, none covering another; at 1
# and at 200 points the window still opens whole on the screen, its controls apart. Each start
# is a first one, at the default frame.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2" xwininfo
start_accessibility_buses
[ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/libqt6ct.so ] ||
	[ -n "$(find /usr/lib -name libqt6ct.so 2>/dev/null | head -n 1)" ] ||
	fail "qt6ct is not installed"
export QT_QPA_PLATFORMTHEME=qt6ct
DRAWN="label 'Go to website' covers push button 'No URL'"

# The desktop's general font at that size, in points.
desktop_font() {
	mkdir -p "$XDG_CONFIG_HOME/qt6ct"
	printf '[Fonts]\ngeneral="DejaVu Sans,%s,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"\nfixed="DejaVu Sans Mono,%s,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"\n' \
		"$1" "$1" >"$XDG_CONFIG_HOME/qt6ct/qt6ct.conf"
}
# Sets WW, WH: the window's size in pixels.
size_of() {
	eval "$(xwininfo -id "$1" | sed -n -e 's/^ *Width: *\([0-9]*\)$/WW=\1/p' \
		-e 's/^ *Height: *\([0-9]*\)$/WH=\1/p' -e 's/^ *Absolute upper-left X: *\(-*[0-9]*\)$/WX=\1/p' \
		-e 's/^ *Absolute upper-left Y: *\(-*[0-9]*\)$/WY=\1/p')"
}
# The Add button's width against its window's, as AT-SPI has them (in the units the window
# is laid out in, whatever the scale).
add_width() {
	env XDG_DATA_DIRS=/usr/local/share:/usr/share /usr/bin/python3 -c '
import sys, pyatspi
def find(node):
    for i in range(node.childCount):
        c = node.getChildAtIndex(i)
        if c is None:
            continue
        if c.getRoleName() == "push button" and c.name == "Add":
            return float(c.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width)
        w = find(c)
        if w:
            return w
    return 0
d = pyatspi.Registry.getDesktop(0)
for i in range(d.childCount):
    a = d.getChildAtIndex(i)
    if a is not None and (a.name or "").lower() == "wrennick":
        for j in range(a.childCount):
            w = a.getChildAtIndex(j)
            if w is not None and (w.name or "").startswith("Wrennick"):
                print("%.4f" % (find(w) / w.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width))
'
}
overlaps_drawn() {
	$OVERLAPS wrennick Wrennick 9 >"$WORK/overlaps" 2>"$WORK/overlaps.err" &&
		[ "$(cat "$WORK/overlaps")" = "$DRAWN" ]
}
# Starts on a fresh settings folder with the desktop font at $1 points; sets MAIN, WW, WH, ADD_W.
start_at() {
	rm -rf "$XDG_CONFIG_HOME/Hollowfen"
	desktop_font "$1"
	start_app
	MAIN=$(find_window '^Wrennick')
	wait_until overlaps_drawn || fail "at $1 points controls overlap:$(sed 's/^/\n  /' "$WORK/overlaps")"
	size_of "$MAIN"
	ADD_W=$(add_width)
	import -window "$MAIN" "$OUT_DIR/e2e-desktop-text-$1pt.png" 2>/dev/null || true
}
quit_app() {
	kill -TERM "$APP_PID"
	expect_app_exit_0
}
# True when a and b differ by less than 3 percent of b.
near() {
	awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d < 0.03 * b) }'
}

note "the layout's own text size"
start_at 10
W10=$WW H10=$WH A10=$ADD_W
[ -n "$A10" ] || fail "AT-SPI has no Add button"
[ "$W10" = 361 ] && [ "$H10" = 301 ] || fail "at 10 points the window is ${W10}x$H10, not 361x301"
quit_app

note "16 points: 1.6 times as large, in the same proportions"
start_at 16
near "$WW" "$(awk -v w="$W10" 'BEGIN { print w * 1.6 }')" || fail "at 16 points the window is $WW wide, not 1.6 x $W10"
near "$WH" "$(awk -v h="$H10" 'BEGIN { print h * 1.6 }')" || fail "at 16 points the window is $WH high, not 1.6 x $H10"
[ -n "$ADD_W" ] || fail "AT-SPI has no Add button"
near "$ADD_W" "$A10" || fail "the Add button is $ADD_W of the window's width at 16 points, $A10 at 10"
quit_app

for points in 1 200; do
	note "$points points: the window opens whole on the screen"
	start_at "$points"
	[ "$WX" -ge 0 ] && [ "$WY" -ge 0 ] && [ $((WX + WW)) -le 1024 ] && [ $((WY + WH)) -le 768 ] ||
		fail "at $points points the window ${WW}x$WH+$WX+$WY leaves the 1024x768 screen"
	quit_app
done

note "passed"
