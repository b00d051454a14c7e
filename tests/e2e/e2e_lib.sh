# Shared by the end-to-end scripts: a private X server, a private settings world with a browser
# stand-in as the default http handler, and small helpers that wait instead of sleeping.
#
# Usage: WRENNICK=<path of the executable> OUT_DIR=<build folder>; . e2e_lib.sh; e2e_setup
# Sets WORK (a fresh temporary folder), STATE (the state file's path) and BROWSER_OUT (what the
# stand-in writes: its argument count, then each argument, one per line).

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

e2e_cleanup() {
	if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
		kill -KILL "$APP_PID" 2>/dev/null
		wait "$APP_PID" 2>/dev/null
	fi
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
	for tool in Xvfb xdotool xclip import; do
		command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh)"
	done
	[ -x "$WRENNICK" ] || fail "no executable at $WRENNICK"

	WORK=$(mktemp -d "${TMPDIR:-/tmp}/wn-e2e-XXXXXX") || fail "no temporary folder"
	trap e2e_cleanup EXIT
	mkdir -p "$WORK/config" "$WORK/home" "$WORK/data/applications" "$WORK/config-dirs" \
		"$WORK/runtime"
	chmod 700 "$WORK/runtime"
	STATE="$WORK/config/Hollowfen/Wrennick/state"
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
	unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
	# Only matters in a sanitizer build.
	export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$E2E_DIR/lsan.supp"

	# A private X server on a display it picks itself.
	: >"$WORK/display"
	Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" \
		>"$WORK/xvfb.log" 2>&1 &
	XVFB_PID=$!
	wait_until grep -q '[0-9]' "$WORK/display" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
	export DISPLAY=":$(tr -dc '0-9' <"$WORK/display")"
	note "X server on $DISPLAY"
}

start_app() {
	"$WRENNICK" >>"$WORK/app.log" 2>&1 &
	APP_PID=$!
}

app_gone() {
	! kill -0 "$APP_PID" 2>/dev/null
}

# Waits for the program to end by itself and checks that it exited with 0.
expect_app_exit_0() {
	wait_until app_gone || fail "the program did not exit"
	local status=0
	wait "$APP_PID" || status=$?
	APP_PID=""
	[ "$status" -eq 0 ] || fail "the program exited with status $status"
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
