#!/bin/bash
# The program in the user's language, read back as a screen reader reads it (AT-SPI): with
# LANGUAGE=de the German menu titles, button labels and editor; with LANGUAGE=C the exact English
# texts and no German; the state file the same bytes in both. LC_MESSAGES alone chooses German
# too, and so does LANGUAGE under the C locale; an unknown language, and a damaged catalog beside
# the program, give English.
#
# Arguments: the wrennick executable, the build folder (its locale/ holds the catalogs).

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2" dbus-daemon localedef
TREE="env XDG_DATA_DIRS=/usr/local/share:/usr/share /usr/bin/python3 $E2E_DIR/helpers/a11y_tree.py"
command -v /usr/libexec/at-spi-bus-launcher >/dev/null || fail "at-spi2-core is not installed"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed"
CATALOG="$OUT_DIR/locale/de/LC_MESSAGES/wrennick.mo"
[ -f "$CATALOG" ] || fail "no German catalog at $CATALOG"
T=$'\t'

mkdir -p "$SETTINGS"
chmod 700 "$XDG_CONFIG_HOME/Hollowfen" "$SETTINGS"
state_entry "Alpha url = https://example.org/" user alice | state_document >"$WORK/state.start"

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
# The language comes from these alone.
unset LC_ALL LC_MESSAGES LANGUAGE
export LANG=C.UTF-8

tree() {
	$TREE wrennick >"$WORK/tree" 2>"$WORK/tree.err"
}
has() {
	grep -qE "^[0-9]+${T}$1${T}$2${T}$3\$" "$WORK/tree"
}
expect() {
	local what=$1 deadline=$((SECONDS + TIMEOUT))
	shift
	until tree && has "$@"; do
		[ "$SECONDS" -ge "$deadline" ] && fail "no $what in the tree:$(sed 's/^/\n  /' "$WORK/tree")"
		sleep 0.2
	done
}

# The main window with the entry selected, then the editor of a new entry, in one language.
# Arguments: LANGUAGE, then the texts: File, Entry, Add, Change, Remove, Entries, the paste
# button's description, the editor's title, Cancel, the first key field.
look_at() {
	local language=$1 file=$2 entry=$3 add=$4 change=$5 remove=$6 entries=$7 copy=$8
	local editor=$9 cancel=${10} key=${11}
	cp "$WORK/state.start" "$STATE"
	LANGUAGE=$language start_app
	MAIN=$(find_window '^Wrennick')
	main_layout
	click_at "$ROW0_X" "$ROW0_Y"
	expect "File menu" 'menu( item)?' "$file" '.*'
	expect "Entry menu" 'menu( item)?' "$entry" '.*'
	expect "$add button" 'push button' "$add" '.*'
	expect "$change button" 'push button' "$change" '.*'
	expect "$remove button" 'push button' "$remove" '.*'
	expect "list named $entries" 'list' "$entries" ''
	expect "paste button" 'push button' 'user' "$copy"
	cp "$WORK/tree" "$WORK/tree.main"
	import -window "$MAIN" "$OUT_DIR/e2e-translations-$language.png" || fail "no screenshot"
	focus "$MAIN"
	xdotool key --clearmodifiers ctrl+n
	EDITOR=$(find_window "^${editor%% *}")
	expect "editor" 'dialog' "$editor" '.*'
	expect "OK button" 'push button' 'OK' '.*'
	expect "$cancel button" 'push button' "$cancel" '.*'
	expect "field $key" 'text' "$key" ''
	cat "$WORK/tree" >>"$WORK/tree.main"
	cp "$WORK/tree.main" "$OUT_DIR/e2e-translations-$language.txt"
	focus "$EDITOR"
	xdotool key --clearmodifiers Escape
	wait_until no_window "^${editor%% *}" || fail "Escape did not close the unchanged editor"
	focus "$MAIN"
	xdotool key --clearmodifiers ctrl+q
	expect_app_exit_0
	cp "$STATE" "$WORK/state.$language"
}

note "LANGUAGE=de: German menus, buttons and editor"
look_at de 'Datei' 'Eintrag' 'Hinzufügen' 'Ändern' 'Entfernen' 'Einträge' \
	'Kopiert den Wert von user' 'Eintrag hinzufügen' 'Abbrechen' 'Schlüssel 1'

note "LANGUAGE=C: the English texts exactly, and no German"
look_at C 'File' 'Entry' 'Add' 'Change' 'Remove' 'Entries' 'Copy the value of user' 'Add Entry' \
	'Cancel' 'Key 1'
grep -E 'Datei|Eintr|Hinzuf|Abbrechen|Schlüssel|Kopiert' "$WORK/tree.main" &&
	fail "German texts with LANGUAGE=C"

note "the state file does not depend on the language"
cmp -s "$WORK/state.de" "$WORK/state.C" ||
	fail "the state saved in German differs: $(diff "$WORK/state.de" "$WORK/state.C")"

note "LC_MESSAGES alone, an unknown language, and a damaged catalog"
mkdir -p "$WORK/locales"
localedef -i de_DE -f UTF-8 "$WORK/locales/de_DE.UTF-8" >/dev/null 2>&1 ||
	fail "cannot make the German locale"
# The first line of --help, with the environment given; PROGRAM, when set, is started instead.
usage() {
	env "$@" "${PROGRAM:-$WRENNICK}" --help 2>&1 | head -n 1
}
[ "$(usage LOCPATH="$WORK/locales" LC_MESSAGES=de_DE.UTF-8)" = "Aufruf: wrennick [OPTION]" ] ||
	fail "LC_MESSAGES=de_DE.UTF-8 is not German: $(usage LOCPATH="$WORK/locales" LC_MESSAGES=de_DE.UTF-8)"
[ "$(usage LOCPATH="$WORK/locales" LANG=de_DE.UTF-8 LANGUAGE=C)" = "Usage: wrennick [OPTION]" ] ||
	fail "LANGUAGE=C does not win over a German LANG"
[ "$(usage LANGUAGE=xx)" = "Usage: wrennick [OPTION]" ] || fail "an unknown language is not English"
# gettext itself passes LANGUAGE over in the plain C locale; the program does not.
[ "$(usage LANG=C LANGUAGE=de)" = "Aufruf: wrennick [OPTION]" ] ||
	fail "LANGUAGE=de under the C locale is not German: $(usage LANG=C LANGUAGE=de)"
mkdir -p "$WORK/bin/locale/de/LC_MESSAGES"
cp "$WRENNICK" "$WORK/bin/wrennick"
head -c 200 "$CATALOG" >"$WORK/bin/locale/de/LC_MESSAGES/wrennick.mo"
[ "$(PROGRAM="$WORK/bin/wrennick" usage LANGUAGE=de)" = "Usage: wrennick [OPTION]" ] ||
	fail "the copy beside a damaged catalog is not English"
WRENNICK="$WORK/bin/wrennick"
cp "$WORK/state.start" "$STATE"
LANGUAGE=de start_app
MAIN=$(find_window '^Wrennick')
expect "English File menu" 'menu( item)?' 'File' '.*'
focus "$MAIN"
xdotool key --clearmodifiers ctrl+q
expect_app_exit_0

note "passed"
