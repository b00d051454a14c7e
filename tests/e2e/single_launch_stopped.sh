#!/bin/bash
# A running copy that cannot answer (stopped with SIGSTOP): a second start says so once on
# standard error and in a window, and ends by itself, with status 1, within 5 seconds of its
# start; SIGTERM ends it at once while its window shows. Neither touches the state file. Once
# the first copy goes on, a second start hands over again and the first quits normally.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2" inotifywait
SECOND_PID=""
cleanup() {
	[ -n "$APP_PID" ] && kill -CONT "$APP_PID" 2>/dev/null
	[ -n "$SECOND_PID" ] && kill -KILL "$SECOND_PID" 2>/dev/null
	e2e_cleanup
}
trap cleanup EXIT

state_entry 'Bank url = http://bank.example/login' user alice | write_state
chmod 600 "$STATE"
BEFORE=$(stat -c '%i %s %Y %Z' "$STATE")

note "the first copy, then stopped"
start_app
find_window '^Wrennick' >/dev/null
kill -STOP "$APP_PID"

# Starts a second copy in the background: SECOND_PID, its standard error in $WORK/second.log.
start_second() {
	: >"$WORK/second.log"
	"$WRENNICK" >/dev/null 2>"$WORK/second.log" &
	SECOND_PID=$!
}
second_gone() {
	! kill -0 "$SECOND_PID" 2>/dev/null
}
second_shows_a_window() {
	[ -n "$(xdotool search --onlyvisible --pid "$SECOND_PID" 2>/dev/null)" ]
}

note "a second start tells, then ends by itself"
started=$(date +%s%N)
start_second
wait_until second_shows_a_window || fail "the second start showed no window: $(cat "$WORK/second.log")"
import -window root "$OUT_DIR/e2e-single-launch-no-answer.png" 2>/dev/null || true
wait_until second_gone || fail "the second start did not end"
ended=$(date +%s%N)
status=0
wait "$SECOND_PID" || status=$?
SECOND_PID=""
took=$(((ended - started) / 1000000))
note "it ended after $took ms with status $status"
[ "$status" -eq 1 ] || fail "the second start ended with status $status"
[ "$took" -lt 5000 ] || fail "the second start took $took ms to end"
[ "$(grep -c 'does not answer' "$WORK/second.log")" = 1 ] ||
	fail "the second start did not say it once: $(cat "$WORK/second.log")"

note "SIGTERM ends it at once while its window shows"
start_second
wait_until second_shows_a_window || fail "the second start showed no window: $(cat "$WORK/second.log")"
kill -0 "$SECOND_PID" 2>/dev/null || fail "the second start ended before the signal"
signalled=$(date +%s%N)
kill -TERM "$SECOND_PID"
wait_until second_gone || fail "SIGTERM did not end the second start"
took=$((($(date +%s%N) - signalled) / 1000000))
status=0
wait "$SECOND_PID" || status=$?
SECOND_PID=""
note "it ended $took ms after SIGTERM, with status $status"
[ "$took" -lt 1000 ] || fail "SIGTERM took $took ms"
[ "$status" -eq 1 ] || fail "the second start ended with status $status"
[ "$BEFORE" = "$(stat -c '%i %s %Y %Z' "$STATE")" ] || fail "the state file was touched"
[ "$(our_copies)" = 1 ] || fail "$(our_copies) copies run"

note "the first copy goes on: a second start hands over, and it quits normally"
kill -CONT "$APP_PID"
second_start
kill -TERM "$APP_PID"
expect_app_exit_0
note "passed"
