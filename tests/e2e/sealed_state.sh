#!/bin/bash
# A state protected with a passphrase, as a user meets it: File > Protect with Passphrase seals
# the state file, which then holds none of the names, keys or values; the next start asks for
# the passphrase, tells a wrong one, and after the right one Ctrl+1 copies the right value.
# Ctrl+L locks: the list goes, the copied value leaves the clipboard, Ctrl+1 copies nothing.
# File > Remove Protection gives back a plain file that is read whole.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
. "$(dirname "$0")/sealed_lib.sh"
e2e_setup "$1" "$2"

# The lowest key derivation limits a sealed state may record, so the test runs quickly.
export WRENNICK_TEST_LIGHT_KEYS=1
# Spaces and punctuation; a passphrase of other characters is the program tests' (xdotool types
# characters outside the keyboard map by remapping a key, which is not reliable).
PASSPHRASE="tapir meadow, 42!"

{
	state_entry zebra-bank login-kiwi secret-mango
	state_entry otter-mail user-plum value-fig
} | write_state
chmod 600 "$STATE"

holds_no_secret() {
	local word
	for word in zebra-bank login-kiwi secret-mango otter-mail user-plum value-fig; do
		if grep -qF -- "$word" "$STATE"; then
			echo "the state file holds '$word'" >&2
			return 1
		fi
	done
	return 0
}

unlock_with() {
	UNLOCK=$(find_window '^Unlock Wrennick')
	dialog_type "$UNLOCK" 22 "$1"
	key Return
}

copy_first_value() {
	MAIN=$(find_window '^Wrennick$')
	main_layout
	focus "$MAIN"
	click_at "$ROW0_X" "$ROW0_Y"
	local deadline=$((SECONDS + TIMEOUT))
	until key ctrl+1 && wait_until_short clipboard_is "$1"; do
		[ "$SECONDS" -ge "$deadline" ] && fail "Ctrl+1 copied '$(xclip -selection clipboard -o 2>&1)'"
	done
}

note "Protect with Passphrase: two that differ are refused, the same twice seals the file"
start_app
MAIN=$(find_window '^Wrennick$')
file_menu_item 1
PROTECT=$(find_window '^Protect Wrennick')
dialog_type "$PROTECT" 27 "$PASSPHRASE"
dialog_type "$PROTECT" 64 "something else"
key Return
sleep 0.5
is_sealed && fail "two passphrases that differ sealed the file"
no_window '^Protect Wrennick' && fail "two passphrases that differ closed the dialog"
dialog_type "$PROTECT" 64 "$PASSPHRASE"
key Return
wait_until is_sealed || fail "the state file was not sealed"
wait_until no_window '^Protect Wrennick' || fail "OK did not close the dialog"
holds_no_secret || fail "the sealed file holds a secret"

note "Quit: the file stays sealed, with nothing readable"
kill -TERM "$APP_PID"
expect_app_exit_0
is_sealed || fail "the file is not sealed after the quit"
holds_no_secret || fail "the file holds a secret after the quit"
SEALED=$(md5sum <"$STATE")

note "The next start asks: a wrong passphrase is told, the right one opens the list"
start_app
unlock_with "not the passphrase"
wait_until_short no_window '^Wrennick$' || fail "a wrong passphrase showed the main window"
sleep 1
no_window '^Wrennick$' || fail "a wrong passphrase showed the main window"
find_window '^Unlock Wrennick' >/dev/null
[ "$(md5sum <"$STATE")" = "$SEALED" ] || fail "a wrong passphrase changed the file"
import -window "$UNLOCK" "$OUT_DIR/e2e-unlock-wrong.png" 2>/dev/null || true
unlock_with "$PASSPHRASE"
copy_first_value value-fig

note "Ctrl+L locks: the list goes, the value leaves the clipboard, Ctrl+1 copies nothing"
focus "$MAIN"
key ctrl+l
wait_until no_window '^Wrennick$' || fail "Ctrl+L did not close the main window"
UNLOCK=$(find_window '^Unlock Wrennick')
wait_until clipboard_is "" || fail "the clipboard still holds '$(xclip -selection clipboard -o 2>&1)'"
focus "$UNLOCK"
key ctrl+1
sleep 0.5
clipboard_is "" || fail "Ctrl+1 while locked copied '$(xclip -selection clipboard -o 2>&1)'"

note "Unlocked again, Remove Protection asks for the passphrase and writes the plain file"
unlock_with "$PASSPHRASE"
copy_first_value value-fig
# Sealed, Protect is not enabled: Change Passphrase, then Remove Protection.
file_menu_item 2
REMOVE=$(find_window '^Remove Protection')
dialog_type "$REMOVE" 22 "$PASSPHRASE"
key Return
wait_until eval '! is_sealed' || fail "Remove Protection left the file sealed"
kill -TERM "$APP_PID"
expect_app_exit_0
for word in zebra-bank login-kiwi secret-mango otter-mail user-plum value-fig; do
	grep -qF -- "$word" "$STATE" || fail "the plain file lacks '$word'"
done

note "The plain file is read whole by a start that asks nothing"
start_app
copy_first_value value-fig
kill -TERM "$APP_PID"
expect_app_exit_0
note "passed"
