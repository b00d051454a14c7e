#!/bin/bash
# The state file never loses an entry. Started, as an ordinary user, on a state file it cannot
# read (no permission, a folder, a FIFO, a socket, a link to nothing), the program tells so in a
# window and leaves the file exactly as it is, also when it quits. Started on a file it cannot
# take in whole (damaged, or holding what it does not know), it keeps a dated copy of it beside
# it, says where, and only then saves; the same file delivered again and again is kept once. A
# file it wrote itself, or one that loses nothing on reading (no frame, another order, another
# version), never makes a copy or an alarm. A temporary file a killed save left is gone after
# the next start. A state that is a link, or lies in a linked folder, is written where the link
# points. A file-size limit makes the save fail without killing the program or leaving a
# temporary file.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2"
become_ordinary_user

# A state as the program writes it: three entries.
good_state() {
	{
		state_entry 'Bank url = http://bank.example/login' user alice password '"two words"'
		state_entry Mail login bob
		state_entry 'Zeta url = zeta.example'
	} | state_document
}

fresh_settings() {
	rm -rf "$XDG_CONFIG_HOME/Hollowfen"
	mkdir -p "$SETTINGS"
	chmod 700 "$XDG_CONFIG_HOME/Hollowfen" "$SETTINGS"
}

give_to_user() {
	chown -R -h "$USER_ID:$GROUP_ID" "$XDG_CONFIG_HOME/Hollowfen" "$@"
}

kept_copies() {
	find "$(dirname "$(readlink -f "$SETTINGS/state" 2>/dev/null || echo "$SETTINGS/state")")" \
		-maxdepth 1 -name 'state.kept-*' 2>/dev/null
}

temporary_files() {
	find "$SETTINGS" -maxdepth 1 -name 'state.tmp*' 2>/dev/null
}

# Starts the program, waits for its window and for the alert titled $1, takes a screenshot.
start_and_expect_alert() {
	local title=$1 shot=$2
	start_app
	find_window '^Wrennick' >/dev/null
	local alert
	alert=$(find_window "^$title")
	import -window "$alert" "$OUT_DIR/e2e-$shot.png" 2>/dev/null || true
}

quit_by_sigterm() {
	kill -TERM "$APP_PID"
	wait_app_exit
}

note "files that cannot be read are told of and left exactly as they are"
prepare_unreadable() {
	case $1 in
	no-permission)
		good_state >"$SETTINGS/state"
		give_to_user
		chmod 000 "$SETTINGS/state"
		;;
	folder)
		mkdir "$SETTINGS/state"
		echo inside >"$SETTINGS/state/file"
		give_to_user
		;;
	fifo)
		mkfifo "$SETTINGS/state"
		give_to_user
		;;
	socket)
		perl -MIO::Socket::UNIX -e \
			'IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $ARGV[0], Listen => 1) or die' \
			"$SETTINGS/state" || fail "no socket made"
		give_to_user
		;;
	dangling-link)
		ln -s "$WORK/nowhere/state" "$SETTINGS/state"
		give_to_user
		;;
	esac
}
describe() {
	# Kind, mode, owner, size and, for a file, its bytes: what must not change.
	stat -c '%F %a %u %s %N' "$SETTINGS/state"
	[ -f "$SETTINGS/state" ] && [ ! -L "$SETTINGS/state" ] && sha256sum <"$SETTINGS/state"
	[ -d "$SETTINGS/state" ] && ls -la "$SETTINGS/state" | tail -n +2
	true
}
for kind in no-permission folder fifo socket dangling-link; do
	note "  $kind"
	fresh_settings
	prepare_unreadable "$kind"
	before=$(describe)
	start_and_expect_alert "State file not read" "unreadable-$kind"
	# Without a change there is nothing to save: the quit ends well and writes nothing.
	quit_by_sigterm
	[ "$APP_STATUS" -eq 0 ] || fail "$kind: exit status $APP_STATUS"
	[ "$(describe)" = "$before" ] || fail "$kind: the state changed:
$before
$(describe)"
	[ -z "$(kept_copies)" ] || fail "$kind: a copy was made of a file that could not be read"
	[ -z "$(temporary_files)" ] || fail "$kind: a temporary file was left"
done

note "files not taken in whole are kept under a dated name before the first save"
make_damaged() {
	case $1 in
	truncated) good_state | head -c 300 ;;
	stray-lt) good_state | sed 's/^\t\t\t<Entry name = Mail>/\t\t\t<\n&/' ;;
	changed-end-tag) good_state | sed '0,/<\/Entry>/s//<\/Entrx>/' ;;
	extra-attribute) good_state | sed 's/<Entry name = Bank url/<Entry name = Bank extra = 1 url/' ;;
	two-entries-elements) good_state | sed 's/^\t\t<\/Entries>/&\n\t\t<Entries>\n\t\t\t<Entry name = Other>\n\t\t\t<\/Entry>\n\t\t<\/Entries>/' ;;
	nul-bytes) good_state | sed 's/key = user/key = us\x00er/; s/<Entry name = Mail>/<Ent\x00ry name = Mail>/' ;;
	unknown-element) good_state | sed 's/^\t\t<\/Entries>/\t\t\t<Note>x<\/Note>\n&/' ;;
	zeros) head -c $((16 * 1024 * 1024)) /dev/zero ;;
	esac
}
for kind in truncated stray-lt changed-end-tag extra-attribute two-entries-elements nul-bytes \
	unknown-element zeros; do
	note "  $kind"
	fresh_settings
	make_damaged "$kind" >"$SETTINGS/state"
	chmod 644 "$SETTINGS/state"
	cp "$SETTINGS/state" "$WORK/original"
	cmp -s "$WORK/original" <(good_state) && fail "$kind: the fixture is not damaged"
	give_to_user
	start_and_expect_alert "State file kept" "kept-$kind"
	copies=$(kept_copies)
	[ "$(echo "$copies" | grep -c .)" = 1 ] || fail "$kind: kept copies: '$copies'"
	cmp "$WORK/original" "$copies" || fail "$kind: the kept copy differs from the file"
	[ "$(stat -c %a "$copies")" = 600 ] || fail "$kind: the kept copy has mode $(stat -c %a "$copies")"
	quit_by_sigterm
	[ "$APP_STATUS" -eq 0 ] || fail "$kind: exit status $APP_STATUS"
	cmp "$WORK/original" "$copies" || fail "$kind: the kept copy changed at quit"
	cmp -s "$WORK/original" "$SETTINGS/state" && fail "$kind: the quit did not save"
	[ -z "$(temporary_files)" ] || fail "$kind: a temporary file was left"
done

note "the same damaged file delivered six times leaves one kept copy"
fresh_settings
for round in 1 2 3 4 5 6; do
	# As a sync tool delivers it again over what the last run saved.
	make_damaged unknown-element >"$SETTINGS/state"
	give_to_user
	start_and_expect_alert "State file kept" "kept-again-$round"
	quit_by_sigterm
	[ "$APP_STATUS" -eq 0 ] || fail "round $round: exit status $APP_STATUS"
	copies=$(kept_copies)
	[ "$(echo "$copies" | grep -c .)" = 1 ] || fail "round $round: kept copies: '$copies'"
	cmp -s "$SETTINGS/state" <(make_damaged unknown-element) && fail "round $round: no save"
done
cmp <(make_damaged unknown-element) "$copies" || fail "the one kept copy is not the file"

note "files that lose nothing on reading raise no alarm and make no copy"
make_harmless() {
	case $1 in
	out-of-order)
		{
			state_entry 'Zeta url = zeta.example'
			state_entry 'Bank url = http://bank.example/login' user alice password '"two words"'
			state_entry Mail login bob
		} | state_document
		;;
	no-frame) good_state | sed '/<frame>/d' ;;
	other-version) good_state | sed 's/version = 1.0/version = 2.5/' ;;
	esac
}
for kind in out-of-order no-frame other-version; do
	note "  $kind"
	fresh_settings
	make_harmless "$kind" >"$SETTINGS/state"
	give_to_user
	start_app
	find_window '^Wrennick' >/dev/null
	sleep 1
	no_window '^State file' || fail "$kind: an alert came"
	no_window '^Out of memory' || fail "$kind: an alert came"
	quit_by_sigterm
	[ "$APP_STATUS" -eq 0 ] || fail "$kind: exit status $APP_STATUS"
	[ -z "$(kept_copies)" ] || fail "$kind: a copy was kept"
	grep -q 'name = Mail' "$SETTINGS/state" || fail "$kind: the entries were not saved"
done

note "a temporary file left by a killed save is removed at the next start, before any save"
fresh_settings
good_state >"$SETTINGS/state"
echo "half a save" >"$SETTINGS/state.tmp-0badc0de"
echo "not the program's" >"$SETTINGS/notes.tmp-1"
give_to_user
start_app
find_window '^Wrennick' >/dev/null
[ -e "$SETTINGS/state.tmp-0badc0de" ] && fail "the temporary file of the killed save is still there"
[ -e "$SETTINGS/notes.tmp-1" ] || fail "a file that is not the program's was removed"
cmp <(good_state) "$SETTINGS/state" || fail "the state changed at start"
quit_by_sigterm
[ "$APP_STATUS" -eq 0 ] || fail "exit status $APP_STATUS"

note "a file the program wrote never makes a copy"
fresh_settings
give_to_user
start_app
MAIN=$(find_window '^Wrennick')
main_layout
add_entry "First" "user" "one"
add_entry "Second entry" "pass" "a > b \"quoted\""
quit_by_sigterm
[ "$APP_STATUS" -eq 0 ] || fail "exit status $APP_STATUS"
grep -q 'name = First' "$SETTINGS/state" || fail "the entries were not saved"
cp "$SETTINGS/state" "$WORK/written"
start_app
find_window '^Wrennick' >/dev/null
sleep 1
no_window '^State file' || fail "an alert came for a file the program wrote"
quit_by_sigterm
[ -z "$(kept_copies)" ] || fail "a copy was kept of a file the program wrote"
cmp "$WORK/written" "$SETTINGS/state" || fail "the file changed when read and written back"

note "a state that is a link is written where the link points, and stays a link"
fresh_settings
mkdir -p "$WORK/synced"
good_state | sed 's/0.09775171 0.06518905/0.0977517100 0.0651890500/' >"$WORK/synced/real-state"
ln -s "$WORK/synced/real-state" "$SETTINGS/state"
give_to_user "$WORK/synced"
start_and_quit
[ -L "$SETTINGS/state" ] || fail "the link was replaced by a file"
cmp <(good_state) "$WORK/synced/real-state" || fail "the linked file was not written"
[ -z "$(kept_copies)" ] || fail "a copy was kept of a linked file"

note "a linked settings folder is used"
rm -rf "$XDG_CONFIG_HOME/Hollowfen" "$WORK/synced"
mkdir -p "$XDG_CONFIG_HOME/Hollowfen" "$WORK/synced/folder"
good_state | sed 's/0.09775171 0.06518905/0.0977517100 0.0651890500/' >"$WORK/synced/folder/state"
ln -s "$WORK/synced/folder" "$XDG_CONFIG_HOME/Hollowfen/Wrennick"
give_to_user "$WORK/synced"
start_and_quit
[ -L "$XDG_CONFIG_HOME/Hollowfen/Wrennick" ] || fail "the linked folder was replaced"
cmp <(good_state) "$WORK/synced/folder/state" || fail "the state in the linked folder was not written"

note "a file-size limit fails the save: status 1, one line, no temporary file, the state kept"
rm -rf "$XDG_CONFIG_HOME/Hollowfen" "$WORK/synced"
fresh_settings
{
	good_state | sed '/^\t\t<\/Entries>/,$d'
	for i in $(seq 1 400); do
		printf '\t\t\t<Entry name = site%04d url = https://site%04d.example>\n' "$i" "$i"
		printf '\t\t\t\t<key_value key = password value = secret%04d></key_value>\n' "$i"
		printf '\t\t\t</Entry>\n'
	done
	good_state | sed -n '/^\t\t<\/Entries>/,$p'
} | sed 's/0.09775171 0.06518905/0.0977517100 0.0651890500/' >"$SETTINGS/state"
cp "$SETTINGS/state" "$WORK/original"
give_to_user
(
	ulimit -f 16
	exec "${AS_USER[@]}" "$WRENNICK"
) >>"$WORK/limit.log" 2>&1 &
APP_PID=$!
find_window '^Wrennick' >/dev/null
quit_by_sigterm
[ "$APP_STATUS" -eq 1 ] || fail "exit status $APP_STATUS under a file-size limit"
[ "$(grep -c . "$WORK/limit.log")" = 1 ] || fail "stderr: $(cat "$WORK/limit.log")"
grep -q 'could not be written' "$WORK/limit.log" || fail "stderr: $(cat "$WORK/limit.log")"
cmp "$WORK/original" "$SETTINGS/state" || fail "the state changed"
[ -z "$(temporary_files)" ] || fail "a temporary file was left"

note "passed"
