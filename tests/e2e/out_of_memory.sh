#!/bin/bash
# Memory that runs out ends the program with one line, "wrennick: out of memory", and status
# 1, or, when it runs out while the file is read, is told in a window; the state file stays
# byte for byte as it was. A state of 1,000,000 entries is started under address-space limits
# (ulimit -v) from 50 MB above what an empty state needs upward, in steps of 50 MB (at most
# twelve), until one lets it start whole: each start below ends with the line as the last thing
# on its standard error, said once, and no kept copy, or tells the shortage; none dies by a
# signal, which is how it died inside Qt's list rows before. At the first limit that lets it
# start, it also quits: whatever that save runs into, the file is the same bytes after it.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2"
if ldd "$WRENNICK" | grep -q 'lib[at]san'; then
	echo "SKIP: a sanitizer needs more address space than any limit here leaves"
	exit 77
fi

STEP_KB=$((50 * 1024))

# Whether process $1 stayed idle for a second: asleep at every look (a process kept waiting for
# a processor on a busy machine is runnable, not asleep) and under 5 % of a processor in all;
# false as soon as it was not, or ended.
settled() {
	local before now i
	before=$(cpu_ticks "$1") || return 1
	for ((i = 0; i < 10; i++)); do
		[ "$(run_state "$1")" = S ] || return 1
		sleep 0.1
	done
	now=$(cpu_ticks "$1") || return 1
	[ $((now - before)) -lt 5 ]
}
run_state() {
	local stat
	stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
	stat=${stat##*) }
	echo "${stat%% *}"
}
cpu_ticks() {
	local stat
	stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
	stat=${stat##*) }
	set -- $stat
	echo $((${12} + ${13}))
}

# Starts the program under the limit; sets OUTCOME: "line" (it ended with the line and status
# 1), "ran" (its main window came; it runs, as APP_PID), or what else happened.
start_limited() {
	local limit=$1
	: >"$WORK/app.log"
	(ulimit -v "$limit" && exec "$WRENNICK") >/dev/null 2>"$WORK/app.log" &
	APP_PID=$!
	local deadline=$((SECONDS + TIMEOUT))
	while kill -0 "$APP_PID" 2>/dev/null; do
		# The window comes before its rows are all there: it runs once it has settled.
		if [ -n "$(xdotool search --onlyvisible --pid "$APP_PID" --name '^Wrennick' 2>/dev/null)" ] &&
			settled "$APP_PID"; then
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

# Qt itself starts with room to spare; what runs short is the reading of the entries.
limit=$((limit + 50 * 1024))
note "a state of 1,000,000 entries under limits from $((limit / 1024)) MB up"
awk 'BEGIN {
	for (i = 0; i < 1000000; i++)
		printf "\t\t\t<Entry name = site%07d url = http://site%07d.example/login>\n" \
			"\t\t\t\t<key_value key = user value = user%07d></key_value>\n" \
			"\t\t\t\t<key_value key = password value = pw%07dxyzzy></key_value>\n" \
			"\t\t\t</Entry>\n", i, i, i, i
}' | write_state
chmod 600 "$STATE"
cp "$STATE" "$WORK/prepared"
lines=0
told=0
steps=0
APP_PID=""
while :; do
	start_limited "$limit"
	if [ "$OUTCOME" = ran ]; then
		# Memory that ran out while the file was read is told in a window, and the copy runs
		# on with what it could read, saving nothing over the file.
		[ -z "$(xdotool search --onlyvisible --pid "$APP_PID" --name '^Out of memory' 2>/dev/null)" ] &&
			break
		told=$((told + 1))
		note "  under $((limit / 1024)) MB: told"
		stop_app
	else
		[ "$OUTCOME" = line ] || fail "under $((limit / 1024)) MB: $OUTCOME"
		note "  under $((limit / 1024)) MB: the line"
		lines=$((lines + 1))
	fi
	cmp -s "$WORK/prepared" "$STATE" || fail "under $((limit / 1024)) MB the state file changed"
	[ -z "$(ls "$SETTINGS" | grep -v '^state$')" ] || fail "under $((limit / 1024)) MB: $(ls "$SETTINGS")"
	limit=$((limit + STEP_KB))
	steps=$((steps + 1))
	[ "$steps" -lt 12 ] || break
done
note "  $lines limits ended with the line, $told told the shortage"
[ $((lines + told)) -ge 2 ] || fail "too few limits ran out of memory to tell anything"

# At that very limit the copy that started also quits as a user quits it: the save either
# succeeds, or it is told and "Quit without saving" ends it; it ends with 0, or with the line and
# 1 when the way out itself runs out; no paint waits for ever for a thread that could not be
# made, and the file is the same bytes.
if [ -z "$APP_PID" ]; then
	note "  no limit up to $((limit / 1024)) MB let it start whole: nothing to quit"
	cmp "$WORK/prepared" "$STATE" || fail "the state file changed"
	note "passed"
	exit 0
fi
note "  Ctrl+Q under $((limit / 1024)) MB ends it, the file as it was"
MAIN=$(xdotool search --onlyvisible --pid "$APP_PID" --name '^Wrennick' | head -n 1)
focus "$MAIN"
xdotool key --clearmodifiers ctrl+q
asked_or_gone() {
	app_gone || [ -n "$(xdotool search --onlyvisible --pid "$APP_PID" --name '^Quit without saving' 2>/dev/null)" ]
}
wait_until asked_or_gone || fail "Ctrl+Q under the limit neither ended it nor asked"
if ! app_gone; then
	note "  the save ran out of memory and was told"
	ASK=$(find_window '^Quit without saving')
	focus "$ASK"
	xdotool key --clearmodifiers shift+Tab space
fi
wait_app_exit "it did not end after Ctrl+Q"
if [ "$APP_STATUS" -ne 0 ]; then
	[ "$APP_STATUS" -eq 1 ] && [ "$(tail -n 1 "$WORK/app.log")" = "wrennick: out of memory" ] ||
		fail "after Ctrl+Q: status $APP_STATUS: $(cat "$WORK/app.log")"
	note "  the way out ran out of memory too, and said so"
fi
cmp "$WORK/prepared" "$STATE" || fail "the run under the limit changed the state file"
note "passed"
