#!/bin/bash
# One copy runs, whoever made a shared folder first. As the ordinary user nobody, with
# XDG_RUNTIME_DIR unset, against a /tmp/wrennick-<uid> made first by root (open to all, or a
# link to a folder of root's), where the launch lock once went: the first copy runs, every
# second start hands over, nothing is made in or through the planted folder, and two removals
# made between the second starts are both in the state file. A start that finds no private
# folder at all (its cache folder made by root and open to all) does not run: it says so in one
# line and in a window, which SIGTERM closes, and leaves the state alone.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

# A /tmp of its own, so that the folder planted there meets no other run. Without the rights
# for a mount namespace, or when the script, the program or the build live under /tmp (a
# checkout there, which a /tmp of its own would hide), the real /tmp, where the planted folder
# is removed at the end.
if [ -z "${WN_PRIVATE_TMP:-}" ]; then
	if [ "$(id -u)" -ne 0 ]; then
		echo "SKIP: planting a folder of another user needs root (CI runs as root)"
		exit 77
	fi
	under_tmp=no
	for place in "$0" "$1" "$2"; do
		case "$(realpath -m -- "$place")/" in
		/tmp/*) under_tmp=yes ;;
		esac
	done
	if [ "$under_tmp" = no ] && unshare --mount --propagation private true 2>/dev/null; then
		exec env WN_PRIVATE_TMP=own unshare --mount --propagation private \
			sh -c 'mount -t tmpfs -o mode=1777 wn-e2e-tmp /tmp && exec bash "$0" "$@"' "$0" "$@"
	fi
	export WN_PRIVATE_TMP=shared
fi

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2" inotifywait
note "/tmp: $WN_PRIVATE_TMP"
# A copy of the program where nobody can reach it.
mkdir -p "$WORK/bin"
cp "$WRENNICK" "$WORK/bin/wrennick"
WRENNICK="$WORK/bin/wrennick"
become_ordinary_user
unset XDG_RUNTIME_DIR
PLANTED=/tmp/wrennick-$USER_ID
ROOTS=/tmp/wn-e2e-roots-folder-$$
[ "$WN_PRIVATE_TMP" = own ] || [ ! -e "$PLANTED" ] ||
	fail "$PLANTED is there already: it is not this test's to change"
cleanup() {
	rm -rf "$PLANTED" "$ROOTS"
	e2e_cleanup
}
trap cleanup EXIT

{
	state_entry alpha user a
	state_entry beta user b
	state_entry gamma user c
} | write_state
chown -R "$USER_ID:$GROUP_ID" "$SETTINGS"
chmod 600 "$STATE"

# Removes the first entry of the list with the keyboard; waits until the file lacks it.
remove_first() {
	local name=$1
	focus "$MAIN"
	# Away first: a move to where the pointer already is never ends.
	xdotool mousemove --sync "$((WX + 2))" "$((WY + 2))"
	click_at "$ROW0_X" "$ROW0_Y"
	local deadline=$((SECONDS + TIMEOUT))
	until xdotool key --clearmodifiers ctrl+1 && wait_until_short clipboard_is "$2"; do
		[ "$SECONDS" -ge "$deadline" ] && fail "$name could not be selected"
	done
	xdotool key --clearmodifiers Delete
	wait_until eval "! grep -q '<Entry name = $name>' \"\$STATE\"" || fail "Delete did not remove $name"
}

for plant in open link; do
	note "planted by root: $plant"
	rm -rf "$PLANTED" "$ROOTS"
	if [ "$plant" = open ]; then
		mkdir "$PLANTED"
		chmod 777 "$PLANTED"
	else
		mkdir -m 700 "$ROOTS"
		ln -s "$ROOTS" "$PLANTED"
	fi
	cp "$STATE" "$WORK/before"

	start_app
	MAIN=$(find_window '^Wrennick')
	main_layout
	[ "$(our_copies)" = 1 ] || fail "$(our_copies) copies run"
	second_start
	remove_first alpha a
	second_start
	remove_first beta b
	second_start
	kill -TERM "$APP_PID"
	expect_app_exit_0
	# Both removals are there: no other copy wrote its own list over them.
	grep -q '<Entry name = gamma>' "$STATE" || fail "gamma is gone: $(cat "$STATE")"
	! grep -q '<Entry name = alpha>\|<Entry name = beta>' "$STATE" ||
		fail "a removal was lost: $(cat "$STATE")"
	# The planted folder, or the folder it leads to, holds nothing of ours.
	if [ "$plant" = open ]; then
		[ -z "$(ls -A "$PLANTED")" ] || fail "the planted folder was used: $(ls -la "$PLANTED")"
		[ "$(stat -c '%a %u' "$PLANTED")" = "777 0" ] || fail "the planted folder was changed"
	else
		[ -z "$(ls -A "$ROOTS")" ] || fail "the link was followed: $(ls -la "$ROOTS")"
		[ -L "$PLANTED" ] || fail "the planted link was changed"
	fi
	ls "$HOME/.cache"/*/*.lock >/dev/null 2>&1 || fail "no launch lock in the cache folder"
	# The next round starts from the same list.
	cp "$WORK/before" "$STATE"
done

note "no private folder: a start does not run"
rm -rf "$HOME/.cache"
mkdir -m 777 "$HOME/.cache"
chmod 777 "$HOME/.cache"
chown 0:0 "$HOME/.cache"
before=$(stat -c '%i %s %Y' "$STATE")
start_app
# Its notice comes up, and no main window does.
wait_until eval '[ -n "$(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null)" ]' ||
	fail "no notice window"
import -window root "$OUT_DIR/e2e-single-launch-no-private-folder.png" 2>/dev/null || true
[ "$(grep -c 'no private folder for the launch lock' "$WORK/app.log")" = 1 ] ||
	fail "the start did not say why once: $(cat "$WORK/app.log")"
kill -0 "$APP_PID" 2>/dev/null || fail "the notice went away by itself"
kill -TERM "$APP_PID"
start=$SECONDS
wait_app_exit "SIGTERM did not end the start"
[ "$APP_STATUS" -eq 1 ] || fail "the start ended with status $APP_STATUS"
[ $((SECONDS - start)) -le 1 ] || fail "SIGTERM took $((SECONDS - start)) s"
[ "$before" = "$(stat -c '%i %s %Y' "$STATE")" ] || fail "the state file was touched"
[ -z "$(ls -A "$HOME/.cache")" ] || fail "the open cache folder was used: $(ls -la "$HOME/.cache")"
note "passed"
