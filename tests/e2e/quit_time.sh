#!/bin/bash
# Ctrl+Q with a long list: the process ends within WN_EXIT_MS (100) of its window going away,
# and nothing is lost on the way: a removal made just before is in the saved file, and every
# other entry.
#
# Arguments: the wrennick executable, the build folder.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2"

COUNT=20000
EXIT_MS=${WN_EXIT_MS:-100}
for ((i = 0; i < COUNT; i++)); do
	printf '\t\t\t<Entry name = e%06d>\n\t\t\t\t<key_value key = user value = u%d></key_value>\n\t\t\t</Entry>\n' \
		"$i" "$i"
done | write_state

key() {
	xdotool key --clearmodifiers "$@"
}

now_ms() {
	echo $(($(date +%s%N) / 1000000))
}

start_app
MAIN=$(find_window '^Wrennick')
main_layout
focus "$MAIN"
click_at "$ROW0_X" "$ROW0_Y"

note "the first entry's value is copied, then the entry removed"
deadline=$((SECONDS + TIMEOUT))
until key ctrl+1 && wait_until_short clipboard_is "u0"; do
	[ "$SECONDS" -ge "$deadline" ] && fail "Ctrl+1 copied '$(xclip -selection clipboard -o 2>&1)'"
done
key Delete

note "Ctrl+Q"
key ctrl+q
wait_until no_window '^Wrennick' || fail "the window stayed after Ctrl+Q"
gone=$(now_ms)
while ! app_gone; do
	[ $(($(now_ms) - gone)) -gt 10000 ] && fail "the process did not end"
	sleep 0.002
done
ended=$(($(now_ms) - gone))
note "the process ended ${ended} ms after its window went"
[ "$ended" -le "$EXIT_MS" ] || fail "the process ended ${ended} ms after its window (at most ${EXIT_MS})"
wait_app_exit
[ "$APP_STATUS" -eq 0 ] || fail "the program exited with status $APP_STATUS"

! grep -q '<Entry name = e000000>' "$STATE" || fail "the removal before the quit was not saved"
saved=$(grep -c '<Entry name = ' "$STATE")
[ "$saved" -eq $((COUNT - 1)) ] || fail "the saved file holds $saved entries, not $((COUNT - 1))"
note "passed"
