#!/bin/bash
# Started with a prepared state file, the program shows its window at the stored frame; SIGTERM
# makes it quit normally, and the state it writes is, byte for byte, the file it read.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

WRENNICK=$1
OUT_DIR=$2
. "$(dirname "$0")/e2e_lib.sh"
e2e_setup

# Written as the writer writes it. On a 1024 by 768 screen the frame record is the window
# (100, 50, 500, 400), whole pixels, which gives the same record when written again.
mkdir -p "$(dirname "$STATE")"
T=$'\t'
cat >"$STATE" <<EOF
<State version = 1.0>
${T}<Window type = WnEntryWindow>
${T}${T}<frame>0.09775171 0.06518905 0.48875855 0.52151239 0</frame>
${T}${T}<Entries>
${T}${T}${T}<Entry name = Bank url = http://bank.example/login>
${T}${T}${T}${T}<key_value key = user value = alice></key_value>
${T}${T}${T}${T}<key_value key = password value = "two words"></key_value>
${T}${T}${T}</Entry>
${T}${T}${T}<Entry name = "Mail box">
${T}${T}${T}${T}<key_value key = login value = bob@example.org></key_value>
${T}${T}${T}${T}<key_value key = login value = second-login></key_value>
${T}${T}${T}</Entry>
${T}${T}${T}<Entry name = Zeta url = zeta.example>
${T}${T}${T}</Entry>
${T}${T}</Entries>
${T}</Window>
</State>
EOF
cp "$STATE" "$WORK/prepared"
# An old time stamp and a mode the program never gives its file: a state left unwritten
# cannot pass for a written one.
chmod 644 "$STATE"
touch -d '2001-01-01 00:00:00' "$STATE"

note "start with the prepared state"
start_app
MAIN=$(find_window '^Wrennick')
geometry "$MAIN"
# BRect(100, 50, 500, 400) covers 401 by 351 pixels.
[ "$WX,$WY,$WW,$WH" = "100,50,401,351" ] || fail "window at $WX,$WY size ${WW}x$WH"
import -window "$MAIN" "$OUT_DIR/e2e-restored-window.png" || fail "no screenshot"

note "SIGTERM quits normally and writes the same state"
kill -TERM "$APP_PID"
expect_app_exit_0
[ "$(stat -c %Y "$STATE")" != "$(date -d '2001-01-01 00:00:00' +%s)" ] ||
	fail "the state file was not written"
[ "$(stat -c %a "$STATE")" = 600 ] || fail "state file mode $(stat -c %a "$STATE")"
cmp "$WORK/prepared" "$STATE" || fail "the state file changed:
$(diff "$WORK/prepared" "$STATE")"

note "passed"
