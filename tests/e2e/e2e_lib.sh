# Shared by the end-to-end scripts: a private X server, a private settings world with a browser
# stand-in as the default http handler, and small helpers that wait instead of sleeping.
#
# Usage: . e2e_lib.sh; e2e_setup <path of the executable> <build folder> [tool the script needs]...
# Sets WRENNICK (an absolute path), OUT_DIR, WORK (a fresh temporary folder), SETTINGS (the
# program's settings folder), STATE (the state file's path) and BROWSER_OUT (what the stand-in
# writes: its argument count, then each argument, one per line).

set -u

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

TIMEOUT=${E2E_TIMEOUT:-30}
XVFB_PID=""
APP_PID=""

fail() {
	echo "FAIL: $*" >&2
	[ -n "${WORK:-}" ] && [ -s "$WORK/app.log" ] && sed 's/^/  app: /' "$WORK/app.log" >&2
	exit 1
}

note() {
	echo "-- $*"
}

# Commands that e2e_cleanup runs after stopping the program, before the X server and the
# temporary folder go: for servers a script starts beside the program (at_cleanup adds one).
E2E_AT_CLEANUP=()
at_cleanup() {
	E2E_AT_CLEANUP+=("$1")
}

e2e_cleanup() {
	if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
		kill -KILL "$APP_PID" 2>/dev/null
		wait "$APP_PID" 2>/dev/null
	fi
	local command
	for command in "${E2E_AT_CLEANUP[@]}"; do
		$command
	done
	if [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
		kill -TERM "$XVFB_PID" 2>/dev/null
		wait "$XVFB_PID" 2>/dev/null
	fi
	[ -n "${WORK:-}" ] && rm -rf "$WORK"
}

# Polls a command until it succeeds; false after TIMEOUT seconds.
wait_until() {
	local deadline=$((SECONDS + TIMEOUT))
	until "$@"; do
		[ "$SECONDS" -ge "$deadline" ] && return 1
		sleep 0.05
	done
	return 0
}

e2e_setup() {
	# Absolute, so that a script may change its folder; links are left as they are, so the
	# process keeps the name it is looked for by.
	WRENNICK=$(realpath -ms -- "$1")
	OUT_DIR=$2
	shift 2
	for tool in Xvfb xdotool xclip import "$@"; do
		command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh)"
	done
	[ -x "$WRENNICK" ] || fail "no executable at $WRENNICK"

	WORK=$(mktemp -d "${TMPDIR:-/tmp}/wn-e2e-XXXXXX") || fail "no temporary folder"
	trap e2e_cleanup EXIT
	mkdir -p "$WORK/config" "$WORK/home" "$WORK/data/applications" "$WORK/config-dirs" \
		"$WORK/runtime"
	chmod 700 "$WORK/runtime"
	SETTINGS="$WORK/config/Hollowfen/Wrennick"
	STATE="$SETTINGS/state"
	BROWSER_OUT="$WORK/browser-args"

	# The browser stand-in records how it was started, then exits.
	cat >"$WORK/browser" <<EOF
#!/bin/sh
{ echo "\$#"; for a in "\$@"; do printf '%s\n' "\$a"; done; } >"$BROWSER_OUT.part"
mv "$BROWSER_OUT.part" "$BROWSER_OUT"
EOF
	chmod +x "$WORK/browser"
	cat >"$WORK/data/applications/wn-test-browser.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Wrennick test browser
Exec=$WORK/browser %u
MimeType=x-scheme-handler/http;
Terminal=false
NoDisplay=true
EOF
	cat >"$WORK/config/mimeapps.list" <<EOF
[Default Applications]
x-scheme-handler/http=wn-test-browser.desktop
EOF

	export XDG_CONFIG_HOME="$WORK/config" HOME="$WORK/home" XDG_DATA_HOME="$WORK/data"
	export XDG_DATA_DIRS="$WORK/data" XDG_CONFIG_DIRS="$WORK/config-dirs"
	export XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=xcb
	# The cache folder is the one in the private home.
	unset XDG_CACHE_HOME
	unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
	# A session bus that is not there, so that connecting fails at once. Without an address
	# libdbus would fork to autolaunch one, and under ASan that child of a threaded process can
	# hang on an allocator lock held at the fork, leaving the program without a window.
	export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-session-bus"
	# Only matters in a sanitizer build; the list of suppressions used would be more lines on
	# the program's standard error, which some checks count.
	export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$E2E_DIR/lsan.supp:print_suppressions=0"

	# A private X server on a display it picks itself.
	: >"$WORK/display"
	Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" \
		>"$WORK/xvfb.log" 2>&1 &
	XVFB_PID=$!
	wait_until grep -q '[0-9]' "$WORK/display" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
	export DISPLAY=":$(tr -dc '0-9' <"$WORK/display")"
	note "X server on $DISPLAY"
}

app_gone() {
	! kill -0 "$APP_PID" 2>/dev/null
}

# Waits for the program to end by itself; sets APP_STATUS. $1: what to say when it does not.
wait_app_exit() {
	wait_until app_gone || fail "${1:-the program did not exit}"
	APP_STATUS=0
	wait "$APP_PID" || APP_STATUS=$?
	APP_PID=""
}

# Waits for the program to end by itself and checks that it exited with 0.
expect_app_exit_0() {
	wait_app_exit
	[ "$APP_STATUS" -eq 0 ] || fail "the program exited with status $APP_STATUS"
}

# Starts the program, waits for its main window, quits it with SIGTERM and checks that it ended
# with 0.
start_and_quit() {
	start_app
	find_window '^Wrennick' >/dev/null
	kill -TERM "$APP_PID"
	expect_app_exit_0
}

# Prints the id of the visible window whose title matches the pattern, waiting for it.
find_window() {
	local id
	id=$(timeout "$TIMEOUT" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1)
	[ -n "$id" ] || fail "no window titled like '$1'"
	echo "$id"
}

no_window() {
	[ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ]
}

# Sets WX, WY, WW, WH: the window's content area on the screen.
geometry() {
	local X Y WIDTH HEIGHT WINDOW SCREEN
	eval "$(xdotool getwindowgeometry --shell "$1")"
	WX=$X WY=$Y WW=$WIDTH WH=$HEIGHT
}

click_at() {
	xdotool mousemove --sync "$1" "$2" click 1
}

focus() {
	timeout "$TIMEOUT" xdotool windowfocus --sync "$1" 2>/dev/null || fail "cannot focus window $1"
}

# Clicks a text field of the window at x, y and types the text into it.
type_into() {
	local window=$1 x=$2 y=$3 text=$4
	click_at "$x" "$y"
	focus "$window"
	xdotool key --clearmodifiers ctrl+a BackSpace
	xdotool type --clearmodifiers --delay 15 -- "$text"
}

clipboard_is() {
	[ "$(xclip -selection clipboard -o 2>/dev/null; echo x)" = "$1"x ]
}

# Clicks at x, y until the clipboard holds exactly the text (a button made by the click before
# may not be on screen yet).
click_until_clipboard() {
	local x=$1 y=$2 text=$3
	local deadline=$((SECONDS + TIMEOUT))
	while :; do
		click_at "$x" "$y"
		wait_until_short clipboard_is "$text" && return 0
		[ "$SECONDS" -ge "$deadline" ] && return 1
	done
}

wait_until_short() {
	local TIMEOUT=1
	wait_until "$@"
}

# Click positions inside the main window, from its layout: the background view starts 17
# pixels below the top, the find field at (4, 16) in it, the list at (5, 41), the buttons under the list end on the
# background's bottom, the URL and paste buttons keep to the right edge.
main_layout() {
	geometry "$MAIN"
	# The three buttons under the list are as wide as "Remove" or "Change" and 20 more; 60
	# puts every click inside its button for the usual fonts.
	B=60
	BG_Y=$((WY + 17))
	ROW0_X=$((WX + 60)) ROW0_Y=$((BG_Y + 41 + 7))
	FIND_X=$((WX + 60)) FIND_Y=$((BG_Y + 26))
	BUTTONS_Y=$((WY + WH - 27))
	ADD_X=$((WX + 5 + B / 2))
	CHANGE_X=$((WX + 10 + B + B / 2))
	REMOVE_X=$((WX + 15 + 2 * B + B / 2))
	RIGHT_X=$((WX + WW - 1 - 45))
	URL_Y=$((BG_Y + 25))
}
paste_y() {
	echo $((BG_Y + 57 + 29 * $1 + 12))
}

# Editor fields, from its layout (its background fills the window, EW wide): the value column
# begins at half its width.
editor_type() {
	local field=$1 text=$2 x y
	case $field in
	name) x=70 y=25 ;;
	url) x=70 y=60 ;;
	key*) x=35 y=$((95 + 25 * ${field#key})) ;;
	value*) x=$((EW / 2 + 35)) y=$((95 + 25 * ${field#value})) ;;
	esac
	type_into "$EDITOR" $((EX + x)) $((EY + y)) "$text"
}

# Clicks the button under the list at x ($ADD_X, $CHANGE_X) and waits for the editor it opens,
# titled like $2; sets EDITOR and its place, EX and EY.
open_editor() {
	click_at "$1" "$BUTTONS_Y"
	EDITOR=$(find_window "$2")
	geometry "$EDITOR"
	EX=$WX EY=$WY EW=$WW
}

# Clicks the editor's OK and waits for the editor titled like $1 to close. OK ends 18 pixels and
# a button's width (that of "Cancel" and 20 more) left of the right edge.
editor_ok() {
	click_at $((EX + EW - 104)) $((EY + 227))
	wait_until no_window "$1" || fail "OK did not close the editor"
}

# Adds an entry through the editor: Add, the name and one pair, OK.
add_entry() {
	local name=$1 key=$2 value=$3
	open_editor "$ADD_X" '^Add Entry'
	editor_type name "$name"
	editor_type key0 "$key"
	editor_type value0 "$value"
	editor_ok '^Add Entry'
}

# Runs the program as the ordinary user nobody from here on (root ignores file modes): the
# private world becomes that user's.
become_ordinary_user() {
	command -v setpriv >/dev/null || fail "setpriv is not installed"
	USER_ID=$(id -u nobody) || fail "no user nobody"
	GROUP_ID=$(id -g nobody)
	chown -R "$USER_ID:$GROUP_ID" "$WORK"
	chmod 755 "$WORK"
	AS_USER=(setpriv --reuid="$USER_ID" --regid="$GROUP_ID" --clear-groups)
}
AS_USER=()

start_app() {
	"${AS_USER[@]}" "$WRENNICK" >>"$WORK/app.log" 2>&1 &
	APP_PID=$!
}

# The copies this script started: wrennick processes that descend from it. (A copy's
# environment may be closed to reading, so the family tree decides.)
our_copies() {
	local pid up count=0
	for pid in $(pgrep -x wrennick); do
		up=$pid
		while [ "$up" -gt 1 ] && [ "$up" != $$ ]; do
			up=$(awk '{print $4}' "/proc/$up/stat" 2>/dev/null || echo 1)
		done
		[ "$up" = $$ ] && count=$((count + 1))
	done
	echo "$count"
}

# How long a second start may take, in milliseconds (longer in a sanitizer build).
HANDOVER_MS=${WN_HANDOVER_MS:-500}

# Starts a second copy while the first (APP_PID) runs, as the same user, and checks that it
# went as a hand-over should: status 0 in time, one copy left, nothing in the settings folder opened or changed
# meanwhile. The state file must be there.
second_start() {
	local before after status=0 quiet
	# The first copy may still be finishing its own start (a sanitizer build is slow), which
	# looks at the folder too: that is not the second start's doing. Wait for a quiet second.
	quiet=$((SECONDS + TIMEOUT))
	while [ "$SECONDS" -lt "$quiet" ] &&
		inotifywait -qq -t 1 -e open,access,modify,attrib,create,delete,move \
			"$(dirname "$STATE")" 2>/dev/null; do
		:
	done
	before=$(stat -c '%i %s %Y %Z %a' "$STATE")
	: >"$WORK/inotify.err"
	inotifywait -m -e open,access,modify,attrib,create,delete,move --format '%e %f' \
		"$(dirname "$STATE")" >"$WORK/inotify.log" 2>"$WORK/inotify.err" &
	local watcher=$!
	wait_until grep -q 'Watches established' "$WORK/inotify.err" ||
		fail "inotifywait did not start: $(cat "$WORK/inotify.err")"
	local start end
	start=$(date +%s%N)
	timeout -s KILL 10 "${AS_USER[@]}" "$WRENNICK" >"$WORK/second.log" 2>&1 || status=$?
	end=$(date +%s%N)
	# Events come to the watcher through its own queue: give it a moment to write them.
	sleep 0.2
	kill "$watcher" 2>/dev/null
	wait "$watcher" 2>/dev/null
	[ "$status" -eq 0 ] || fail "the second start exited with status $status: $(cat "$WORK/second.log")"
	local took=$(((end - start) / 1000000))
	note "the second start took $took ms"
	[ "$took" -lt "$HANDOVER_MS" ] || fail "the second start took $took ms"
	[ -s "$WORK/inotify.log" ] && fail "the settings folder was touched: $(cat "$WORK/inotify.log")"
	after=$(stat -c '%i %s %Y %Z %a' "$STATE")
	[ "$before" = "$after" ] || fail "the state file changed: $before -> $after"
	[ "$(our_copies)" = 1 ] || fail "$(our_copies) copies run"
	kill -0 "$APP_PID" 2>/dev/null || fail "the first copy is gone"
}

# Prints an entry of a state document as the program writes it: $1 what follows "name = " in
# its tag (the name and the URL attribute), then each pair as a key and a value, every word as
# the writer writes it (quoted where it quotes).
state_entry() {
	printf '\t\t\t<Entry name = %s>\n' "$1"
	shift
	while [ $# -ge 2 ]; do
		printf '\t\t\t\t<key_value key = %s value = %s></key_value>\n' "$1" "$2"
		shift 2
	done
	[ $# -eq 0 ] || fail "state_entry: the key '$1' has no value"
	printf '\t\t\t</Entry>\n'
}

# Prints a state document as the program writes it: its window holding the entries read from
# standard input (state_entry's lines). On a 1024 by 768 screen the frame record is the window
# (100, 50, 500, 400), whole pixels, which gives the same record when written again.
state_document() {
	printf '<State version = 1.0>\n'
	printf '\t<Window type = WnEntryWindow>\n'
	printf '\t\t<frame>0.09775171 0.06518905 0.48875855 0.52151239 0</frame>\n'
	printf '\t\t<Entries>\n'
	cat
	printf '\t\t</Entries>\n'
	printf '\t</Window>\n'
	printf '</State>\n'
}

# Writes the state file, in a settings folder made if need be, as state_document prints it.
write_state() {
	mkdir -p "$(dirname "$STATE")"
	state_document >"$STATE"
}

# For the scripts that start a weston of their own in WESTON_PID: at the end, after the rest of
# the clean-up, it is stopped too.
stop_weston_at_exit() {
	WESTON_PID=""
	trap e2e_cleanup_with_weston EXIT
}
e2e_cleanup_with_weston() {
	local weston=$WESTON_PID
	e2e_cleanup
	if [ -n "$weston" ]; then
		kill -TERM "$weston" 2>/dev/null
		wait "$weston" 2>/dev/null
	fi
}

# Waits for the browser stand-in and checks it was started with the URL as its one argument.
expect_browser_got() {
	local url=$1 unstarted=${2:-the browser stand-in was not started}
	wait_until test -e "$BROWSER_OUT" || fail "$unstarted"
	printf '1\n%s\n' "$url" | cmp -s - "$BROWSER_OUT" ||
		fail "the browser got: $(cat "$BROWSER_OUT")"
}

# Keeps a copy of the state file as "prepared", then gives it an old time stamp and a mode the
# program never gives its file: a state left unwritten cannot pass for a written one.
mark_state_unwritten() {
	cp "$STATE" "$WORK/prepared"
	chmod 644 "$STATE"
	touch -d '2001-01-01 00:00:00' "$STATE"
}

# After mark_state_unwritten: the program wrote the state again, owner-only, byte for byte as
# it was prepared.
expect_state_rewritten_as_prepared() {
	[ "$(stat -c %Y "$STATE")" != "$(date -d '2001-01-01 00:00:00' +%s)" ] ||
		fail "the state file was not written"
	[ "$(stat -c %a "$STATE")" = 600 ] || fail "state file mode $(stat -c %a "$STATE")"
	cmp "$WORK/prepared" "$STATE" || fail "the state file changed:
$(diff "$WORK/prepared" "$STATE")"
}

# A session bus and an accessibility bus of the script's own, stopped at the end; the program
# started afterwards is on them. Sets OVERLAPS, the command that lists the controls that overlap
# on screen (helpers/a11y_overlaps.py), and TREE (helpers/a11y_tree.py).
start_accessibility_buses() {
	command -v dbus-daemon >/dev/null || fail "dbus-daemon is not installed"
	/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed"
	[ -x /usr/libexec/at-spi-bus-launcher ] || fail "at-spi2-core is not installed"
	OVERLAPS="env XDG_DATA_DIRS=/usr/local/share:/usr/share /usr/bin/python3 $E2E_DIR/helpers/a11y_overlaps.py"
	TREE="env XDG_DATA_DIRS=/usr/local/share:/usr/share /usr/bin/python3 $E2E_DIR/helpers/a11y_tree.py"
	dbus-daemon --session --nofork --print-address=3 3>"$WORK/bus" >/dev/null 2>&1 &
	E2E_DBUS_PID=$!
	at_cleanup stop_accessibility_buses
	wait_until grep -q . "$WORK/bus" || fail "the session bus did not start"
	export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/bus")
	XDG_DATA_DIRS=/usr/local/share:/usr/share /usr/libexec/at-spi-bus-launcher \
		--launch-immediately >"$WORK/a11y.log" 2>&1 &
	E2E_A11Y_PID=$!
	export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
}
stop_accessibility_buses() {
	[ -n "${E2E_A11Y_PID:-}" ] && kill -TERM "$E2E_A11Y_PID" 2>/dev/null && wait "$E2E_A11Y_PID" 2>/dev/null
	[ -n "${E2E_DBUS_PID:-}" ] && kill -TERM "$E2E_DBUS_PID" 2>/dev/null
	E2E_A11Y_PID="" E2E_DBUS_PID=""
}
