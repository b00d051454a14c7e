#!/bin/bash
# Two machines through a real Syncthing pair (sync_lib.sh), with plain files and no program, as an
# ordinary user: what the program's several-machines tests rely on, exactly as Syncthing 1.19
# does it. In the shared folder (one side of it is a settings folder, "Wrennick"):
# - A file written on A arrives on B within a second or two, with its mode (0600). Syncthing
#   writes ".syncthing.state.tmp" beside it and renames that over "state".
# - sync_wait_idle, called at once after a change, returns only once the change is on both sides.
# - A file replaced on B as the program saves (a temporary file renamed over it) arrives on A
#   the same way, and there "state" is first removed, then the temporary file renamed over it:
#   for a moment A has no "state". B's own temporary file never shows on A.
# - With the devices paused, a change stays on its side (a local scan sees it); once they are
#   resumed it crosses, and no conflict copy is made.
# - Changed on both while paused, A's version earlier: at reconnection "state" holds B's
#   version on both sides, and both sides hold one more file, the same, holding A's version:
#   "state.sync-conflict-YYYYMMDD-HHMMSS-XXXXXXX", the local time of the reconnection and the
#   first 7 characters of B's device ID (the device whose version won, not the one whose
#   version it keeps). On A it is made by renaming A's "state" to that name, and B's version is
#   then renamed into place.
# - The conflict copy removed on A goes on B as well.
# - Neither instance runs discovery, nor listens or holds a socket anywhere but on 127.0.0.1.
#
# Arguments: the wrennick executable (not started here), the folder that receives the
# screenshots.

. "$(dirname "$0")/e2e_lib.sh"
. "$(dirname "$0")/sync_lib.sh"
e2e_setup "$1" "$2" syncthing inotifywait ss
become_ordinary_user

A_DIR="$WORK/a/config/Hollowfen/Wrennick"
B_DIR="$WORK/b/config/Hollowfen/Wrennick"
sync_start "$A_DIR" "$B_DIR"

# Files written by the user the instances run as, owner-only, as the program writes them.
create_file() {
	"${AS_USER[@]}" sh -c 'umask 077 && printf "%s\n" "$2" >"$1"' sh "$1" "$2"
}
replace_file() {
	"${AS_USER[@]}" sh -c 'umask 077 && printf "%s\n" "$2" >"$1.tmp-e2e" && mv "$1.tmp-e2e" "$1"' \
		sh "$1" "$2"
}
holds() {
	[ "$(cat "$1" 2>/dev/null)" = "$2" ]
}

# The folder's events on one side, from here to unwatch, in $WORK/events-SIDE.
WATCH_PID=""
watch_side() {
	local dir=$1 side=$2
	: >"$WORK/events-$side.err"
	inotifywait -m -e create,delete,moved_from,moved_to --format '%e %f' "$dir" \
		>"$WORK/events-$side" 2>"$WORK/events-$side.err" &
	WATCH_PID=$!
	wait_until grep -q 'Watches established' "$WORK/events-$side.err" ||
		fail "inotifywait did not start: $(cat "$WORK/events-$side.err")"
}
unwatch() {
	# The watcher writes what it has read: a moment for the last events.
	sleep 0.2
	kill "$WATCH_PID" 2>/dev/null
	wait "$WATCH_PID" 2>/dev/null
	WATCH_PID=""
}
stop_watch_at_cleanup() {
	[ -n "$WATCH_PID" ] && kill "$WATCH_PID" 2>/dev/null
}
at_cleanup stop_watch_at_cleanup

# The side's events hold these lines in this order (others may come between).
events_in_order() {
	local side=$1 line=0 found
	shift
	for event in "$@"; do
		found=$(tail -n "+$((line + 1))" "$WORK/events-$side" | grep -n -x -F -m 1 -- "$event" | cut -d: -f1)
		[ -n "$found" ] || fail "on $side, no '$event' after line $line of the events:
$(cat "$WORK/events-$side")"
		line=$((line + found))
	done
}

started_ms() {
	STARTED=$(date +%s%N)
}
took_ms() {
	echo $((($(date +%s%N) - STARTED) / 1000000))
}

note "a file written on A arrives on B"
watch_side "$B_DIR" B
started_ms
create_file "$A_DIR/state" "first, from A"
wait_until holds "$B_DIR/state" "first, from A" || sync_fail "the file did not reach B"
note "  in $(took_ms) ms"
unwatch
events_in_order B "CREATE .syncthing.state.tmp" "MOVED_FROM .syncthing.state.tmp" "MOVED_TO state"
[ "$(stat -c %a "$B_DIR/state")" = 600 ] || fail "on B the file's mode is $(stat -c %a "$B_DIR/state")"
sync_wait_idle

note "sync_wait_idle called right after a change returns once it is on both sides"
replace_file "$A_DIR/state" "first again, from A"
sync_wait_idle
holds "$B_DIR/state" "first again, from A" || fail "sync_wait_idle returned before the change crossed"

note "replaced on B by a rename, it arrives on A"
watch_side "$A_DIR" A
started_ms
replace_file "$B_DIR/state" "second, from B"
wait_until holds "$A_DIR/state" "second, from B" || sync_fail "the file did not reach A"
note "  in $(took_ms) ms"
sync_wait_idle
unwatch
events_in_order A "CREATE .syncthing.state.tmp" "DELETE state" "MOVED_FROM .syncthing.state.tmp" \
	"MOVED_TO state"
grep -q 'tmp-e2e' "$WORK/events-A" && fail "B's temporary file showed on A: $(cat "$WORK/events-A")"

# How long a change may take to cross and still count as not crossing while the devices are
# apart: well over the second or two it takes when they are together.
APART_WAIT=3

note "paused, a change on A stays there; resumed, it crosses"
sync_pause_devices
watch_side "$B_DIR" B
replace_file "$A_DIR/state" "third, from A while apart"
sync_rescan A
sleep "$APART_WAIT"
holds "$B_DIR/state" "second, from B" || fail "the change crossed while paused: $(cat "$B_DIR/state")"
unwatch
[ -s "$WORK/events-B" ] && fail "B's folder changed while paused: $(cat "$WORK/events-B")"
started_ms
sync_resume_devices
wait_until holds "$B_DIR/state" "third, from A while apart" || sync_fail "the change did not cross after resume"
note "  crossed $(took_ms) ms after the resume"
sync_wait_idle
for side in A B; do
	[ -z "$(sync_conflict_copies "$side")" ] || fail "a conflict copy on $side: $(sync_conflict_copies "$side")"
done

note "changed on both while paused: B's later version wins, A's is the conflict copy on both"
sync_pause_devices
replace_file "$A_DIR/state" "fourth, from A"
# A's change came a minute before B's: which version wins does not hang on the clock's grain,
# and the copy's time cannot be mistaken for the file's.
"${AS_USER[@]}" touch -m -d "@$(($(date +%s) - 60))" "$A_DIR/state"
replace_file "$B_DIR/state" "fourth, from B"
sync_rescan
sleep "$APART_WAIT"
holds "$A_DIR/state" "fourth, from A" || fail "B's change reached A while paused"
holds "$B_DIR/state" "fourth, from B" || fail "A's change reached B while paused"
watch_side "$A_DIR" A
RESUMED=$(date +%Y%m%d-%H%M%S)
sync_resume_devices
both_have_a_copy() {
	[ -n "$(sync_conflict_copies A)" ] && [ "$(sync_conflict_copies A)" = "$(sync_conflict_copies B)" ]
}
wait_until both_have_a_copy || sync_fail "no conflict copy on both sides: A: $(sync_conflict_copies A); B: $(sync_conflict_copies B)"
sync_wait_idle
SETTLED=$(date +%Y%m%d-%H%M%S)
unwatch
COPY=$(sync_conflict_copies A)
[ "$(echo "$COPY" | wc -l)" = 1 ] || fail "more than one conflict copy: $COPY"
[[ $COPY =~ ^state\.sync-conflict-([0-9]{8}-[0-9]{6})-([A-Z0-9]{7})$ ]] ||
	fail "the conflict copy is named $COPY"
[ "${BASH_REMATCH[2]}" = "${SYNC_ID[B]:0:7}" ] ||
	fail "the copy names ${BASH_REMATCH[2]}, not B (${SYNC_ID[B]:0:7}; A is ${SYNC_ID[A]:0:7})"
[[ ! ${BASH_REMATCH[1]} < $RESUMED && ! ${BASH_REMATCH[1]} > $SETTLED ]] ||
	fail "the copy's time ${BASH_REMATCH[1]} is not that of the reconnection ($RESUMED to $SETTLED)"
for side in A B; do
	dir="$WORK/${side,,}/config/Hollowfen/Wrennick"
	holds "$dir/state" "fourth, from B" || fail "on $side the state holds $(cat "$dir/state")"
	holds "$dir/$COPY" "fourth, from A" || fail "on $side the conflict copy holds $(cat "$dir/$COPY")"
	[ "$(ls -A "$dir" | sort | tr '\n' ' ')" = ".stfolder state $COPY " ] ||
		fail "on $side the folder holds: $(ls -A "$dir")"
done
events_in_order A "MOVED_FROM state" "MOVED_TO $COPY" "MOVED_FROM .syncthing.state.tmp" "MOVED_TO state"

note "the conflict copy removed on A goes on B"
started_ms
"${AS_USER[@]}" rm "$A_DIR/$COPY"
wait_until test ! -e "$B_DIR/$COPY" || sync_fail "the copy is still on B"
note "  in $(took_ms) ms"
sync_wait_idle
cmp "$A_DIR/state" "$B_DIR/state" || fail "the two sides differ at the end"

note "nothing but the loopback"
for side in A B; do
	SERVICES=$(sync_rest "$side" services) || sync_fail "cannot ask $side what it runs"
	[ "$SERVICES" = "listener tcp://127.0.0.1:0" ] || fail "$side runs: $SERVICES"
done
SOCKETS=$(ss -tuanpH | grep -E "pid=(${SYNC_PID[A]}|${SYNC_PID[B]}),")
[ -n "$SOCKETS" ] || fail "no sockets of Syncthing found"
# Local and peer address of each: 127.0.0.1 with a port, the peer of a listener "*".
OUTSIDE=$(echo "$SOCKETS" | awk '$5 !~ /^127\.0\.0\.1:[0-9]+$/ || $6 !~ /^(127\.0\.0\.1:[0-9]+|0\.0\.0\.0:\*|\*:\*)$/')
[ -z "$OUTSIDE" ] || fail "sockets beyond the loopback: $OUTSIDE"

note "passed"
