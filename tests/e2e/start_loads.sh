#!/bin/bash
# What a start loads under X11: neither GIO nor any of Qt's image format plugins. Only a web
# launch needs GIO, and nothing shown at start needs an image format beyond the PNG that Qt reads
# itself; either would cost every start time and memory.
#
# Arguments: the wrennick executable, the build folder.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2"

start_app
find_window '^Wrennick' >/dev/null
maps=$(cat "/proc/$APP_PID/maps") || fail "cannot read the program's memory map"
# The map is the one of a started Qt program: its X11 platform plugin is there.
grep -q '/platforms/libqxcb\.so' <<<"$maps" || fail "the memory map shows no Qt platform plugin"
loaded=$(grep -o -E '/[^ ]*(/imageformats/[^ ]*|/libgio-2\.0\.so[^ ]*)$' <<<"$maps" | sort -u)
[ -z "$loaded" ] || fail "the start loaded" $loaded

kill -TERM "$APP_PID"
expect_app_exit_0
note "passed"
