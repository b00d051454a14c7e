#!/bin/bash
# Finding, one-time codes, generated passwords and hidden values, with 500 entries, as a user
# does it with the keyboard: Ctrl+F and three letters from the middle of a name in the other
# case leave one entry, Ctrl+1 copies its first value, Escape shows all 500 again; an entry
# holding RFC 6238's test secret copies the code that oathtool prints at that moment; in the
# editor a screen reader hears the "password" value as a password field and the "user" one as
# text; Ctrl+G there and Enter put a new password of 20 characters of all four kinds, another
# each time. Read back with xclip and through AT-SPI.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2"
command -v oathtool >/dev/null || fail "oathtool is not installed (tools/install-deps.sh)"
TREE="env XDG_DATA_DIRS=/usr/local/share:/usr/share /usr/bin/python3 $E2E_DIR/helpers/a11y_tree.py"
for tool in dbus-daemon /usr/libexec/at-spi-bus-launcher; do
	command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh)"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed"

SECRET=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ # "12345678901234567890"
T=$'\t'
mkdir -p "$SETTINGS"
chmod 700 "$XDG_CONFIG_HOME/Hollowfen" "$SETTINGS"
{
	state_entry '"Marbleworks Credit" url = https://marble.example' user mw-first password pw
	state_entry '"RFC Test"' otp "otpauth://totp/RFC:test?secret=$SECRET&issuer=RFC"
	for i in $(seq -w 1 498); do
		state_entry "site$i url = https://site$i.example" user "u$i" password "p$i"
	done
} | state_document >"$SETTINGS/state"

DBUS_PID=""
A11Y_PID=""
stop_buses() {
	[ -n "$A11Y_PID" ] && kill -TERM "$A11Y_PID" 2>/dev/null && wait "$A11Y_PID" 2>/dev/null
	[ -n "$DBUS_PID" ] && kill -TERM "$DBUS_PID" 2>/dev/null
	e2e_cleanup
}
trap stop_buses EXIT
dbus-daemon --session --nofork --print-address=3 3>"$WORK/bus" >/dev/null 2>&1 &
DBUS_PID=$!
wait_until grep -q . "$WORK/bus" || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/bus")
XDG_DATA_DIRS=/usr/local/share:/usr/share /usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/a11y.log" 2>&1 &
A11Y_PID=$!
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0

tree() {
	$TREE wrennick >"$WORK/tree" 2>"$WORK/tree.err"
}
has() {
	grep -qE "^[0-9]+${T}$1${T}$2${T}$3\$" "$WORK/tree"
}
expect() {
	local what=$1
	shift
	local deadline=$((SECONDS + TIMEOUT))
	until tree && has "$@"; do
		[ "$SECONDS" -ge "$deadline" ] && fail "no $what in the tree:$(sed 's/^/\n  /' "$WORK/tree")"
		sleep 0.2
	done
}
key() {
	xdotool key --clearmodifiers "$@"
}

note "Ctrl+F and three letters from the middle of a name, in the other case"
start_app
MAIN=$(find_window '^Wrennick')
main_layout
focus "$MAIN"
expect "find field" 'text' 'Find' ''
expect "count of all" 'label' '500 items' ''
key ctrl+f
xdotool type --clearmodifiers --delay 30 -- "RBL"
expect "count of the one found" 'label' '1 of 500 items' ''
key ctrl+1
wait_until clipboard_is "mw-first" || fail "Ctrl+1 copied '$(xclip -selection clipboard -o 2>/dev/null)'"
key Escape
expect "count of all again" 'label' '500 items' ''

note "a one-time code is the one oathtool prints"
key ctrl+f
xdotool type --clearmodifiers --delay 30 -- "rfc t"
expect "count of the code's entry" 'label' '1 of 500 items' ''
matched=""
for attempt in 1 2 3; do
	before=$(oathtool --totp -b "$SECRET")
	printf 'stale' | xclip -selection clipboard -i
	key ctrl+1
	wait_until sh -c '! [ "$(xclip -selection clipboard -o 2>/dev/null)" = stale ]' ||
		fail "Ctrl+1 copied nothing"
	copied=$(xclip -selection clipboard -o 2>/dev/null)
	after=$(oathtool --totp -b "$SECRET")
	[ "$before" = "$after" ] || continue
	[ "$copied" = "$after" ] || fail "copied '$copied', oathtool prints '$after'"
	matched=yes
	break
done
[ -n "$matched" ] || fail "the code's period turned over at every attempt"
key Escape

note "in the editor the password is a password field, the user a text field"
key ctrl+f
xdotool type --clearmodifiers --delay 30 -- "MARBLE"
expect "count of the one found" 'label' '1 of 500 items' ''
# In the field Ctrl+E is the field's own (the end of the line): the list takes it.
click_at "$ROW0_X" "$ROW0_Y"
key ctrl+e
EDITOR=$(find_window '^Change Entry')
geometry "$EDITOR"
EX=$WX EY=$WY EW=$WW
expect "user value as text" 'text' 'Value 1' ''
expect "password value as a password field" 'password text' 'Value 2' ''
cp "$WORK/tree" "$OUT_DIR/e2e-find-tree.txt"

note "Ctrl+G in the password's field and Enter put a generated password there"
passwords=()
for run in 1 2; do
	[ "$run" = 1 ] || {
		click_at "$ROW0_X" "$ROW0_Y"
		key ctrl+e
		EDITOR=$(find_window '^Change Entry')
		geometry "$EDITOR"
		EX=$WX EY=$WY EW=$WW
	}
	click_at $((EX + EW / 2 + 35)) $((EY + 95 + 25))
	focus "$EDITOR"
	key ctrl+g
	GENERATOR=$(find_window '^Generate Password')
	focus "$GENERATOR"
	key Return
	wait_until no_window '^Generate Password' || fail "Enter did not close Generate Password"
	editor_ok '^Change Entry'
	focus "$MAIN"
	printf 'stale' | xclip -selection clipboard -i
	key ctrl+2
	wait_until sh -c '! [ "$(xclip -selection clipboard -o 2>/dev/null)" = stale ]' ||
		fail "Ctrl+2 copied nothing"
	made=$(xclip -selection clipboard -o 2>/dev/null)
	[ "${#made}" = 20 ] || fail "the password '$made' is not 20 characters long"
	for class in '[a-z]' '[A-Z]' '[0-9]' '[^a-zA-Z0-9]'; do
		printf '%s' "$made" | grep -q -- "$class" || fail "the password '$made' has no $class"
	done
	passwords+=("$made")
done
[ "${passwords[0]}" != "${passwords[1]}" ] || fail "the same password twice: ${passwords[0]}"
[ -f "$SETTINGS/generator" ] || fail "the generator's choice was not kept beside the state"
grep -q generator "$SETTINGS/state" && fail "the generator's choice is in the state"

note "passed"
