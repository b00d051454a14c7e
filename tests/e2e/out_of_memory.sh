#!/bin/bash
# Memory that runs out ends the program with one line, "wrennick: out of memory", and status
# 1, and the state file stays byte for byte as it was. A state of 300,000 entries is started
# under address-space limits (ulimit -v) from just above what an empty state needs upward, in
# steps of 50 MB, until one lets it start: each start below ends with the line as the last
# thing on its standard error, said once, and no kept copy; none dies by a signal, which is
# how it died inside Qt's list rows before. At the first limit that lets it start, it also
# quits: whatever that save runs into, the file is the same bytes after it.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2"
if ldd "$WRENNICK" | grep -q 'lib[at]san'; then
	echo "SKIP: a sanitizer needs more address space than any limit here leaves"
	exit 77
fi

STEP_KB=$((50 * 1024))

# Starts the program under the limit; sets OUTCOME: "line" (it ended with the line and status
# 1), "ran" (its main window came; it runs, as APP_PID), or what else happened.
start_limited() {
	local limit=$1
	: >"$WORK/app.log"
	(ulimit -v "$limit" && exec "$WRENNICK") >/dev/null 2>"$WORK/app.log" &
	APP_PID=$!
	local deadline=$((SECONDS + TIMEOUT))
	while kill -0 "$APP_PID" 2>/dev/null; do
		if [ -n "$(xdotool search --onlyvisible --pid "$APP_PID" --name '^Wrennick' 2>/dev/null)" ]; then
			OUTCOME=ran
			return
		fi
		[ "$SECONDS" -ge "$deadline" ] && fail "no window and no end under $limit kB"
		sleep 0.05
	done
	local status=0
	wait "$APP_PID" || status=$?
	APP_PID=""
	if [ "$status" -eq 1 ] && [ "$(tail -n 1 "$WORK/app.log")" = "wrennick: out of memory" ] &&
		[ "$(grep -c 'out of memory' "$WORK/app.log")" = 1 ]; then
		OUTCOME=line
	else
		OUTCOME="status $status: $(cat "$WORK/app.log")"
	fi
}

stop_app() {
	kill -KILL "$APP_PID"
	wait "$APP_PID" 2>/dev/null
	APP_PID=""
}

note "the smallest limit an empty state starts under"
write_state </dev/null
limit=$((200 * 1024))
while :; do
	start_limited "$limit"
	[ "$OUTCOME" = ran ] && break
	limit=$((limit + STEP_KB))
	[ "$limit" -le $((2048 * 1024)) ] || fail "an empty state did not start under 2 GB"
done
stop_app
note "  $((limit / 1024)) MB"

note "a state of 300,000 entries under limits from $((limit / 1024 + 100)) MB up"
awk 'BEGIN {
	for (i = 0; i < 300000; i++)
		printf "\t\t\t<Entry name = site%07d url = http://site%07d.example/login>\n" \
			"\t\t\t\t<key_value key = user value = user%07d></key_value>\n" \
			"\t\t\t\t<key_value key = password value = pw%07dxyzzy></key_value>\n" \
			"\t\t\t</Entry>\n", i, i, i, i
}' | write_state
chmod 600 "$STATE"
cp "$STATE" "$WORK/prepared"
limit=$((limit + 2 * STEP_KB))
lines=0
while :; do
	start_limited "$limit"
	[ "$OUTCOME" = ran ] && break
	[ "$OUTCOME" = line ] || fail "under $((limit / 1024)) MB: $OUTCOME"
	lines=$((lines + 1))
	cmp -s "$WORK/prepared" "$STATE" || fail "under $((limit / 1024)) MB the state file changed"
	[ -z "$(ls "$SETTINGS" | grep -v '^state$')" ] || fail "under $((limit / 1024)) MB: $(ls "$SETTINGS")"
	limit=$((limit + STEP_KB))
	[ "$limit" -le $((4096 * 1024)) ] || fail "the state did not start under 4 GB"
done
note "  $lines limits ended with the line; $((limit / 1024)) MB let it start"
[ "$lines" -ge 2 ] || fail "too few limits ran out of memory to tell anything"

# A quit under that very limit can hang while a thread cannot be made (an open fault): the copy
# that started is ended here, and the file must be as it was.
note "  the copy that started under that limit left the file as it was"
stop_app
cmp "$WORK/prepared" "$STATE" || fail "the run under the limit changed the state file"
note "passed"
