#!/bin/bash
# The main window from the keyboard, each shortcut pressed once with the real X input: Ctrl+1
# and Ctrl+2 copy the selected entry's values, Ctrl+U opens its URL, Ctrl+N, Ctrl+E and Enter
# open the editor, Ctrl+F puts the focus in the list for its type-ahead, F10 and Alt+F drop
# the File menu down (screenshots: e2e-menu-*.png). Then Delete removes an entry and Ctrl+Z
# brings it back: saved at once, and there after a quit and a new start.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2"

URL="https://bank.example/login"
{
	state_entry "bank url = $URL" user alice password s3cret
	state_entry mail login bob
} | write_state
chmod 600 "$STATE"

key() {
	xdotool key --clearmodifiers "$@"
}

# The program's visible windows, menus dropped down included.
shown_windows() {
	xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | wc -l
}

start_app
MAIN=$(find_window '^Wrennick')
main_layout
focus "$MAIN"
click_at "$ROW0_X" "$ROW0_Y"
BANK_BLOCK=$(sed -n '/<Entry name = bank/,/<\/Entry>/p' "$STATE")

note "Ctrl+1 and Ctrl+2 copy the first and the second value"
# The row may take a moment to be selected: press until the value is there.
deadline=$((SECONDS + TIMEOUT))
until key ctrl+1 && wait_until_short clipboard_is "alice"; do
	[ "$SECONDS" -ge "$deadline" ] && fail "Ctrl+1 copied '$(xclip -selection clipboard -o 2>&1)'"
done
key ctrl+2
wait_until clipboard_is "s3cret" || fail "Ctrl+2 copied '$(xclip -selection clipboard -o 2>&1)'"

note "Ctrl+U opens the URL"
key ctrl+u
expect_browser_got "$URL" "Ctrl+U did not start the browser"

note "Ctrl+N, Ctrl+E and Enter open the editor; Escape closes it"
for press in ctrl+n ctrl+e Return; do
	case $press in
	ctrl+n) title='^Add Entry' ;;
	*) title='^Change Entry' ;;
	esac
	focus "$MAIN"
	key "$press"
	EDITOR=$(find_window "$title")
	focus "$EDITOR"
	key Escape
	wait_until no_window "$title" || fail "Escape did not close the editor opened by $press"
done

note "Ctrl+F puts the focus in the find field: typing ma leaves and selects mail"
focus "$MAIN"
# A paste button takes the focus first.
click_until_clipboard "$RIGHT_X" "$(paste_y 0)" "alice" || fail "the paste button did not copy"
key ctrl+f
xdotool type --clearmodifiers ma
key ctrl+1
wait_until clipboard_is "bob" || fail "after Ctrl+F and ma, Ctrl+1 copied '$(xclip -selection clipboard -o 2>&1)'"
# Escape shows both entries again.
key Escape

note "F10 and Alt+F drop the File menu down, Alt+E the Entry menu"
for press in F10 alt+f alt+e; do
	before=$(shown_windows)
	focus "$MAIN"
	key "$press"
	wait_until test "$(shown_windows)" -gt "$before" || fail "$press showed no menu"
	import -window root "$OUT_DIR/e2e-menu-$press.png" 2>/dev/null || true
	key Escape
	wait_until test "$(shown_windows)" -eq "$before" || fail "Escape did not close the menu"
done

note "Delete removes bank, saved at once; Ctrl+Z brings it back, saved at once"
focus "$MAIN"
click_at "$ROW0_X" "$ROW0_Y"
deadline=$((SECONDS + TIMEOUT))
until key ctrl+1 && wait_until_short clipboard_is "alice"; do
	[ "$SECONDS" -ge "$deadline" ] && fail "bank could not be selected again"
done
key Delete
wait_until eval '! grep -q "<Entry name = bank" "$STATE"' || fail "Delete did not remove bank"
grep -q '<Entry name = mail>' "$STATE" || fail "Delete removed mail too"
import -window "$MAIN" "$OUT_DIR/e2e-removed.png" 2>/dev/null || true
key ctrl+z
wait_until grep -q '<Entry name = bank' "$STATE" || fail "Ctrl+Z did not bring bank back"

note "quit and start again: bank is back with its pairs and selected values"
key ctrl+q
expect_app_exit_0
[ "$(sed -n '/<Entry name = bank/,/<\/Entry>/p' "$STATE")" = "$BANK_BLOCK" ] ||
	fail "bank came back changed: $(cat "$STATE")"
start_app
MAIN=$(find_window '^Wrennick')
main_layout
focus "$MAIN"
click_at "$ROW0_X" "$ROW0_Y"
click_until_clipboard "$RIGHT_X" "$(paste_y 1)" "s3cret" || fail "bank's second value is gone"
key ctrl+q
expect_app_exit_0

note "passed"
