#!/bin/bash
# From a fresh settings folder: add an entry with a URL and two pairs through the editor, copy
# its second value, open its URL, quit; start again, find it and its pairs, remove it, quit.
# Then, from a state file whose entry holds bytes that are not UTF-8 and a long value: Escape
# after typing, then Discard, closes the editor without adding anything, and Change then OK
# leaves the file as it was.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2"

NAME="Bank"
URL="http://bank.example/login?user=alice&lang=en"
KEY1="user"
VALUE1="alice"
KEY2="password"
VALUE2="s3cret pass"

note "first start, fresh settings folder"
[ ! -e "$XDG_CONFIG_HOME/Hollowfen" ] || fail "settings folder not fresh"
start_app
MAIN=$(find_window '^Wrennick')
main_layout

note "add an entry through the editor"
open_editor "$ADD_X" '^Add Entry'
editor_type name "$NAME"
editor_type url "$URL"
editor_type key0 "$KEY1"
editor_type value0 "$VALUE1"
editor_type key1 "$KEY2"
editor_type value1 "$VALUE2"
import -window "$EDITOR" "$OUT_DIR/e2e-editor.png" || fail "no screenshot of the editor"
editor_ok '^Add Entry'

note "select it; the second paste button copies exactly the second value"
click_at "$ROW0_X" "$ROW0_Y"
click_until_clipboard "$RIGHT_X" "$(paste_y 1)" "$VALUE2" ||
	fail "clipboard holds '$(xclip -selection clipboard -o 2>&1)', not '$VALUE2'"
import -window "$MAIN" "$OUT_DIR/e2e-main-window.png" || fail "no screenshot of the main window"

note "the URL button starts the browser with the URL as its one argument"
click_at "$RIGHT_X" "$URL_Y"
expect_browser_got "$URL"

note "Ctrl+Q quits and saves"
focus "$MAIN"
xdotool key --clearmodifiers ctrl+q
expect_app_exit_0
[ -f "$STATE" ] || fail "no state file after quitting"
[ "$(stat -c %a "$STATE")" = 600 ] || fail "state file mode $(stat -c %a "$STATE")"
expected_entries=$(printf '%s\n' \
	$'\t\t<Entries>' \
	$'\t\t\t<Entry name = '"$NAME"' url = '"$URL"'>' \
	$'\t\t\t\t<key_value key = '"$KEY1"' value = '"$VALUE1"'></key_value>' \
	$'\t\t\t\t<key_value key = '"$KEY2"' value = "'"$VALUE2"'"></key_value>' \
	$'\t\t\t</Entry>' \
	$'\t\t</Entries>')
saved_entries=$(sed -n '/<Entries>/,/<\/Entries>/p' "$STATE")
[ "$saved_entries" = "$expected_entries" ] || fail "saved entries differ:
$(cat "$STATE")"

note "second start: the entry is back with its pairs"
start_app
MAIN=$(find_window '^Wrennick')
main_layout
click_at "$ROW0_X" "$ROW0_Y"
click_until_clipboard "$RIGHT_X" "$(paste_y 0)" "$VALUE1" ||
	fail "first paste button after restart: '$(xclip -selection clipboard -o 2>&1)'"
click_until_clipboard "$RIGHT_X" "$(paste_y 1)" "$VALUE2" ||
	fail "second paste button after restart: '$(xclip -selection clipboard -o 2>&1)'"

note "remove it and quit: the state holds no entry"
click_at "$REMOVE_X" "$BUTTONS_Y"
focus "$MAIN"
xdotool key --clearmodifiers ctrl+q
expect_app_exit_0
saved_entries=$(sed -n '/<Entries>/,/<\/Entries>/p' "$STATE")
[ "$saved_entries" = $'\t\t<Entries>\n\t\t</Entries>' ] || fail "entries left after removal:
$(cat "$STATE")"

note "a state entry with bytes that are not UTF-8 and a 100,000-byte value"
LONG=$(head -c 100000 /dev/zero | tr '\0' 'v')
state_entry $'Caf\xe9 url = http://caf\xe9.example/\x80' \
	$'pass\xff' $'s\xfe\xffcret' long $'\xe9'"$LONG" | write_state
start_app
MAIN=$(find_window '^Wrennick')
focus "$MAIN"
xdotool key --clearmodifiers ctrl+q
expect_app_exit_0
# The state as the program writes it: the bytes are there as they were read.
cp "$STATE" "$WORK/before-edit"
LC_ALL=C grep -q $'value = s\xfe\xffcret>' "$WORK/before-edit" ||
	fail "the prepared value is not in the written state"
LC_ALL=C grep -q "value = "$'\xe9'"$LONG>" "$WORK/before-edit" ||
	fail "the long value is not in the written state"

start_app
MAIN=$(find_window '^Wrennick')
main_layout

note "Escape after typing asks first; Discard closes the editor and adds nothing"
open_editor "$ADD_X" '^Add Entry'
editor_type name "Not added"
focus "$EDITOR"
xdotool key --clearmodifiers Escape
QUESTION=$(find_window '^Discard Changes')
focus "$QUESTION"
xdotool key --clearmodifiers d
wait_until no_window '^Add Entry' || fail "Discard did not close the editor"

note "Change then OK without an edit gives every byte back"
click_at "$ROW0_X" "$ROW0_Y"
open_editor "$CHANGE_X" '^Change Entry'
editor_ok '^Change Entry'
focus "$MAIN"
xdotool key --clearmodifiers ctrl+q
expect_app_exit_0
cmp -s "$WORK/before-edit" "$STATE" || fail "Change then OK altered the state:
$(LC_ALL=C diff "$WORK/before-edit" "$STATE" | cut -c1-200)"

note "passed"
