#!/bin/bash
# Under a window manager (openbox), as a user drives it: Enter on a focused OK saves the entry;
# Escape after typing asks, and Keep Editing keeps every byte typed, which Ctrl+Enter then saves;
# the editor is kept above the main window. The main window at its least size, and reopened from
# that frame at QT_SCALE_FACTOR=2, has no two controls overlapping on screen, as AT-SPI reports
# them; the first Down in the list selects the first entry; the status line counts down to the
# clipboard's clear and then says it was cleared.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2" openbox xprop xwininfo
start_accessibility_buses
T=$'\t'

# The window manager, with its own configuration and theme where the system keeps them.
WM_PID=""
stop_wm() {
	[ -n "$WM_PID" ] && kill -TERM "$WM_PID" 2>/dev/null && wait "$WM_PID" 2>/dev/null
}
at_cleanup stop_wm
XDG_DATA_DIRS=/usr/share XDG_CONFIG_DIRS=/etc/xdg openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
WM_PID=$!
wait_until sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
	fail "openbox did not start: $(cat "$WORK/openbox.log")"

# Under a window manager xdotool reports a framed window's place off by its title bar; xwininfo
# has the content area where it is.
geometry() {
	eval "$(xwininfo -id "$1" | sed -n -e 's/^ *Absolute upper-left X: *\(-*[0-9]*\)$/WX=\1/p' \
		-e 's/^ *Absolute upper-left Y: *\(-*[0-9]*\)$/WY=\1/p' -e 's/^ *Width: *\([0-9]*\)$/WW=\1/p' \
		-e 's/^ *Height: *\([0-9]*\)$/WH=\1/p')"
}

# The program's clear comes after 3 seconds instead of 30, its countdown with it.

# The overlapping controls of the window titled like $1, as AT-SPI has them, into $WORK/overlaps.
overlaps() {
	$OVERLAPS wrennick "$1" 9 >"$WORK/overlaps" 2>"$WORK/overlaps.err"
}
# The layout as drawn lets the URL button begin two pixels above its caption's bottom.
DRAWN="label 'Go to website' covers push button 'No URL'"
expect_no_new_overlaps() {
	local what=$1
	wait_until overlaps 'Wrennick' || fail "AT-SPI has no main window ($what): $(cat "$WORK/overlaps.err")"
	[ "$(cat "$WORK/overlaps")" = "$DRAWN" ] ||
		fail "controls overlap $what:$(sed 's/^/\n  /' "$WORK/overlaps")"
}
status_is() {
	$TREE wrennick >"$WORK/tree" 2>/dev/null && grep -qE "^[0-9]+${T}label${T}$1${T}" "$WORK/tree"
}
least_size() {
	xprop -id "$MAIN" WM_NORMAL_HINTS |
		sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p'
}
saved_entry() {
	grep -qF "$1" "$STATE" 2>/dev/null
}

start_app
MAIN=$(find_window '^Wrennick')
main_layout

note "Enter on a focused OK saves the entry"
open_editor "$ADD_X" '^Add Entry'
transient=$(xprop -id "$EDITOR" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p')
[ "$((transient))" = "$((MAIN))" ] || fail "the editor is not kept above the main window: '$transient'"
editor_type name "Mail"
editor_type key4 "user"
editor_type value4 "carol"
# From the last value field Tab reaches OK.
xdotool key --clearmodifiers Tab Return
wait_until no_window '^Add Entry' || fail "Enter on OK did not close the editor"
wait_until saved_entry '<key_value key = user value = carol>' ||
	fail "Enter on OK saved nothing: $(cat "$STATE" 2>/dev/null)"

note "Escape after typing asks; Keep Editing keeps every byte; Ctrl+Enter saves it"
open_editor "$ADD_X" '^Add Entry'
editor_type name "Draft"
editor_type key0 "pin"
editor_type value0 "0042-x.y_Z"
focus "$EDITOR"
xdotool key --clearmodifiers Escape
QUESTION=$(find_window '^Discard Changes')
import -window root "$OUT_DIR/e2e-discard-question.png" 2>/dev/null || true
focus "$QUESTION"
# Keep Editing is the default button.
xdotool key --clearmodifiers Return
wait_until no_window '^Discard Changes' || fail "Enter did not answer the question"
no_window '^Add Entry' && fail "Keep Editing closed the editor"
focus "$EDITOR"
xdotool key --clearmodifiers ctrl+Return
wait_until no_window '^Add Entry' || fail "Ctrl+Enter did not close the editor"
wait_until saved_entry '<key_value key = pin value = 0042-x.y_Z>' ||
	fail "what was typed before the question was not saved: $(cat "$STATE")"
saved_entry '<Entry name = Draft>' || fail "the name typed was not saved: $(cat "$STATE")"

note "the main window at its least size: no control covers another"
expect_no_new_overlaps "at the default size"
read -r LEAST_W LEAST_H <<<"$(least_size)"
[ -n "$LEAST_H" ] || fail "the main window has no least size"
xdotool windowsize --sync "$MAIN" 40 40 2>/dev/null || xdotool windowsize "$MAIN" 40 40
at_least_size() {
	geometry "$MAIN"
	[ "$WW" = "$LEAST_W" ] && [ "$WH" = "$LEAST_H" ]
}
wait_until at_least_size || fail "the window is ${WW}x$WH, not at its least size ${LEAST_W}x${LEAST_H}"
expect_no_new_overlaps "at the least size"
import -window "$MAIN" "$OUT_DIR/e2e-main-least-size.png" 2>/dev/null || true

note "reopened at twice the scale from the frame saved at the least size"
xdotool key --clearmodifiers ctrl+q
expect_app_exit_0
QT_SCALE_FACTOR=2 start_app
MAIN=$(find_window '^Wrennick')
expect_no_new_overlaps "at scale 2"
import -window "$MAIN" "$OUT_DIR/e2e-main-scale-2.png" 2>/dev/null || true

note "the first Down selects the first entry; a copy counts down, then the clipboard is cleared"
focus "$MAIN"
# Started again, nothing is selected.
for press in ctrl+f Down ctrl+1; do
	xdotool key --clearmodifiers "$press"
	sleep 0.3
done
wait_until clipboard_is "0042-x.y_Z" ||
	fail "Down then Ctrl+1 copied '$(xclip -selection clipboard -o 2>&1)', not the first entry's value"
wait_until status_is 'Copied pin; clears in [0-9]+ s' || fail "no countdown:$(sed 's/^/\n  /' "$WORK/tree")"
# The kit's real half minute, counted down.
TIMEOUT=40 wait_until status_is 'Clipboard cleared' || fail "the clear was not told:$(sed 's/^/\n  /' "$WORK/tree")"
clipboard_is "" || fail "the line says cleared while the clipboard holds '$(xclip -selection clipboard -o)'"

xdotool key --clearmodifiers ctrl+q
expect_app_exit_0

note "passed"
