#!/bin/bash
# Import and export with a real exporter: keepassxc-cli makes a database whose entries hold
# commas, quotes, line breaks, non-ASCII text and a TOTP, and exports it as CSV; the user imports
# that file through File > Import… and the file panel (a path typed into it), then exports
# through File > Export…, its warning and the save panel. The export must hold every field of
# the KeePassXC export, be readable by its owner only, and Ctrl+Z takes the import back. Files
# that cannot be read (a FIFO, one the user may not read) are told in an alert and block
# nothing. The program runs as an ordinary user, so that file modes count.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2" keepassxc-cli setpriv

key() {
	xdotool key --clearmodifiers "$@"
}

FILES="$WORK/files"
mkdir -p "$FILES"
cat >"$WORK/entries.xml" <<'XML'
<?xml version="1.0" encoding="utf-8" standalone="yes"?>
<KeePassFile>
	<Meta><Generator>wn-test</Generator><DatabaseName>test</DatabaseName></Meta>
	<Root>
		<Group>
			<UUID>AAAAAAAAAAAAAAAAAAAAAA==</UUID>
			<Name>Passwords</Name>
			<Entry>
				<UUID>AAAAAAAAAAAAAAAAAAAAAQ==</UUID>
				<String><Key>Title</Key><Value>Mail, "personal"</Value></String>
				<String><Key>UserName</Key><Value>bob "b", jr</Value></String>
				<String><Key>Password</Key><Value>p,a"ss</Value></String>
				<String><Key>URL</Key><Value>https://mail.example.com/</Value></String>
				<String><Key>Notes</Key><Value>line one
line two, "quoted"</Value></String>
				<String><Key>otp</Key><Value>otpauth://totp/Mail?secret=JBSWY3DPEHPK3PXP&amp;period=30&amp;digits=6</Value></String>
			</Entry>
			<Group>
				<UUID>AAAAAAAAAAAAAAAAAAAAAg==</UUID>
				<Name>Café</Name>
				<Entry>
					<UUID>AAAAAAAAAAAAAAAAAAAAAw==</UUID>
					<String><Key>Title</Key><Value>Bücher 日本</Value></String>
					<String><Key>UserName</Key><Value>zoë</Value></String>
					<String><Key>Password</Key><Value>☃ snow</Value></String>
				</Entry>
			</Group>
		</Group>
	</Root>
</KeePassFile>
XML
printf 'pw\npw\n' | keepassxc-cli import -p "$WORK/entries.xml" "$WORK/test.kdbx" >"$WORK/kp.log" 2>&1 ||
	fail "keepassxc-cli import: $(cat "$WORK/kp.log")"
printf 'pw\n' | keepassxc-cli export -q --format csv "$WORK/test.kdbx" >"$FILES/keepassxc.csv" \
	2>"$WORK/kp.log" || fail "keepassxc-cli export: $(cat "$WORK/kp.log")"
grep -q '^"Group","Title","Username","Password","URL","Notes","TOTP"' "$FILES/keepassxc.csv" ||
	fail "unexpected KeePassXC header: $(head -1 "$FILES/keepassxc.csv")"
# KeePassXC writes the TOTP as a URI of its own making; it must arrive as it is.
TOTP=$(grep -o 'otpauth://[^"]*' "$FILES/keepassxc.csv")
[ -n "$TOTP" ] || fail "the KeePassXC export has no TOTP"

# Files the program is not to read: a FIFO with no writer, and one its user may not read.
mkfifo "$FILES/pipe.csv"
cp "$FILES/keepassxc.csv" "$FILES/secret.csv"
if [ "$(id -u)" -eq 0 ]; then
	become_ordinary_user
	chown root:root "$FILES/secret.csv"
fi
chmod 600 "$FILES/secret.csv"
if [ "$(id -u)" -ne 0 ]; then
	chmod 000 "$FILES/secret.csv"
fi

start_app
MAIN=$(find_window '^Wrennick')

# File > Import… or Export…: the File menu from the keyboard, then up from its first item past
# Quit (the menu wraps) to the item.
shown_windows() {
	xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | wc -l
}
choose_file_item() {
	local ups=$1 before
	focus "$MAIN"
	before=$(shown_windows)
	key alt+f
	wait_until test "$(shown_windows)" -gt "$before" || fail "Alt+F showed no menu"
	for _ in $(seq "$ups"); do
		key Up
	done
	key Return
}

# Types a path into the file panel titled like $1, and presses Enter.
panel_choose() {
	local panel
	panel=$(find_window "$1")
	focus "$panel"
	sleep 0.3
	key ctrl+a BackSpace
	xdotool type --clearmodifiers --delay 10 -- "$2"
	# A completion list the name field popped up takes the first Enter, as it would a user's.
	local tries=0
	until key Return && wait_until_short no_window "$1"; do
		tries=$((tries + 1))
		[ "$tries" -lt 5 ] || fail "the panel '$1' did not close on $2"
	done
}

window_shown() {
	[ -n "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ]
}

# Waits for the alert titled like $1, keeps a screenshot, and presses Enter on it.
answer_alert() {
	local alert
	if ! wait_until window_shown "^$1"; then
		import -window root "$OUT_DIR/e2e-$2-missing.png" 2>/dev/null || true
		fail "no alert '$1' (screenshot e2e-$2-missing.png); shown: $(for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do printf '[%s] ' "$(xdotool getwindowname "$w")"; done)"
	fi
	alert=$(find_window "^$1")
	import -window root "$OUT_DIR/e2e-$2.png" 2>/dev/null || true
	focus "$alert"
	key Return
	wait_until no_window "^$1" || fail "the alert '$1' did not close"
}

import_file() {
	choose_file_item 3
	panel_choose '^Open' "$1"
	answer_alert Import "$2"
}

note "a file the program may not read, and a FIFO: told, nothing blocks"
for file in secret.csv pipe.csv; do
	import_file "$FILES/$file" "import-$file"
done
[ ! -e "$STATE" ] || ! grep -q '<Entry' "$STATE" || fail "a refused import changed the state"

note "the KeePassXC export, through the panel"
import_file "$FILES/keepassxc.csv" import-keepassxc
entries_saved() {
	[ -f "$STATE" ] && [ "$(grep -c '<Entry' "$STATE")" -eq "$1" ]
}
wait_until entries_saved 2 || fail "the import was not saved: $(cat "$STATE")"

note "export: the warning, the save panel, a file for its owner only"
choose_file_item 2
answer_alert Export export-warning
panel_choose '^Save' "$FILES/out.csv"
answer_alert Export export-done
[ -f "$FILES/out.csv" ] || fail "no exported file"
[ "$(stat -c %a "$FILES/out.csv")" = 600 ] || fail "the export has mode $(stat -c %a "$FILES/out.csv")"
printf 'name,url,username,password,note\r\nB\xc3\xbccher \xe6\x97\xa5\xe6\x9c\xac,,zo\xc3\xab,\xe2\x98\x83 snow,group: Caf\xc3\xa9\r\n"Mail, ""personal""",https://mail.example.com/,"bob ""b"", jr","p,a""ss","line one\nline two, ""quoted""\notp: %s"\r\n' \
	"$TOTP" >"$WORK/expected.csv"
cmp -s "$WORK/expected.csv" "$FILES/out.csv" ||
	fail "the export differs: $(diff <(cat -A "$WORK/expected.csv") <(cat -A "$FILES/out.csv"))"

note "Ctrl+Z takes the whole import back"
focus "$MAIN"
key ctrl+z
wait_until entries_saved 0 || fail "undo left entries: $(cat "$STATE")"

note "the export imports back: the same two entries"
import_file "$FILES/out.csv" import-export
wait_until entries_saved 2 || fail "the re-import gave: $(cat "$STATE")"

kill -TERM "$APP_PID"
expect_app_exit_0
note "passed"
