#!/bin/bash
# The desktop session locking locks a protected Wrennick, as Ctrl+L does: the screen saver's
# ActiveChanged(true) on a private session bus, and logind's Lock of this session on a private
# "system" bus, each sent by a real `gdbus emit`. The main window goes, the copied value leaves
# the clipboard and the unlock window comes back. ActiveChanged(false) and a Lock of another
# session change nothing.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
. "$(dirname "$0")/sealed_lib.sh"
e2e_setup "$1" "$2" dbus-daemon gdbus

export WRENNICK_TEST_LIGHT_KEYS=1
PASSPHRASE="heron dusk 12"

# Two private buses that start no service by themselves. No logind answers on the "system"
# one, so the program finds its session by the id the session manager would have set.
start_bus() {
	mkdir -p "$WORK/$1"
	cat >"$WORK/$1.conf" <<EOC
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$WORK/$1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOC
	: >"$WORK/$1-address"
	dbus-daemon --config-file="$WORK/$1.conf" --nofork --print-address=3 3>"$WORK/$1-address" \
		>>"$WORK/daemons.log" 2>&1 &
	at_cleanup "kill -TERM $!"
	wait_until grep -q '^unix:' "$WORK/$1-address" || fail "the $1 bus did not start"
}
start_bus session-bus
start_bus system-bus
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/session-bus-address")
export DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$WORK/system-bus-address")
# logind names session "7" /org/freedesktop/login1/session/_37 (a leading digit is escaped).
export XDG_SESSION_ID=7
OUR_SESSION=/org/freedesktop/login1/session/_37
OTHER_SESSION=/org/freedesktop/login1/session/_38

{
	state_entry crane-bank login-rye secret-larch
} | write_state
chmod 600 "$STATE"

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

screen_saver() {
	gdbus emit --session --object-path /org/freedesktop/ScreenSaver \
		--signal org.freedesktop.ScreenSaver.ActiveChanged "$1" >/dev/null
}

session_lock() {
	gdbus emit --system --object-path "$1" --signal org.freedesktop.login1.Session.Lock >/dev/null
}

# The program listens from a thread of its own, soon after the state is read: the signal is
# sent again until it locks (a locked program takes no further lock).
locks_on() {
	"$@"
	wait_until_short no_window '^Wrennick$'
}

expect_locked() {
	no_window '^Wrennick$' || fail "the main window is still shown"
	find_window '^Unlock Wrennick' >/dev/null
	wait_until clipboard_is "" || fail "the clipboard still holds '$(xclip -selection clipboard -o 2>&1)'"
}

note "A protected state, a value copied"
start_app
MAIN=$(find_window '^Wrennick$')
file_menu_item 1
PROTECT=$(find_window '^Protect Wrennick')
dialog_type "$PROTECT" 27 "$PASSPHRASE"
dialog_type "$PROTECT" 64 "$PASSPHRASE"
key Return
wait_until is_sealed || fail "the state file was not sealed"
wait_until no_window '^Protect Wrennick' || fail "OK did not close the dialog"
copy_first_value secret-larch

note "The screen saver coming on locks"
wait_until locks_on screen_saver true || fail "ActiveChanged(true) did not lock"
expect_locked
UNLOCK=$(find_window '^Unlock Wrennick')
dialog_type "$UNLOCK" 22 "$PASSPHRASE"
key Return
copy_first_value secret-larch

# The program listens by now: it locked on the screen saver, and listens to both buses from
# before that.
note "The screen saver going off and another session's lock change nothing"
for _ in 1 2 3 4 5; do
	screen_saver false
	session_lock "$OTHER_SESSION"
	sleep 0.2
done
sleep 0.5
find_window '^Wrennick$' >/dev/null
clipboard_is secret-larch || fail "the clipboard lost the value"

note "logind's Lock of this session locks"
wait_until locks_on session_lock "$OUR_SESSION" || fail "the session's Lock did not lock"
expect_locked
UNLOCK=$(find_window '^Unlock Wrennick')
dialog_type "$UNLOCK" 22 "$PASSPHRASE"
key Return
copy_first_value secret-larch

kill -TERM "$APP_PID"
expect_app_exit_0
is_sealed || fail "the file is not sealed after the quit"
note "passed"
