#!/bin/bash
# One copy runs on Wayland too: under a headless Weston, a second start given a launcher's
# activation token exits with status 0 at once and leaves the state file alone; the first copy
# keeps running with its window. (This Weston offers no xdg-activation and no seat, so whether
# the window is focused cannot be seen here.)
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

WRENNICK=$1
OUT_DIR=$2
. "$(dirname "$0")/e2e_lib.sh"
e2e_setup
for tool in weston weston-debug inotifywait; do
	command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh)"
done
HANDOVER_MS=${WN_HANDOVER_MS:-500}
WESTON_PID=""
cleanup() {
	local weston=$WESTON_PID
	e2e_cleanup
	if [ -n "$weston" ]; then
		kill -TERM "$weston" 2>/dev/null
		wait "$weston" 2>/dev/null
	fi
}
trap cleanup EXIT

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
# The copies this script started: wrennick processes that descend from it. (A copy's
# environment may be closed to reading, so the family tree decides.)
our_copies() {
	local pid up count=0
	for pid in $(pgrep -x wrennick); do
		up=$pid
		while [ "$up" -gt 1 ] && [ "$up" != $$ ]; do
			up=$(awk '{print $4}' "/proc/$up/stat" 2>/dev/null || echo 1)
		done
		[ "$up" = $$ ] && count=$((count + 1))
	done
	echo "$count"
}

note "the first copy on Wayland"
start_app
wait_until has_window_of "$APP_PID" || fail "no window of the first copy on the compositor"
# Writes the state, so that there is a file the second start must leave alone.
mkdir -p "$(dirname "$STATE")"
[ -f "$STATE" ] || printf '<State version = 1.0>\n</State>\n' >"$STATE"
BEFORE=$(stat -c '%i %s %Y %Z %a' "$STATE")

note "a second start with an activation token hands over"
: >"$WORK/inotify.err"
inotifywait -m -e open,access,modify,attrib,create,delete,move --format '%e %f' \
	"$(dirname "$STATE")" >"$WORK/inotify.log" 2>"$WORK/inotify.err" &
WATCHER=$!
wait_until grep -q 'Watches established' "$WORK/inotify.err" || fail "inotifywait did not start"
status=0
start=$(date +%s%N)
XDG_ACTIVATION_TOKEN=wn-e2e-token timeout -s KILL 10 "$WRENNICK" >"$WORK/second.log" 2>&1 ||
	status=$?
end=$(date +%s%N)
sleep 0.2
kill "$WATCHER" 2>/dev/null
wait "$WATCHER" 2>/dev/null
[ "$status" -eq 0 ] || fail "the second start exited with status $status: $(cat "$WORK/second.log")"
took=$(((end - start) / 1000000))
note "the second start took $took ms"
[ "$took" -lt "$HANDOVER_MS" ] || fail "the second start took $took ms"
[ -s "$WORK/inotify.log" ] && fail "the settings folder was touched: $(cat "$WORK/inotify.log")"
[ "$(stat -c '%i %s %Y %Z %a' "$STATE")" = "$BEFORE" ] || fail "the state file changed"
[ "$(our_copies)" = 1 ] || fail "$(our_copies) copies run"
kill -0 "$APP_PID" 2>/dev/null || fail "the first copy is gone"
has_window_of "$APP_PID" || fail "the first copy's window is gone"

note "the running copy quits normally"
kill -TERM "$APP_PID"
expect_app_exit_0

note "passed"
