#!/bin/bash
# What a desktop's task bar reads off the program's windows under X11: the window class that
# the desktop entry's StartupWMClass names, and the icon (_NET_WM_ICON), the same image as the
# installed icons. Run from the build folder, so the icon cannot come from an installed theme.
#
# Arguments: the wrennick executable, the build folder, the source folder.

SOURCE_DIR=$3
. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2"
command -v xprop >/dev/null || fail "xprop is not installed (tools/install-deps.sh)"

DESKTOP="$SOURCE_DIR/dist/net.hollowfen.Wrennick.desktop"
WM_CLASS_WANTED=$(sed -n 's/^StartupWMClass=//p' "$DESKTOP")
EXEC=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$DESKTOP")
[ -n "$WM_CLASS_WANTED" ] || fail "the desktop entry has no StartupWMClass"

# The icon of the given size from a window's _NET_WM_ICON, as "r g b a" lines, or nothing.
window_icon() {
	xprop -id "$1" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= *//' | tr ',' '\n' |
		awk -v want="$2" '
			{ v[n++] = $1 + 0 }
			END {
				i = 0
				while (i + 2 <= n) {
					w = v[i]; h = v[i + 1]
					if (w == want && h == want) {
						for (p = i + 2; p < i + 2 + w * h; p++) {
							x = v[p]
							a = int(x / 16777216) % 256; r = int(x / 65536) % 256
							g = int(x / 256) % 256; b = x % 256
							print r, g, b, a
						}
						exit
					}
					i += 2 + w * h
				}
			}'
}
# The same from a PNG file.
png_pixels() {
	convert "$1" -depth 8 rgba:- | od -An -v -tu1 | tr -s ' ' '\n' | grep -v '^$' |
		paste -d ' ' - - - -
}
# Checks the window's class and its icon at the given sizes.
check_window() {
	local window=$1 what=$2 class size
	class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = //p')
	[ "$class" = "\"$EXEC\", \"$WM_CLASS_WANTED\"" ] ||
		fail "the $what's WM_CLASS is $class, the desktop entry wants \"$EXEC\", \"$WM_CLASS_WANTED\""
	xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (' || fail "the $what has no _NET_WM_ICON"
	for size in 16 32 48; do
		window_icon "$window" "$size" >"$WORK/window-$size"
		[ -s "$WORK/window-$size" ] || fail "the $what's icon has no ${size}x$size image"
		png_pixels "$SOURCE_DIR/dist/icons/net.hollowfen.Wrennick-$size.png" >"$WORK/png-$size"
		# Equal but for the rounding of a translucent edge pixel's colour.
		paste -d ' ' "$WORK/window-$size" "$WORK/png-$size" | awk -v what="$what" -v size="$size" '
			function off(a, b) { return a > b ? a - b : b - a }
			NF != 8 { bad = "the sizes differ"; exit }
			off($4, $8) > 1 || ($8 > 0 && (off($1, $5) > 8 || off($2, $6) > 8 || off($3, $7) > 8)) {
				bad = "pixel " NR - 1 ": " $1 " " $2 " " $3 " " $4 " is not " $5 " " $6 " " $7 " " $8
				exit
			}
			END { if (bad != "" || NR != size * size) { print bad; exit 1 } }' >"$WORK/differ" ||
			fail "the $what's ${size}x$size icon is not the installed one: $(cat "$WORK/differ")"
	done
}

note "the main window"
start_app
MAIN=$(find_window '^Wrennick')
check_window "$MAIN" "main window"

note "the editor"
main_layout
click_at "$ADD_X" "$BUTTONS_Y"
EDITOR=$(find_window '^Add Entry')
check_window "$EDITOR" "editor"

kill -TERM "$APP_PID"
expect_app_exit_0

note "passed"
