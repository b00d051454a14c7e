#!/bin/bash
# One copy runs on Wayland too: under a headless Weston, a second start given a launcher's
# activation token exits with status 0 at once and leaves the state file alone; the first copy
# keeps running with its window. (This Weston offers no xdg-activation and no seat, so whether
# the window is focused cannot be seen here.)
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2" weston weston-debug inotifywait
stop_weston_at_exit
# What Qt's Wayland plugin and the graphics driver under it keep to the end, in a sanitizer build,
# told by whole stacks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
cat "$E2E_DIR/lsan.supp" "$E2E_DIR/lsan-wayland.supp" >"$WORK/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$WORK/lsan.supp"

SOCKET=wn-e2e-wayland
weston --backend=headless-backend.so --socket="$SOCKET" --idle-time=0 --debug \
	>"$WORK/weston.log" 2>&1 &
WESTON_PID=$!
wait_until test -S "$XDG_RUNTIME_DIR/$SOCKET" || fail "weston did not start: $(cat "$WORK/weston.log")"
unset DISPLAY
export WAYLAND_DISPLAY=$SOCKET QT_QPA_PLATFORM=wayland

# True when the compositor shows a top-level window titled Wrennick of the given process.
has_window_of() {
	timeout 5 weston-debug scene-graph 2>/dev/null |
		grep -q "role xdg_toplevel, PID $1, .*top-level window 'Wrennick'"
}
note "the first copy on Wayland"
start_app
wait_until has_window_of "$APP_PID" || fail "no window of the first copy on the compositor"
# Writes the state, so that there is a file the second start must leave alone.
mkdir -p "$(dirname "$STATE")"
[ -f "$STATE" ] || printf '<State version = 1.0>\n</State>\n' >"$STATE"

note "a second start with an activation token hands over"
XDG_ACTIVATION_TOKEN=wn-e2e-token second_start
has_window_of "$APP_PID" || fail "the first copy's window is gone"

note "the running copy quits normally"
kill -TERM "$APP_PID"
expect_app_exit_0

note "passed"
