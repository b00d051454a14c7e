#!/bin/bash
# The running program never loses work. Every change is on disk at once: two entries added and
# then a SIGKILL are both there at the next start. When saving fails (a settings folder made
# read-only, as an ordinary user), the user is told; a quit then asks to try again or to quit
# without saving, and the program keeps running until one is chosen.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2"
become_ordinary_user

note "two entries added, then SIGKILL: both are on disk and come back"
start_app
MAIN=$(find_window '^Wrennick')
main_layout
add_entry "Alpha" "user" "alice"
add_entry "Beta" "password" "s3cret"
wait_until grep -q 'name = Beta' "$STATE" || fail "the second entry was not saved at once"
kill -KILL "$APP_PID"
wait_app_exit
grep -q '<Entry name = Alpha>' "$STATE" || fail "the first entry is gone: $(cat "$STATE")"
grep -q 'key = password value = s3cret' "$STATE" || fail "the second entry is gone"
cp "$STATE" "$WORK/saved"
start_and_quit
cmp "$WORK/saved" "$STATE" || fail "the entries did not come back as saved"

# Presses the button of the alert titled $1 that has keyboard position $2 (0 for the first),
# with the keyboard as a user would: the focus starts on the default button, the last one.
press_alert_button() {
	local title=$1 index=$2 count=$3 alert
	alert=$(find_window "^$title")
	focus "$alert"
	for ((i = count - 1; i > index; i--)); do
		xdotool key --clearmodifiers shift+Tab
	done
	xdotool key --clearmodifiers space
}

note "a folder made read-only: a change is told, and the quit asks"
chmod 500 "$SETTINGS"
start_app
MAIN=$(find_window '^Wrennick')
main_layout
add_entry "Gamma" "k" "v"
ALERT=$(find_window '^Changes not saved')
import -window "$ALERT" "$OUT_DIR/e2e-changes-not-saved.png" 2>/dev/null || true
press_alert_button "Changes not saved" 0 1
wait_until no_window '^Changes not saved' || fail "the alert did not close"
focus "$MAIN"
xdotool key --clearmodifiers ctrl+q
ASK=$(find_window '^Quit without saving')
import -window "$ASK" "$OUT_DIR/e2e-quit-without-saving.png" 2>/dev/null || true
sleep 0.5
kill -0 "$APP_PID" 2>/dev/null || fail "the program quit while the question was open"
note "  Try again, with the folder writable again: it saves and quits"
chmod 700 "$SETTINGS"
press_alert_button "Quit without saving" 1 2
expect_app_exit_0
grep -q '<Entry name = Gamma>' "$STATE" || fail "Try again did not save the change"

note "  Quit without saving: it ends, the state as it was"
cp "$STATE" "$WORK/before"
chmod 500 "$SETTINGS"
start_app
MAIN=$(find_window '^Wrennick')
main_layout
add_entry "Delta" "k" "v"
find_window '^Changes not saved' >/dev/null
press_alert_button "Changes not saved" 0 1
focus "$MAIN"
xdotool key --clearmodifiers ctrl+q
find_window '^Quit without saving' >/dev/null
press_alert_button "Quit without saving" 0 2
expect_app_exit_0
cmp "$WORK/before" "$STATE" || fail "the state changed"
chmod 700 "$SETTINGS"

note "passed"
