# Several machines for the end-to-end scripts: two Syncthing instances, "A" and "B", each with its
# own home under $WORK, that share one folder over the loopback only. No discovery, relays, NAT
# traversal, usage or crash reports, upgrades or browser: nothing leaves 127.0.0.1. Both listen on
# ports the system picks (the sync protocol and the REST API), so scripts run side by side never
# clash; each is then told the other's address. Changes cross in about a second (the folder
# watcher with a delay of one second).
#
# Usage from a program test: source this after e2e_lib.sh, and call e2e_setup (and
# become_ordinary_user, if the script wants it) first. Give each copy of the program a settings
# tree of its own, which also keeps the copies from handing over to each other at start (a copy
# runs once per settings folder): `XDG_CONFIG_HOME="$WORK/a/config" start_app; APP_A=$APP_PID`,
# the same with "b" for the other (e2e_cleanup kills only the copy started last: have the
# script stop the other, or register that with at_cleanup). Call `sync_start "$WORK/a/config/Hollowfen/Wrennick"
# "$WORK/b/config/Hollowfen/Wrennick"` before starting them: the folders are made (owner-only,
# as the program makes them) and shared, and e2e_cleanup stops Syncthing even when the script
# fails. What a side starts with goes into its folder before sync_start. After anything that
# should cross, wait for its result (wait_until on the other side's file) or call
# sync_wait_idle, which rescans both sides and returns once both hold the same files;
# sync_pause_devices puts the machines apart (local changes are still scanned) and
# sync_resume_devices brings them back together; sync_conflict_copies SIDE lists a side's
# conflict copies; `sync_rest SIDE COMMAND ...` asks one side anything else
# (helpers/syncthing_rest.py). SYNC_TIMEOUT (seconds, 60 by default) bounds every wait.
#
# What Syncthing 1.19 does that the program's tests rely on (sync_pair.sh checks each): a file
# it brings in is written to ".syncthing.<name>.tmp" beside it, with the mode it had on the other
# side; a file that was there is removed first and the temporary file then renamed into place,
# so for a moment there is none. The program's own temporary file, renamed within the watcher's
# second, never crosses. The folder also holds Syncthing's marker, the folder ".stfolder". A
# file changed on both sides while apart is resolved at reconnection: the version with the
# later modification time is "state" on both sides, and the other is kept on both sides as
# "state.sync-conflict-YYYYMMDD-HHMMSS-XXXXXXX": the local time of the resolution, and the first
# 7 characters of the ID of the device whose version won (not of the one whose version it
# holds). On the losing side Syncthing renames "state" to that name, then renames the winning
# version in. A conflict copy removed on one side is removed on the other.

SYNC_TIMEOUT=${SYNC_TIMEOUT:-60}
SYNC_FOLDER_ID=wrennick
SYNC_REST="$E2E_DIR/helpers/syncthing_rest.py"
# Per side (A, B): device ID, REST address and key, process, home, shared folder.
declare -gA SYNC_ID=() SYNC_GUI=() SYNC_KEY=() SYNC_PID=() SYNC_HOME=() SYNC_PATH=()

# fail, with the end of both instances' logs.
sync_fail() {
	local side
	for side in A B; do
		[ -s "${SYNC_HOME[$side]:-/nonexistent}.log" ] &&
			tail -n 15 "${SYNC_HOME[$side]}.log" | sed "s/^/  syncthing $side: /" >&2
	done
	fail "$*"
}

sync_other() {
	if [ "$1" = A ]; then echo B; else echo A; fi
}

# sync_rest SIDE COMMAND [ARGUMENT]...: one REST call (or check) on that side.
sync_rest() {
	local side=$1
	shift
	/usr/bin/python3 "$SYNC_REST" "${SYNC_GUI[$side]}" "${SYNC_KEY[$side]}" "$@"
}

sync_xml_escape() {
	local text=${1//&/&amp;}
	text=${text//</&lt;}
	text=${text//>/&gt;}
	printf '%s' "${text//\"/&quot;}"
}

# The whole configuration of one side; the other device's address comes later, through REST.
# A folder written here has no defaults: what a user's would have is given (without
# maxConflicts, Syncthing 1.19 makes no conflict copies at all).
sync_write_config() {
	local side=$1
	cat >"${SYNC_HOME[$side]}/config.xml" <<EOF
<configuration version="36">
    <folder id="$SYNC_FOLDER_ID" label="Wrennick" path="$(sync_xml_escape "${SYNC_PATH[$side]}")" type="sendreceive" rescanIntervalS="3600" fsWatcherEnabled="true" fsWatcherDelayS="1" ignorePerms="false" autoNormalize="true">
        <filesystemType>basic</filesystemType>
        <device id="${SYNC_ID[A]}"></device>
        <device id="${SYNC_ID[B]}"></device>
        <maxConflicts>10</maxConflicts>
        <minDiskFree unit="%">1</minDiskFree>
    </folder>
    <device id="${SYNC_ID[A]}" name="A" compression="metadata"><address>dynamic</address></device>
    <device id="${SYNC_ID[B]}" name="B" compression="metadata"><address>dynamic</address></device>
    <gui enabled="true" tls="false">
        <address>127.0.0.1:0</address>
        <apikey>${SYNC_KEY[$side]}</apikey>
    </gui>
    <options>
        <listenAddress>tcp://127.0.0.1:0</listenAddress>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <announceLANAddresses>false</announceLANAddresses>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <urAccepted>-1</urAccepted>
        <crashReportingEnabled>false</crashReportingEnabled>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <startBrowser>false</startBrowser>
        <reconnectionIntervalS>1</reconnectionIntervalS>
        <setLowPriority>false</setLowPriority>
    </options>
</configuration>
EOF
}

# The REST address from the log, once the API listens; fails at once if the process ended.
sync_gui_known() {
	local side=$1 address
	kill -0 "${SYNC_PID[$side]}" 2>/dev/null || sync_fail "Syncthing $side ended at start"
	address=$(sed -n 's/.*GUI and API listening on \(127\.0\.0\.1:[0-9][0-9]*\).*/\1/p' \
		"${SYNC_HOME[$side]}.log" | tail -n 1)
	[ -n "$address" ] || return 1
	SYNC_GUI[$side]=$address
}

sync_connected() {
	local side
	for side in A B; do
		sync_rest "$side" connected "${SYNC_ID[$(sync_other "$side")]}" 2>/dev/null || return 1
	done
}

sync_apart() {
	local side
	for side in A B; do
		sync_rest "$side" connected "${SYNC_ID[$(sync_other "$side")]}" 2>/dev/null
		[ $? -eq 1 ] || return 1
	done
}

# sync_start FOLDER_A FOLDER_B: starts both sides sharing these folders (made when missing) and
# returns once they are connected and in sync.
sync_start() {
	command -v syncthing >/dev/null || fail "syncthing is not installed"
	[ -n "${WORK:-}" ] || fail "sync_start comes after e2e_setup"
	[ ${#SYNC_PID[@]} -eq 0 ] || fail "Syncthing runs already"
	at_cleanup sync_stop
	mkdir -p "$WORK/syncthing"
	SYNC_PATH[A]=$1 SYNC_PATH[B]=$2
	local side home
	for side in A B; do
		home="$WORK/syncthing/$side"
		SYNC_HOME[$side]=$home
		syncthing generate --home="$home" --no-default-folder --skip-port-probing \
			>"$home.generate.log" 2>&1 || fail "syncthing generate: $(cat "$home.generate.log")"
		SYNC_ID[$side]=$(syncthing serve --home="$home" --device-id) ||
			fail "no device ID for $side"
		SYNC_KEY[$side]="wn-e2e-$side-$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
		# Made by whoever runs the program, as it makes its folders; with the marker Syncthing
		# wants before it shares a folder that is there.
		"${AS_USER[@]}" sh -c 'umask 077 && mkdir -p "$1/.stfolder"' sh "${SYNC_PATH[$side]}" ||
			fail "cannot make ${SYNC_PATH[$side]}"
	done
	[ ${#AS_USER[@]} -eq 0 ] || chown -R "$USER_ID:$GROUP_ID" "$WORK/syncthing"
	for side in A B; do
		sync_write_config "$side"
		# Killed with the script, however it ends. STMONITORED: no monitor process of its
		# own; STHASHING: no hashing benchmark at each start.
		"${AS_USER[@]}" setpriv --pdeathsig KILL -- env STMONITORED=yes STHASHING=standard \
			STNOUPGRADE=1 syncthing serve --home="${SYNC_HOME[$side]}" --no-browser --no-restart \
			--no-upgrade --logflags=3 >>"${SYNC_HOME[$side]}.log" 2>&1 &
		SYNC_PID[$side]=$!
	done
	local TIMEOUT=$SYNC_TIMEOUT listen
	declare -A address=()
	for side in A B; do
		wait_until sync_gui_known "$side" || sync_fail "Syncthing $side never opened its REST API"
		wait_until sync_rest "$side" listen >/dev/null 2>&1 || sync_fail "Syncthing $side does not listen"
		address[$side]=$(sync_rest "$side" listen)
	done
	for side in A B; do
		listen=${address[$(sync_other "$side")]}
		sync_rest "$side" patch "/rest/config/devices/${SYNC_ID[$(sync_other "$side")]}" \
			"{\"addresses\": [\"$listen\"]}" >/dev/null || sync_fail "cannot give $side the address $listen"
	done
	wait_until sync_connected || sync_fail "the two sides did not connect"
	note "Syncthing A (${address[A]}) and B (${address[B]}) connected"
	sync_wait_idle
}

# Stops both sides (TERM, then KILL after 10 s). Run by e2e_cleanup.
sync_stop() {
	local side pid i
	for side in A B; do
		pid=${SYNC_PID[$side]:-}
		[ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null
	done
	for side in A B; do
		pid=${SYNC_PID[$side]:-}
		[ -n "$pid" ] || continue
		for ((i = 0; i < 200; i++)); do
			kill -0 "$pid" 2>/dev/null || break
			sleep 0.05
		done
		kill -KILL "$pid" 2>/dev/null
		wait "$pid" 2>/dev/null
	done
	SYNC_PID=()
}

# sync_rescan [SIDE]...: scans the folder now, on the sides given (both by default), and
# returns once the scan is done.
sync_rescan() {
	local side sides=("$@")
	[ $# -gt 0 ] || sides=(A B)
	for side in "${sides[@]}"; do
		sync_rest "$side" post "/rest/db/scan?folder=$SYNC_FOLDER_ID" >/dev/null ||
			sync_fail "Syncthing $side could not scan"
	done
}

# Returns once both sides have scanned everything, need nothing and see the other holding all:
# twice in a row, with a rescan before each look and neither side's index moving in between
# (a conflict copy made by a pull is only in the index once scanned).
sync_wait_idle() {
	local deadline=$((SECONDS + SYNC_TIMEOUT)) side answer seen last="" why
	while :; do
		sync_rescan
		seen="" why=""
		for side in A B; do
			if answer=$(sync_rest "$side" idle "$SYNC_FOLDER_ID" "${SYNC_ID[$(sync_other "$side")]}" 2>&1); then
				seen+="$side:$answer "
			else
				why="on $side, $answer" seen=""
				break
			fi
		done
		[ -n "$seen" ] && [ "$seen" = "$last" ] && return 0
		last=$seen
		[ "$SECONDS" -ge "$deadline" ] &&
			sync_fail "Syncthing did not settle in $SYNC_TIMEOUT s: ${why:-the folder kept changing}"
		sleep 0.2
	done
}

# Puts the machines apart: each side pauses the other, and both see the connection gone.
sync_pause_devices() {
	local side TIMEOUT=$SYNC_TIMEOUT
	for side in A B; do
		sync_rest "$side" post "/rest/system/pause?device=${SYNC_ID[$(sync_other "$side")]}" \
			>/dev/null || sync_fail "Syncthing $side could not pause the other"
	done
	wait_until sync_apart || sync_fail "the two sides are still connected"
}

# Brings them back together; returns once they are connected (sync_wait_idle waits for the rest).
# That may take up to about 5 s: when both sides dial at the same moment Syncthing 1.19 drops
# both connections and tries again at its next connection round.
sync_resume_devices() {
	local side TIMEOUT=$SYNC_TIMEOUT
	for side in A B; do
		sync_rest "$side" post "/rest/system/resume?device=${SYNC_ID[$(sync_other "$side")]}" \
			>/dev/null || sync_fail "Syncthing $side could not resume the other"
	done
	wait_until sync_connected || sync_fail "the two sides did not connect again"
}

# The names of the conflict copies in a side's folder, one a line, sorted (Syncthing's temporary
# file for one on its way, ".syncthing.<name>.tmp", is not one).
sync_conflict_copies() {
	local copy
	for copy in "${SYNC_PATH[$1]}"/*.sync-conflict-*; do
		[ -e "$copy" ] && echo "${copy##*/}"
	done
	return 0
}
