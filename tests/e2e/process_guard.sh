#!/bin/bash
# The running program holds passwords: it has a core size limit of 0, is not dumpable (another
# process of the same ordinary user cannot read its environment or memory), and a crash under
# `ulimit -c unlimited` leaves no core file in its working folder. A plain process started the
# same way is the comparison: readable, and dumping core where the core pattern allows.
#
# Arguments: the wrennick executable, the build folder.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2"

# Root may read any process whatever its state: the program runs as an ordinary user, and the
# checks read it as that same user.
AS_USER=()
if [ "$(id -u)" -eq 0 ]; then
	command -v setpriv >/dev/null || fail "setpriv is not installed"
	USER_ID=$(id -u nobody) || fail "no user nobody"
	GROUP_ID=$(id -g nobody)
	AS_USER=(setpriv --reuid="$USER_ID" --regid="$GROUP_ID" --clear-groups)
	# The settings world, a copy of the program and its sanitizer suppressions, where that
	# user can reach them.
	mkdir -p "$WORK/bin"
	cp "$WRENNICK" "$WORK/bin/wrennick"
	WRENNICK="$WORK/bin/wrennick"
	cp "$E2E_DIR/lsan.supp" "$WORK/lsan.supp"
	LSAN_OPTIONS=${LSAN_OPTIONS//"$E2E_DIR/lsan.supp"/"$WORK/lsan.supp"}
	chown -R "$USER_ID:$GROUP_ID" "$WORK"
fi
as_user() {
	"${AS_USER[@]}" "$@"
}

mkdir "$WORK/cwd" "$WORK/control"
[ "${#AS_USER[@]}" -eq 0 ] || chown "$USER_ID:$GROUP_ID" "$WORK/cwd" "$WORK/control"
PATTERN=$(cat /proc/sys/kernel/core_pattern)
note "core pattern: $PATTERN"
# As large as this machine lets a process set it: unlimited, unless the hard limit is lower.
CORE_LIMIT=$(ulimit -Hc)
note "core size limit for the started processes: $CORE_LIMIT"

# Starts the program in the working folder with core files allowed; APP_PID.
start_guarded() {
	(
		cd "$WORK/cwd" && ulimit -c "$CORE_LIMIT" && exec "${AS_USER[@]}" "$WRENNICK"
	) >>"$WORK/app.log" 2>&1 &
	APP_PID=$!
	find_window '^Wrennick' >/dev/null
}

# Sends the signal and checks that the program ended and left no core file.
crash_with() {
	kill -"$1" "$APP_PID"
	wait_app_exit "the program survived SIG$1"
	[ "$APP_STATUS" -ne 0 ] || fail "the program exited with 0 after SIG$1"
	[ -z "$(ls -A "$WORK/cwd")" ] || fail "SIG$1 left in the working folder: $(ls -A "$WORK/cwd")"
}

readable_environ() {
	as_user cat "/proc/$1/environ" >/dev/null 2>&1
}

# Reads a byte of the process's first mapping (its address read here, which root can do).
readable_memory() {
	local start
	start=$(awk -F- 'NR == 1 {print $1}' "/proc/$1/maps" 2>/dev/null)
	[ -n "$start" ] || return 1
	as_user dd if="/proc/$1/mem" of=/dev/null bs=1 count=1 skip=$((16#$start)) 2>/dev/null
}

note "the comparison: a plain process of the same user"
(
	cd "$WORK/control" && ulimit -c "$CORE_LIMIT" && exec "${AS_USER[@]}" sleep 60
) &
CONTROL_PID=$!
trap 'kill -KILL "$CONTROL_PID" 2>/dev/null; e2e_cleanup' EXIT
wait_until grep -qx sleep "/proc/$CONTROL_PID/comm" || fail "the comparison process did not start"
[ "$(stat -c %u "/proc/$CONTROL_PID/environ")" = "$(as_user id -u)" ] ||
	fail "the plain process's /proc files do not belong to its user: the check means nothing"
readable_environ "$CONTROL_PID" ||
	fail "the user cannot read the environment of its own plain process: the check means nothing"
# Reading another process's memory is also subject to system-wide ptrace rules (Yama).
MEMORY_CHECK=yes
if ! readable_memory "$CONTROL_PID"; then
	MEMORY_CHECK=
	note "ptrace is restricted here for any process: the memory check is left to the environment check"
fi

note "the program's core limit is 0 and it cannot be read by the same user"
start_guarded
LIMITS=$(awk '/^Max core file size/ {print $5, $6}' "/proc/$APP_PID/limits")
[ "$LIMITS" = "0 0" ] || fail "core size limits of the program: '$LIMITS'"
# The files of a process that is not dumpable belong to root, whoever runs it.
OWNER=$(stat -c %u:%g "/proc/$APP_PID/environ")
[ "$OWNER" = 0:0 ] || fail "the program's /proc files belong to $OWNER: it is dumpable"
if readable_environ "$APP_PID"; then
	fail "a process of the same user read the program's environment"
fi
if [ -n "$MEMORY_CHECK" ] && readable_memory "$APP_PID"; then
	fail "a process of the same user read the program's memory"
fi

note "SIGSEGV leaves no core file"
crash_with SEGV
note "SIGABRT leaves no core file"
start_guarded
crash_with ABRT

note "the comparison dumps core where the pattern allows"
kill -SEGV "$CONTROL_PID"
wait "$CONTROL_PID" 2>/dev/null
case "$CORE_LIMIT:$PATTERN" in
0:*)
	note "core files are off for every process here (hard limit 0): only the limits and the dumpable state say that none is written"
	;;
*:\|* | *:/*)
	note "cores go to '$PATTERN', not the working folder: only the limits and the dumpable state say that none is written"
	;;
*)
	[ -n "$(ls -A "$WORK/control")" ] ||
		fail "the plain process left no core under pattern '$PATTERN': the working-folder check means nothing"
	;;
esac

note "passed"
