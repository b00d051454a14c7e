#!/bin/bash
# A value copied through a paste button lives on the clipboard for the real half minute, not
# shortened: it is there until then and gone soon after. (The kit's clipboard tests check the
# rest of the rule at once: the delay starts again with each copy, and what another program
# copied since is left alone.) Run apart from the other checks, as it waits out the delay.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2"

SECRET='s3cret-Pw!'
state_entry "Alpha" user alice password "$SECRET" | write_state

start_app
MAIN=$(find_window '^Wrennick')
main_layout
click_at "$ROW0_X" "$ROW0_Y"
click_until_clipboard "$RIGHT_X" "$(paste_y 1)" "$SECRET" || fail "the paste button did not copy"
COPIED_AT=$SECONDS

note "the value stays for the delay, then goes"
TIMEOUT=45 wait_until clipboard_is "" || fail "the value is still on the clipboard after 45 s"
LIVED=$((SECONDS - COPIED_AT))
[ "$LIVED" -ge 29 ] || fail "the value was cleared after ${LIVED}s, before the half minute"
[ "$LIVED" -le 32 ] || fail "the value was cleared only after ${LIVED}s"

focus "$MAIN"
xdotool key --clearmodifiers ctrl+q
wait_app_exit
[ "$APP_STATUS" -eq 0 ] || fail "exit status $APP_STATUS"

note "passed"
