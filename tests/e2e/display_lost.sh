#!/bin/bash
# The display goes away under the running program: its X server is killed, then, in a second
# run, its Wayland compositor (weston, headless). Each time the program ends by itself within a
# few seconds with status 1 and exactly one line on standard error, leaves no core file in its
# working folder, and the state file is whole: with the entry added just before the X server
# went, as it was saved at once.
#
# Arguments: the wrennick executable, the build folder.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2" weston

LOST_LINE="wrennick: the display connection was lost"

{
	state_entry 'Bank url = http://bank.example/login' user alice password '"two words"'
	state_entry '"Mail box"' login bob@example.org
} | write_state
chmod 600 "$STATE"
cp "$STATE" "$WORK/prepared"

# A crash or an abort would leave a core file here (where the system's core pattern allows).
mkdir "$WORK/cwd"
cd "$WORK/cwd" || fail "no working folder"
ulimit -c "$(ulimit -Hc)"

# Waits for the program to end by itself, within a few seconds, and checks how it ended.
expect_lost_end() {
	local TIMEOUT=10
	wait_app_exit "the program still runs ${TIMEOUT}s after the display went"
	[ "$APP_STATUS" -eq 1 ] || fail "the program exited with status $APP_STATUS, not 1"
	[ "$(cat "$WORK/app.log")" = "$LOST_LINE" ] || fail "the program's output is not the one line:
$(cat "$WORK/app.log")"
	[ -z "$(ls -A "$WORK/cwd")" ] || fail "left in the working folder: $(ls -A "$WORK/cwd")"
	cmp "$WORK/expected" "$STATE" || fail "the state file is not the one saved before:
$(diff "$WORK/expected" "$STATE")"
	: >"$WORK/app.log"
}

note "an entry is added, then the X server is killed under the program"
start_app
MAIN=$(find_window '^Wrennick')
main_layout
add_entry "Added" "user" "carol"
wait_until grep -q '<Entry name = Added>' "$STATE" || fail "the entry was not saved at once"
cp "$STATE" "$WORK/expected"
kill -KILL "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null
XVFB_PID=""
expect_lost_end

note "the Wayland compositor is killed under the program"
cp "$STATE" "$WORK/expected"
WESTON_SOCKET=wn-e2e-wayland
weston --backend=headless-backend.so --socket="$WESTON_SOCKET" --idle-time=0 --debug \
	>"$WORK/weston.log" 2>&1 &
WESTON_PID=$!
trap 'kill -KILL "$WESTON_PID" 2>/dev/null; e2e_cleanup' EXIT
wait_until test -S "$XDG_RUNTIME_DIR/$WESTON_SOCKET" ||
	fail "weston did not start: $(cat "$WORK/weston.log")"
# Accepted connections on the compositor's socket (state 03 in /proc/net/unix); weston's own
# helpers are connected another way.
connections() {
	awk -v path="$XDG_RUNTIME_DIR/$WESTON_SOCKET" '$6 == "03" && $8 == path' /proc/net/unix |
		wc -l
}
connected() {
	[ "$(connections)" -ge 1 ]
}
[ "$(connections)" -eq 0 ] || fail "a client is connected before the program starts"
(
	unset DISPLAY
	export QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$WESTON_SOCKET"
	exec "$WRENNICK"
) >>"$WORK/app.log" 2>&1 &
APP_PID=$!
wait_until connected || fail "the program did not connect to weston"
# The compositor goes once it shows the program's window: the program has started.
has_window() {
	WAYLAND_DISPLAY="$WESTON_SOCKET" timeout 5 weston-debug scene-graph 2>/dev/null |
		grep -q "role xdg_toplevel, PID $APP_PID, .*top-level window 'Wrennick'"
}
wait_until has_window || fail "the program showed no window on weston"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended under weston: $(cat "$WORK/app.log")"
kill -KILL "$WESTON_PID"
wait "$WESTON_PID" 2>/dev/null
expect_lost_end

note "passed"
