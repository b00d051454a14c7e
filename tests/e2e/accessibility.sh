#!/bin/bash
# What a screen reader finds, read back through AT-SPI from a private D-Bus session with the
# accessibility bus of its own: the main window a frame, the list named "Entries", each paste
# button described by what it copies, the URL button named by the whole URL however short its
# label; the editor a dialog whose fields carry the names of their visible captions ("Name",
# "URL") and of their column and row ("Key 1", "Value 1", ...), never an internal view name.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2"
TREE="env XDG_DATA_DIRS=/usr/local/share:/usr/share /usr/bin/python3 $E2E_DIR/helpers/a11y_tree.py"
for tool in dbus-daemon /usr/libexec/at-spi-bus-launcher; do
	command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh)"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed"

SETTINGS="$XDG_CONFIG_HOME/Hollowfen/Wrennick"
T=$'\t'
LONG_URL='https://accounts.example.org/sign-in/with/a/rather/long/path?continue=%2Fhome'
mkdir -p "$SETTINGS"
chmod 700 "$XDG_CONFIG_HOME/Hollowfen" "$SETTINGS"
{
	state_entry "Alpha url = $LONG_URL" user alice password pw
} | state_document >"$SETTINGS/state"

# A session bus of the test's own; the accessibility bus is started on it. The bus and the
# reader find their settings schemas where the system keeps them.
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
# A line of the tree: role, name and description exactly (a regular expression each).
has() {
	grep -qE "^[0-9]+${T}$1${T}$2${T}$3\$" "$WORK/tree"
}
expect() {
	local what=$1
	shift
	wait_until_tree "$@" || fail "no $what in the tree:$(sed 's/^/\n  /' "$WORK/tree")"
}
wait_until_tree() {
	local deadline=$((SECONDS + TIMEOUT))
	until tree && has "$@"; do
		[ "$SECONDS" -ge "$deadline" ] && return 1
		sleep 0.2
	done
}

note "the main window"
start_app
MAIN=$(find_window '^Wrennick')
main_layout
click_at "$ROW0_X" "$ROW0_Y"
expect "main frame" 'frame' 'Wrennick' '.*'
expect "list named Entries" 'list' 'Entries' ''
expect "user paste button" 'push button' 'user' 'Copy the value of user'
expect "password paste button" 'push button' 'password' 'Copy the value of password'
expect "URL button named by the whole URL" 'push button' "$(printf '%s' "$LONG_URL" | sed 's/[.?/%]/\\&/g')" ''
grep -qE "${T}(EntryList|bg|ScrollEntryList|text:|textctrl:)" "$WORK/tree" &&
	fail "an internal view name reaches the screen reader:$(sed 's/^/\n  /' "$WORK/tree")"

note "the editor"
click_at "$ADD_X" "$BUTTONS_Y"
find_window '^Add Entry' >/dev/null
expect "editor dialog" 'dialog' 'Add Entry' '.*'
for field in Name URL "Key 1" "Value 1" "Key 5" "Value 5"; do
	expect "field $field" 'text' "$field" ''
done
grep -qE "${T}(text:name|text:url|textctrl:key|textctrl:value)${T}" "$WORK/tree" &&
	fail "an internal view name reaches the screen reader:$(sed 's/^/\n  /' "$WORK/tree")"
cp "$WORK/tree" "$OUT_DIR/e2e-accessibility-tree.txt"

note "passed"
