#!/bin/bash
# A copied value does not linger, and no URL reaches the browser as an option. With the real
# CopyQ watching the clipboard (a history of its own under the test's home): a value copied
# through a paste button never enters its history; at quit it is taken off the clipboard, but
# not when the user copied something else since, and it is gone, also from CopyQ. (That it goes
# after the real half minute is checked by clipboard_life.sh.) (Without a clipboard manager that takes over the
# selection, an X clipboard dies with its owner anyway: that the kit clears it at quit is checked
# by the kit's clipboard tests.) A URL that begins with "-" brings an alert and no browser; any
# other goes to the browser unchanged, as its one argument.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2"
command -v copyq >/dev/null || fail "copyq is not installed (tools/install-deps.sh)"

SETTINGS="$XDG_CONFIG_HOME/Hollowfen/Wrennick"
SECRET='s3cret-Pw!'
PLAIN_URL='http://mail.example/login?next=/-x&y=1'
mkdir -p "$SETTINGS"
chmod 700 "$XDG_CONFIG_HOME/Hollowfen" "$SETTINGS"
{
	state_entry "Alpha url = --utility-cmd-prefix=touch" user alice password "$SECRET"
	state_entry "Beta url = $PLAIN_URL" login bob
} | state_document >"$SETTINGS/state"

COPYQ_PID=""
stop_copyq() {
	if [ -n "$COPYQ_PID" ] && kill -0 "$COPYQ_PID" 2>/dev/null; then
		copyq exit >/dev/null 2>&1
		wait_until_short sh -c "! kill -0 $COPYQ_PID 2>/dev/null" || kill -TERM "$COPYQ_PID"
		wait "$COPYQ_PID" 2>/dev/null
	fi
	e2e_cleanup
}
trap stop_copyq EXIT

# CopyQ's whole history, one item a line.
copyq_history() {
	local count i
	count=$(copyq count 2>/dev/null) || return 1
	for ((i = 0; i < count; i++)); do
		copyq read "$i"
		echo
	done
}
copyq_has() {
	copyq_history | grep -qxF -- "$1"
}
# Copies a text as another program would, and waits until CopyQ recorded it: every clipboard
# change before it has been looked at by then. (Copied again while CopyQ is still starting its
# clipboard monitor, which sees changes only.)
user_copies() {
	local deadline=$((SECONDS + TIMEOUT))
	until copyq_has "$1"; do
		[ "$SECONDS" -ge "$deadline" ] && fail "CopyQ did not record '$1': $(copyq_history)"
		printf '%s' "$1" | xclip -selection clipboard -i
		wait_until_short copyq_has "$1" && break
	done
}

note "CopyQ watches the clipboard"
copyq >"$WORK/copyq.log" 2>&1 &
COPYQ_PID=$!
wait_until copyq count >/dev/null 2>&1 || fail "CopyQ did not start: $(cat "$WORK/copyq.log")"
# Its clipboard monitor is a process of its own that the server starts when it likes; asking
# for storing starts it now, also on a loaded machine.
copyq enable >/dev/null 2>&1 || fail "CopyQ does not take commands: $(cat "$WORK/copyq.log")"
user_copies "before"

note "a copied value stays out of CopyQ's history; what the user copied since stays at quit"
start_app
MAIN=$(find_window '^Wrennick')
main_layout
click_at "$ROW0_X" "$ROW0_Y"
click_until_clipboard "$RIGHT_X" "$(paste_y 1)" "$SECRET" || fail "the paste button did not copy"
user_copies "mine"
copyq_has "$SECRET" && fail "CopyQ recorded the copied value: $(copyq_history)"
focus "$MAIN"
xdotool key --clearmodifiers ctrl+q
wait_app_exit
[ "$APP_STATUS" -eq 0 ] || fail "exit status $APP_STATUS"
clipboard_is "mine" || fail "the user's own copy was cleared: '$(xclip -selection clipboard -o)'"
start_app
MAIN=$(find_window '^Wrennick')
main_layout

note "a URL that begins with \"-\" is refused with an alert; another goes unchanged"
click_at "$ROW0_X" "$ROW0_Y"
click_at "$RIGHT_X" "$URL_Y"
ALERT=$(find_window '^URL not opened')
import -window "$ALERT" "$OUT_DIR/e2e-url-not-opened.png" 2>/dev/null || true
focus "$ALERT"
xdotool key --clearmodifiers Return
wait_until no_window '^URL not opened' || fail "the alert did not close"
[ -e "$BROWSER_OUT" ] && fail "the browser was started with: $(cat "$BROWSER_OUT")"
focus "$MAIN"
click_at "$ROW0_X" "$ROW0_Y"
xdotool key --clearmodifiers Down
sleep 0.3
click_at "$RIGHT_X" "$URL_Y"
expect_browser_got "$PLAIN_URL"

note "at quit, a value still on the clipboard goes (the delay not yet over)"
focus "$MAIN"
xdotool key --clearmodifiers ctrl+q
wait_app_exit
start_app
MAIN=$(find_window '^Wrennick')
main_layout
click_at "$ROW0_X" "$ROW0_Y"
click_until_clipboard "$RIGHT_X" "$(paste_y 1)" "$SECRET" || fail "the paste button did not copy"
focus "$MAIN"
xdotool key --clearmodifiers ctrl+q
wait_app_exit
[ "$APP_STATUS" -eq 0 ] || fail "exit status $APP_STATUS"
clipboard_is "" || fail "the value outlived the program: '$(xclip -selection clipboard -o)'"
user_copies "last"
copyq_has "$SECRET" && fail "CopyQ recorded the copied value: $(copyq_history)"

note "passed"
