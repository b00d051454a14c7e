#!/bin/bash
# "Remember on this computer" with a real GNOME Keyring, unlocked in a private D-Bus session:
# a state protected with a passphrase is unlocked once with the box ticked; the keyring then
# holds the derived key (not the passphrase) under the state file's path, and the next start
# opens the list without asking. File > Forget on this computer removes the key, and the start
# after asks again.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
. "$(dirname "$0")/sealed_lib.sh"
e2e_setup "$1" "$2" dbus-daemon gnome-keyring-daemon secret-tool gdbus

export WRENNICK_TEST_LIGHT_KEYS=1
PASSPHRASE="kestrel lantern 7"

# The library points the bus at nothing on purpose (no autolaunch); this test alone has a bus,
# private to it, that starts no service by itself.
mkdir -p "$WORK/bus"
cat >"$WORK/bus.conf" <<EOC
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$WORK/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOC
: >"$WORK/bus-address"
dbus-daemon --config-file="$WORK/bus.conf" --nofork --print-address=3 3>"$WORK/bus-address" \
	>>"$WORK/daemons.log" 2>&1 &
BUS_PID=$!
at_cleanup "kill -TERM $BUS_PID"
wait_until grep -q '^unix:' "$WORK/bus-address" || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/bus-address")

# The login keyring, made with this password and unlocked, as a desktop login leaves it.
printf 'login password' | gnome-keyring-daemon --foreground --unlock --components=secrets \
	>>"$WORK/daemons.log" 2>&1 &
KEYRING_PID=$!
at_cleanup "kill -TERM $KEYRING_PID"
login_is_default() {
	gdbus call --session -d org.freedesktop.secrets -o /org/freedesktop/secrets \
		-m org.freedesktop.Secret.Service.ReadAlias default 2>/dev/null |
		grep -q '/collection/login'
}
wait_until login_is_default || fail "no unlocked login keyring: $(cat "$WORK/daemons.log")"

{
	state_entry heron-bank login-sloe secret-quince
} | write_state
chmod 600 "$STATE"

stored_key() {
	secret-tool lookup identifier "$STATE" 2>/dev/null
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

note "The state is protected with a passphrase"
start_app
MAIN=$(find_window '^Wrennick$')
file_menu_item 1
PROTECT=$(find_window '^Protect Wrennick')
dialog_type "$PROTECT" 27 "$PASSPHRASE"
dialog_type "$PROTECT" 64 "$PASSPHRASE"
key Return
wait_until is_sealed || fail "the state file was not sealed"
kill -TERM "$APP_PID"
expect_app_exit_0

note "Unlocked once with Remember on this computer ticked"
start_app
UNLOCK=$(find_window '^Unlock Wrennick')
geometry "$UNLOCK"
# The box is the window's last row.
click_at $((WX + 20)) $((WY + WH - 14))
import -window "$UNLOCK" "$OUT_DIR/e2e-unlock-remember.png" 2>/dev/null || true
dialog_type "$UNLOCK" 22 "$PASSPHRASE"
key Return
copy_first_value secret-quince
kill -TERM "$APP_PID"
expect_app_exit_0
STORED=$(stored_key) || fail "the keyring holds no key for $STATE"
[ ${#STORED} -eq 64 ] || fail "the keyring holds '$STORED', not a key in hex"
[ "$STORED" != "$PASSPHRASE" ] || fail "the keyring holds the passphrase"

note "The next start opens without asking"
start_app
copy_first_value secret-quince
no_window '^Unlock Wrennick' || fail "the unlock window was shown although the key is kept"

note "Forget on this computer removes the key; the next start asks again"
# Sealed, Protect is not enabled: Change, Remove, then Forget.
file_menu_item 3
wait_until eval '! stored_key >/dev/null' || fail "Forget on this computer left the key"
kill -TERM "$APP_PID"
expect_app_exit_0
start_app
find_window '^Unlock Wrennick' >/dev/null
no_window '^Wrennick$' || fail "the main window was shown without a key"
kill -TERM "$APP_PID"
expect_app_exit_0
note "passed"
