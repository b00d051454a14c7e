#!/bin/bash
# One copy runs. Under a window manager (openbox) on the private X server: with the main window
# minimized, or covered by another window that has the focus, a second start exits with status
# 0 at once, leaves the state file alone and brings the main window back to the front, active.
# A first copy killed outright does not keep the next start from running normally.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2" openbox xprop xmessage inotifywait
WM_PID=""
OTHER_PID=""
cleanup() {
	for pid in $OTHER_PID $WM_PID; do
		kill -TERM "$pid" 2>/dev/null
		wait "$pid" 2>/dev/null
	done
	e2e_cleanup
}
trap cleanup EXIT

# The window manager reads its own configuration and theme from the system folders.
XDG_CONFIG_DIRS=/etc/xdg XDG_DATA_DIRS=/usr/share openbox --sm-disable >"$WORK/wm.log" 2>&1 &
WM_PID=$!
wm_ready() {
	xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
wait_until wm_ready || fail "openbox did not start: $(cat "$WORK/wm.log")"

active_window() {
	xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p'
}
is_active() {
	[ "$(active_window)" = "$(printf '0x%x' "$1")" ]
}
# The topmost managed window, in the window manager's stacking order.
is_on_top() {
	local top
	top=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed 's/.*, //; s/.*# //')
	[ "$top" = "$(printf '0x%x' "$1")" ]
}
wm_state_is() {
	xprop -id "$1" WM_STATE 2>/dev/null | grep -q "window state: $2"
}

# A prepared state, so that the first copy has read a file that is there.
state_entry 'Bank url = http://bank.example/login' user alice | write_state

# Another client's window over the main window, with the focus.
cover_with_other_window() {
	if [ -z "$OTHER_PID" ]; then
		xmessage -name wn-other -geometry 600x500+50+30 "another program" 2>>"$WORK/other.log" &
		OTHER_PID=$!
	fi
	OTHER=$(find_window '^wn-other$')
	xdotool windowactivate --sync "$OTHER" 2>/dev/null
	wait_until is_active "$OTHER" || fail "the other window did not get the focus"
	wait_until is_on_top "$OTHER" || fail "the other window is not on top"
}

note "the first copy"
start_app
MAIN=$(find_window '^Wrennick')
wait_until is_active "$MAIN" || fail "the main window was never active"
[ "$(our_copies)" = 1 ] || fail "$(our_copies) copies run after the first start"

note "minimized and covered: a second start brings the main window back"
cover_with_other_window
xdotool windowminimize "$MAIN"
wait_until wm_state_is "$MAIN" Iconic || fail "the main window did not minimize"
# Started by a launcher: the running copy ends the launcher's busy feedback for that id.
WATCH="$OUT_DIR/wn_startup_watch"
[ -x "$WATCH" ] || fail "no $WATCH"
"$WATCH" 20 >"$WORK/startup.log" 2>&1 &
WATCH_PID=$!
wait_until grep -q ready "$WORK/startup.log" || fail "the startup watcher did not start"
DESKTOP_STARTUP_ID="wn-e2e-launcher_TIME12345" second_start
wait "$WATCH_PID" || fail "no startup notification message: $(cat "$WORK/startup.log")"
grep -qx 'remove: ID=wn-e2e-launcher_TIME12345' "$WORK/startup.log" ||
	fail "the startup notification message was: $(cat "$WORK/startup.log")"
wait_until wm_state_is "$MAIN" Normal || fail "the main window is still minimized"
wait_until is_active "$MAIN" || fail "the main window is not active (active: $(active_window))"
wait_until is_on_top "$MAIN" || fail "the main window is not on top"
import -window root "$OUT_DIR/e2e-single-launch.png" || fail "no screenshot"

note "covered only: a second start raises and activates it"
cover_with_other_window
second_start
wait_until is_active "$MAIN" || fail "the main window is not active (active: $(active_window))"
wait_until is_on_top "$MAIN" || fail "the main window is not on top"

note "a first copy killed outright does not stop the next start"
kill -KILL "$APP_PID"
wait "$APP_PID" 2>/dev/null
APP_PID=""
ls "$XDG_RUNTIME_DIR"/*/*.sock >/dev/null 2>&1 || fail "the killed copy left no socket to take over"
start_app
MAIN=$(find_window '^Wrennick')
kill -0 "$APP_PID" 2>/dev/null || fail "the new copy did not stay up"
[ "$(our_copies)" = 1 ] || fail "$(our_copies) copies run after the new start"
cover_with_other_window
second_start
wait_until is_active "$MAIN" || fail "the new copy's window is not active"

note "the running copy quits normally"
kill -TERM "$APP_PID"
expect_app_exit_0
[ "$(our_copies)" = 0 ] || fail "copies are left"

note "passed"
