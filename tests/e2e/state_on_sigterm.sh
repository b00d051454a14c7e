#!/bin/bash
# Started with a prepared state file, the program shows its window at the stored frame; SIGTERM
# makes it quit normally, and the state it writes is, byte for byte, the file it read.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2"

# Written as the writer writes it, the window at (100, 50, 500, 400).
{
	state_entry 'Bank url = http://bank.example/login' user alice password '"two words"'
	state_entry '"Mail box"' login bob@example.org login second-login
	state_entry 'Zeta url = zeta.example'
} | write_state
mark_state_unwritten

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
expect_state_rewritten_as_prepared

note "passed"
