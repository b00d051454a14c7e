#!/bin/bash
# The program on a Wayland session, in two compositors of its own.
#
# 1. Weston's headless backend (no seat, so no input): started as a desktop session starts it
#    (WAYLAND_DISPLAY set, no DISPLAY, no QT_QPA_PLATFORM), the program shows its window under
#    its app id, restored from a prepared state; SIGTERM makes it save and quit, and the state
#    it writes is the file it read, byte for byte: the window's place, which a Wayland client
#    cannot learn, is kept as it was.
# 2. Weston's X11 backend inside the private Xvfb, whose pointer and keyboard become the
#    compositor's seat, driven by xdotool: an entry is added through the editor (Escape after
#    typing asks first, and Keep Editing keeps what was typed) and saved at once, its paste button puts the value on the Wayland clipboard (read with wl-paste) with
#    the secret hint, its URL button starts the browser, and Quit saves.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2"
for tool in weston weston-debug weston-screenshooter wl-paste xwininfo; do
	command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh)"
done
stop_weston_at_exit
X_DISPLAY=$DISPLAY
unset DISPLAY QT_QPA_PLATFORM
# In a sanitizer build: whole stacks, so that the leak checker tells what Qt's Wayland plugin
# keeps at the end (lsan-wayland.supp) from what is ours.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
cat "$E2E_DIR/lsan.supp" "$E2E_DIR/lsan-wayland.supp" >"$WORK/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$WORK/lsan.supp"

# No panel and no on-screen keyboard: the windows and the keys are the program's alone.
printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nstartup-animation=none\nanimation=none\n[input-method]\npath=\n' \
	>"$WORK/weston.ini"

# Starts weston on the socket with the given backend options; --debug lets weston-debug and
# weston-screenshooter in.
start_weston() {
	local socket=$1
	shift
	weston --config="$WORK/weston.ini" --socket="$socket" --debug --use-pixman "$@" \
		>"$WORK/weston.log" 2>&1 &
	WESTON_PID=$!
	wait_until test -S "$XDG_RUNTIME_DIR/$socket" ||
		fail "weston did not start: $(cat "$WORK/weston.log")"
	export WAYLAND_DISPLAY=$socket
}
stop_weston() {
	kill -TERM "$WESTON_PID"
	wait "$WESTON_PID" 2>/dev/null
	WESTON_PID=""
}

# The compositor's view of the program's top-level window of that title: "x y" of its
# surface, which is the window's content where the program draws no decorations.
window_position() {
	timeout 5 weston-debug scene-graph 2>/dev/null |
		awk -v pid="$APP_PID" -v title="$1" '
			index($0, "role xdg_toplevel, PID " pid ",") &&
			index($0, "top-level window '\''" title) &&
			index($0, "of net.hollowfen.Wrennick,") { found = 1; next }
			found && /position:/ { gsub(/[(),]/, " "); print $2, $3; exit }'
}
has_window() {
	[ -n "$(window_position "$1")" ]
}
no_window_titled() {
	! has_window "$1"
}

start_on_wayland() {
	if [ -n "${DECORATIONS_OFF:-}" ]; then
		QT_WAYLAND_DISABLE_WINDOWDECORATION=1 "$WRENNICK" >>"$WORK/app.log" 2>&1 &
	else
		"$WRENNICK" >>"$WORK/app.log" 2>&1 &
	fi
	APP_PID=$!
}

mkdir -p "$(dirname "$STATE")"
{
	state_entry "Bank url = http://bank.example/login" user alice password "\"two words\""
} | write_state
mark_state_unwritten

note "headless weston: the window is shown under the app id"
start_weston wn-e2e-headless --backend=headless-backend.so --width=1024 --height=768
start_on_wayland
wait_until has_window Wrennick || fail "no window of the program on the compositor"
(cd "$WORK" && timeout 10 weston-screenshooter) &&
	mv "$WORK"/wayland-screenshot-*.png "$OUT_DIR/e2e-wayland-headless.png" ||
	fail "no screenshot of the compositor"

note "SIGTERM saves the state it read, the window's place included, and quits"
kill -TERM "$APP_PID"
expect_app_exit_0
expect_state_rewritten_as_prepared
stop_weston
[ -z "$(cat "$WORK/app.log")" ] || fail "the program said: $(cat "$WORK/app.log")"

note "weston in the X server: a seat of pointer and keyboard"
DISPLAY=$X_DISPLAY start_weston wn-e2e-x11 --backend=x11-backend.so --width=1024 --height=768
# The compositor's output is a window at the X server's origin (there is no window manager).
weston_on_x() {
	DISPLAY=$X_DISPLAY xwininfo -root -children 2>/dev/null |
		grep -q '"Weston Compositor - screen0": .* 1024x768+0+0 '
}
wait_until weston_on_x || fail "no window of weston at the X server's origin"
DECORATIONS_OFF=1 start_on_wayland
wait_until has_window Wrennick || fail "no window of the program on the compositor"

# Weston's X11 backend moves its pointer by the X pointer's steps and misses the first one:
# in the corner, where neither can go further, the two agree again.
wl_click() {
	DISPLAY=$X_DISPLAY xdotool mousemove --sync 0 0
	sleep 0.1
	DISPLAY=$X_DISPLAY xdotool mousemove --sync "$1" "$2"
	sleep 0.1
	DISPLAY=$X_DISPLAY xdotool click 1
}
wl_type() {
	DISPLAY=$X_DISPLAY xdotool key ctrl+a BackSpace
	DISPLAY=$X_DISPLAY xdotool type --delay 20 -- "$1"
}
# Sets WX and WY: where the window of that title is.
window_at() {
	local at
	at=$(window_position "$1")
	[ -n "$at" ] || fail "no window titled '$1'"
	read -r WX WY <<<"$at"
}

window_at Wrennick
MX=$WX MY=$WY
# The main window's layout (see main_layout) at the state's frame, 401 by 351 pixels.
BG_Y=$((MY + 17))
BUTTONS_Y=$((MY + 351 - 27))
ROW_Y=$((BG_Y + 16 + 7))
B=60
RIGHT_X=$((MX + 401 - 1 - 45))

note "an entry is added through the editor and saved at once"
wl_click $((MX + 5 + B / 2)) "$BUTTONS_Y"
wait_until has_window 'Add Entry' || fail "Add opened no editor"
window_at 'Add Entry'
EX=$WX EY=$WY
wl_click $((EX + 70)) $((EY + 25))
wl_type "Wayland mail"
wl_click $((EX + 70)) $((EY + 60))
wl_type "http://mail.example/"
wl_click $((EX + 35)) $((EY + 95))
wl_type "login"
# The editor opens 320 wide: its value column begins at half of it, OK ends 18 and a button
# width left of its right edge (see editor_type, editor_ok).
wl_click $((EX + 195)) $((EY + 95))
wl_type "carol-wl"
# Escape after typing asks first; Keep Editing, the default, keeps all of it for OK.
DISPLAY=$X_DISPLAY xdotool key Escape
wait_until has_window 'Discard Changes' || fail "Escape after typing asked nothing"
DISPLAY=$X_DISPLAY xdotool key Return
wait_until no_window_titled 'Discard Changes' || fail "Enter did not answer the question"
has_window 'Add Entry' || fail "Keep Editing closed the editor"
wl_click $((EX + 216)) $((EY + 227))
wait_until no_window_titled 'Add Entry' || fail "OK did not close the editor"
wait_until grep -q '<Entry name = "Wayland mail" url = http://mail.example/>' "$STATE" ||
	fail "the entry was not saved: $(cat "$STATE")"
grep -q '<key_value key = login value = carol-wl></key_value>' "$STATE" ||
	fail "the entry's pair was not saved: $(cat "$STATE")"

note "its paste button puts the value on the Wayland clipboard, marked as a secret"
# The rows are in name order: Bank, then Wayland mail.
wl_click $((MX + 60)) $((ROW_Y + 17))
clipboard_holds() {
	[ "$(timeout 5 wl-paste --no-newline 2>/dev/null; echo x)" = "$1x" ]
}
wl_click "$RIGHT_X" $((BG_Y + 57 + 12))
wait_until clipboard_holds carol-wl || fail "the clipboard holds '$(timeout 5 wl-paste -n 2>&1)'"
timeout 5 wl-paste --list-types >"$WORK/types" || fail "wl-paste cannot list the types"
grep -qx text/plain "$WORK/types" || fail "no text/plain on the clipboard: $(cat "$WORK/types")"
grep -qx x-kde-passwordManagerHint "$WORK/types" || fail "no secret hint: $(cat "$WORK/types")"
[ "$(timeout 5 wl-paste --type x-kde-passwordManagerHint)" = secret ] ||
	fail "the hint is not 'secret'"
(cd "$WORK" && timeout 10 weston-screenshooter) &&
	mv "$WORK"/wayland-screenshot-*.png "$OUT_DIR/e2e-wayland-session.png" ||
	fail "no screenshot of the compositor"

note "its URL button starts the browser with the URL"
wl_click "$RIGHT_X" $((BG_Y + 25))
wait_until test -s "$BROWSER_OUT" || fail "the browser was not started"
[ "$(cat "$BROWSER_OUT")" = $'1\nhttp://mail.example/' ] ||
	fail "the browser was started with: $(cat "$BROWSER_OUT")"

note "Quit (Ctrl+Q) saves and quits"
wl_click $((MX + 200)) $((BG_Y + 150))
DISPLAY=$X_DISPLAY xdotool key ctrl+q
expect_app_exit_0
grep -q '<Entry name = "Wayland mail" url = http://mail.example/>' "$STATE" ||
	fail "the entry is not in the state at quit"
grep -q '<Entry name = Bank url = http://bank.example/login>' "$STATE" ||
	fail "the prepared entry is not in the state at quit"
grep -qF '<frame>0.09775171 0.06518905 0.48875855 0.52151239 0</frame>' "$STATE" ||
	fail "the window's place was not kept: $(grep frame "$STATE")"

note "passed"
