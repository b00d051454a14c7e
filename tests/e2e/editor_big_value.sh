#!/bin/bash
# A value of 200 MB in the editor: Ctrl+E opens it at once, shown shortened and read-only, and
# OK closes it within 3 seconds of the Ctrl+E; OK gives the value back unchanged, so the state file saved after it, and again at the quit, is byte for
# byte the file that was read, and Ctrl+1 in the main window then copies the whole value
# (screenshot: e2e-editor-big-value.png).
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2"

SIZE=$((200 * 1024 * 1024))
key() {
	xdotool key --clearmodifiers "$@"
}

note "a state with a value of $((SIZE / 1024 / 1024)) MB"
mkdir -p "$SETTINGS"
{
	printf '\t\t\t<Entry name = big>\n\t\t\t\t<key_value key = password value = '
	head -c "$SIZE" /dev/zero | tr '\0' 'W'
	printf '></key_value>\n\t\t\t</Entry>\n'
	state_entry small user alice
} | state_document >"$STATE"
chmod 600 "$STATE"
cp "$STATE" "$WORK/prepared"

start_app
MAIN=$(find_window '^Wrennick')
main_layout
focus "$MAIN"
click_at "$ROW0_X" "$ROW0_Y"

editor_shown() {
	[ -n "$(xdotool search --onlyvisible --name '^Change Entry' 2>/dev/null)" ]
}
# The row may take a moment to be selected: the first Ctrl+E after it counts.
wait_until_selected() {
	local deadline=$((SECONDS + TIMEOUT))
	until key ctrl+1 && wait_until_short clipboard_is alice; do
		[ "$SECONDS" -ge "$deadline" ] && fail "the small entry could not be selected"
	done
}
note "Ctrl+E opens it at once, and OK closes it"
# The big entry, reached from the small one below it.
click_at "$ROW0_X" "$((ROW0_Y + 14))"
wait_until_selected
key Up
touch -d '2001-01-01' "$STATE"
started=$(date +%s%N)
key ctrl+e
wait_until editor_shown || fail "Ctrl+E opened no editor"
EDITOR=$(find_window '^Change Entry')
geometry "$EDITOR"
EX=$WX EY=$WY EW=$WW
# The title comes before the fields are filled: a moment for the screenshot to show them.
sleep 0.5
import -window "$EDITOR" "$OUT_DIR/e2e-editor-big-value.png" 2>/dev/null || true
editor_ok '^Change Entry'
took=$((($(date +%s%N) - started) / 1000000))
note "  from Ctrl+E to the editor gone after OK: $took ms"
[ "$took" -lt "${WN_EDITOR_OPEN_MS:-3000}" ] || fail "the editor took $took ms"

note "the file saved after OK is the one that was read"
wait_until eval '[ "$(stat -c %Y "$STATE")" != "$(date -d 2001-01-01 +%s)" ]' ||
	fail "OK saved nothing"
cmp "$WORK/prepared" "$STATE" || fail "the save after OK changed the state file"

note "Ctrl+1 still copies all of it"
focus "$MAIN"
# Away first: a move to where the pointer already is never ends.
xdotool mousemove --sync "$((WX + 2))" "$((WY + 2))"
main_layout
click_at "$ROW0_X" "$ROW0_Y"
expected=$(head -c "$SIZE" /dev/zero | tr '\0' 'W' | sha256sum)
deadline=$((SECONDS + TIMEOUT))
until key ctrl+1 && wait_until_short eval '[ "$(xclip -selection clipboard -o -t UTF8_STRING 2>/dev/null | head -c 1)" = W ]'; do
	[ "$SECONDS" -ge "$deadline" ] && fail "Ctrl+1 copied '$(xclip -selection clipboard -o 2>&1 | head -c 80)'"
done
copied=$(xclip -selection clipboard -o | sha256sum)
[ "$copied" = "$expected" ] ||
	fail "the clipboard held $(xclip -selection clipboard -o | wc -c) bytes, not the value"

kill -TERM "$APP_PID"
expect_app_exit_0
cmp "$WORK/prepared" "$STATE" || fail "the quit changed the state file"
note "passed"
