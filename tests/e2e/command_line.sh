#!/bin/bash
# The command line: --help and --version answer at once, with status 0, without a display and
# without touching the settings folder, also while a copy runs; an unknown option is one line on
# standard error and status 2; other arguments (a file a desktop passes) start the program as
# usual.
#
# Arguments: the wrennick executable, the build folder, the source folder.

SOURCE_DIR=$3
. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2"

VERSION=$(sed -n 's/^project(Wrennick VERSION \([0-9.]*\) .*/\1/p' "$SOURCE_DIR/CMakeLists.txt")
[ -n "$VERSION" ] || fail "no version in CMakeLists.txt"

# Runs the program without any display; sets STATUS, OUT and ERR.
run_bare() {
	STATUS=0
	env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout -s KILL 10 "$WRENNICK" "$@" >"$WORK/out" 2>"$WORK/err" ||
		STATUS=$?
	OUT=$(cat "$WORK/out")
	ERR=$(cat "$WORK/err")
}

note "--help and -h, without a display"
for option in --help -h; do
	run_bare "$option"
	[ "$STATUS" -eq 0 ] || fail "$option exited with $STATUS: $ERR"
	[ -z "$ERR" ] || fail "$option wrote to standard error: $ERR"
	[ "${OUT%%$'\n'*}" = "Usage: wrennick [OPTION]" ] || fail "$option: $OUT"
	for text in "--help" "--version" "$STATE"; do
		grep -qF -- "$text" "$WORK/out" || fail "$option does not mention $text: $OUT"
	done
done
[ ! -e "$XDG_CONFIG_HOME/Hollowfen" ] || fail "--help made the settings folder"

note "--version, without a display"
run_bare --version
[ "$STATUS" -eq 0 ] || fail "--version exited with $STATUS: $ERR"
[ "$OUT" = "wrennick $VERSION" ] || fail "--version printed '$OUT', not 'wrennick $VERSION'"
[ -z "$ERR" ] || fail "--version wrote to standard error: $ERR"
# Only the first of several options counts.
run_bare --version --help
[ "$STATUS,$OUT" = "0,wrennick $VERSION" ] || fail "--version --help: $STATUS, $OUT"

note "an answer that cannot be written is not a success"
for option in --version --help; do
	STATUS=0
	env -u DISPLAY "$WRENNICK" "$option" >/dev/full 2>"$WORK/err" || STATUS=$?
	[ "$STATUS" -eq 1 ] || fail "$option into a full device exited with $STATUS"
	[ "$(wc -l <"$WORK/err")" -eq 1 ] || fail "$option into a full device said: $(cat "$WORK/err")"
done

note "unknown options: one line on standard error, status 2"
for option in --bogus -x --help=yes --versions -hv $'--two\nlines'; do
	run_bare "$option"
	[ "$STATUS" -eq 2 ] || fail "'$option' exited with $STATUS"
	[ -z "$OUT" ] || fail "'$option' wrote to standard output: $OUT"
	[ "$(wc -l <"$WORK/err")" -eq 1 ] || fail "'$option' said more than one line: $ERR"
	expected="wrennick: unknown option '${option//$'\n'/?}' (wrennick --help lists the options)"
	[ "$ERR" = "$expected" ] || fail "'$option' said: $ERR"
done

note "arguments that are not options go to the program, which then needs its display"
for arguments in "some-file.txt" "-" "-- --help" "-- --bogus"; do
	# shellcheck disable=SC2086
	run_bare $arguments
	[ "$STATUS" -eq 1 ] || fail "'$arguments' exited with $STATUS: $OUT $ERR"
	[ "$ERR" = "wrennick: no X11 or Wayland display: DISPLAY and WAYLAND_DISPLAY are unset" ] ||
		fail "'$arguments' said: $ERR"
done

note "started with a file, as a desktop may start it, the program runs as usual"
start_app_with() {
	"$WRENNICK" "$@" >>"$WORK/app.log" 2>&1 &
	APP_PID=$!
}
start_app_with "$WORK/a file.txt" --
MAIN=$(find_window '^Wrennick')

note "while it runs, --version and --help still answer, and an unknown option is refused"
STATUS=0
OUT=$(timeout -s KILL 10 "$WRENNICK" --version 2>"$WORK/err") || STATUS=$?
[ "$STATUS,$OUT" = "0,wrennick $VERSION" ] || fail "--version beside a running copy: $STATUS, $OUT"
STATUS=0
timeout -s KILL 10 "$WRENNICK" --help >"$WORK/out" 2>"$WORK/err" || STATUS=$?
[ "$STATUS" -eq 0 ] && grep -q '^Usage: wrennick' "$WORK/out" || fail "--help beside a running copy"
STATUS=0
timeout -s KILL 10 "$WRENNICK" --bogus 2>"$WORK/err" || STATUS=$?
[ "$STATUS" -eq 2 ] || fail "--bogus beside a running copy exited with $STATUS"
[ "$(pgrep -c -x wrennick -P $$)" -eq 1 ] || fail "not one copy runs"
kill -0 "$APP_PID" || fail "the running copy is gone"

note "a second start with a file hands over to the running copy"
STATUS=0
timeout -s KILL 10 "$WRENNICK" "$WORK/another file.txt" >"$WORK/out" 2>&1 || STATUS=$?
[ "$STATUS" -eq 0 ] || fail "the second start exited with $STATUS: $(cat "$WORK/out")"

kill -TERM "$APP_PID"
expect_app_exit_0
[ -z "$(grep -v '^$' "$WORK/app.log")" ] || fail "the program said: $(cat "$WORK/app.log")"

note "passed"
