#!/bin/bash
# Two machines, one list: two copies of the program, each with a settings tree of its own whose
# "Wrennick" folder is one side of a folder that a real Syncthing pair keeps in step over the
# loopback. Everything is done as a user does it, with the keyboard and the mouse; no change made
# on either machine may be lost:
#   an add on each machine, one after the other;
#   a removal on one machine stays removed after the other machine's next change;
#   adds on both machines while they are apart;
#   the same entry changed on both machines while apart: both values survive;
#   another program rewriting the file in place while the program runs.
# At the end both files hold the same entries, and no conflict copy holds an entry they lack.
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
. "$(dirname "$0")/sync_lib.sh"
e2e_setup "$1" "$2" syncthing python3

# A failure leaves a picture of both machines' windows behind.
eval "e2e_fail() $(declare -f fail | tail -n +2)"
fail() {
	import -window root "$OUT_DIR/e2e-sync-two-machines-failed.png" 2>/dev/null
	local side
	for side in A B; do
		echo "== $side:" >&2
		ls -la --time-style=full-iso "${FOLDER[$side]}" >&2
		for copy in "${FOLDER[$side]}"/state.sync-conflict-*; do
			[ -e "$copy" ] && { echo "-- $copy" >&2; cat "$copy" >&2; }
		done
		sed "s/^/  app $side: /" "$WORK/app-${side,,}.log" >&2
	done
	e2e_fail "$@"
}

declare -A PID=() FOLDER=()
for side in A B; do
	low=${side,,}
	mkdir -p "$WORK/$low/config" "$WORK/$low/home" "$WORK/$low/runtime"
	chmod 700 "$WORK/$low/runtime"
	FOLDER[$side]="$WORK/$low/config/Hollowfen/Wrennick"
done
sync_start "${FOLDER[A]}" "${FOLDER[B]}"

stop_copies() {
	local side
	for side in "${!PID[@]}"; do
		kill -KILL "${PID[$side]}" 2>/dev/null
		wait "${PID[$side]}" 2>/dev/null
	done
}
at_cleanup stop_copies

start_copy() {
	local side=$1 low=${1,,}
	XDG_CONFIG_HOME="$WORK/$low/config" HOME="$WORK/$low/home" XDG_RUNTIME_DIR="$WORK/$low/runtime" \
		"$WRENNICK" >>"$WORK/app-$low.log" 2>&1 &
	PID[$side]=$!
}

# Alerts the program shows on a side (not its main window), answered with Enter; prints their
# titles.
answer_alerts() {
	local side=$1 id name
	for id in $(xdotool search --onlyvisible --pid "${PID[$side]}" 2>/dev/null); do
		[ "$id" = "$MAIN" ] && continue
		name=$(xdotool getwindowname "$id" 2>/dev/null)
		case $name in
		Wrennick*) continue ;;
		esac
		echo "$name"
		xdotool windowfocus --sync "$id" 2>/dev/null
		xdotool key --clearmodifiers Return
	done
}

# The main window of a side becomes the one the layout helpers click in.
use() {
	local side=$1 id
	id=$(timeout "$TIMEOUT" xdotool search --sync --onlyvisible --pid "${PID[$side]}" --name '^Wrennick' 2>/dev/null | head -n 1)
	[ -n "$id" ] || fail "no main window on $side: $(cat "$WORK/app-${side,,}.log")"
	MAIN=$id
	# What the program told meanwhile is read and closed first, as a user would.
	answer_alerts "$side" >>"$WORK/alerts"
	# Both windows open at the same place: the one used comes to the top, as a click on it
	# would bring it.
	xdotool windowraise "$MAIN"
	main_layout
	focus "$MAIN"
}

# The entries of a state file as "name|key=value;..." lines, sorted: what two files must share.
entries_of() {
	python3 - "$1" <<'EOF'
import re, sys
text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
rows = []
for m in re.finditer(r"<Entry name = (.*?)>(.*?)</Entry>", text, re.S):
    pairs = re.findall(r"<key_value key = (.*?) value = (.*?)>", m.group(2))
    rows.append(m.group(1) + "|" + ";".join(k + "=" + v for k, v in pairs))
print("\n".join(sorted(rows)))
EOF
}

has_entry() {
	grep -q "<Entry name = $2[ >]" "${FOLDER[$1]}/state" 2>/dev/null
}
lacks_entry() {
	[ -e "${FOLDER[$1]}/state" ] && ! has_entry "$1" "$2"
}

# Selects the first row with a click (the list is in name order).
select_first() {
	click_at "$ROW0_X" "$ROW0_Y"
}

# Closes, with Escape, every editor titled like $1 that is open on either side.
close_editors() {
	local id
	for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
		xdotool windowfocus --sync "$id" 2>/dev/null
		xdotool key --clearmodifiers Escape
	done
}

# Opens the editor with a click ($2 on the button row's x) or, with "first-row", on the first
# row with Ctrl+E, and waits for it, titled like $3. An alert the program shows meanwhile takes the input,
# as it would a user's: it is read and closed, and the editor asked for again.
editor_on() {
	local side=$1 how=$2 title=$3 try
	for try in 1 2 3 4; do
		use "$side"
		case $how in
		[0-9]*) click_at "$how" "$BUTTONS_Y" ;;
		first-row) select_first && xdotool key --clearmodifiers ctrl+e ;;
		esac
		# The editor of this side's copy: a key that reached the other copy opened nothing here.
		EDITOR=$(TIMEOUT=5 find_window "$title" 2>/dev/null)
		[ -n "$EDITOR" ] && [ "$(xdotool getwindowpid "$EDITOR" 2>/dev/null)" = "${PID[$side]}" ] && break
		EDITOR=""
		close_editors "$title"
	done
	[ -n "$EDITOR" ] || fail "no editor titled like '$title' on $side"
	geometry "$EDITOR"
	EX=$WX EY=$WY EW=$WW
}

add_on() {
	local side=$1
	use "$side"
	editor_on "$side" "$ADD_X" '^Add Entry'
	editor_type name "$2"
	editor_type key0 "$3"
	editor_type value0 "$4"
	editor_ok '^Add Entry'
}

both_hold_the_same() {
	[ "$(entries_of "${FOLDER[A]}/state")" = "$(entries_of "${FOLDER[B]}/state")" ]
}

start_copy A
start_copy B

note "an add on A reaches B; B's next add keeps it, on both machines"
add_on A "Alpha" "user" "alice"
wait_until has_entry B Alpha || fail "Alpha did not reach B's file"
# A user acts after the change has arrived, not in the same millisecond as the sync tool.
sync_wait_idle
add_on B "Beta" "password" "b1"
wait_until has_entry A Beta || fail "Beta did not reach A's file"
sleep 1
has_entry A Alpha || fail "B's save erased Alpha on A: $(entries_of "${FOLDER[A]}/state")"
has_entry B Alpha || fail "B's save erased Alpha on B"

note "a removal on A stays removed after B's next change"
for try in 1 2 3 4; do
	use A
	select_first # Alpha
	xdotool key --clearmodifiers Delete
	TIMEOUT=5 wait_until lacks_entry A Alpha && break
done
lacks_entry A Alpha || fail "Delete did not remove Alpha on A"
wait_until lacks_entry B Alpha || fail "the removal did not reach B's file"
sync_wait_idle
add_on B "Gamma" "k" "g"
wait_until has_entry A Gamma || fail "Gamma did not reach A"
sync_wait_idle
lacks_entry A Alpha || fail "Alpha came back on A"
lacks_entry B Alpha || fail "Alpha came back on B"

note "adds on both machines while they are apart"
sync_pause_devices
add_on A "Delta" "k" "d"
add_on B "Echo" "k" "e"
sync_resume_devices
wait_until has_entry A Echo || fail "Echo, added on B while apart, is not on A"
wait_until has_entry B Delta || fail "Delta, added on A while apart, is not on B"
sync_wait_idle
wait_until both_hold_the_same || fail "the machines differ after the adds while apart:
A: $(entries_of "${FOLDER[A]}/state")
B: $(entries_of "${FOLDER[B]}/state")"

note "the same entry changed on both machines while apart: both values survive"
sync_pause_devices
for side in A B; do
	editor_on "$side" first-row '^Change Entry' # Beta
	# The editor fills its fields once it is on screen; a user reads them before typing.
	sleep 0.5
	editor_type value0 "from-$side"
	editor_ok '^Change Entry'
	wait_until grep -q "value = from-$side>" "${FOLDER[$side]}/state" ||
		fail "the change on $side was not saved"
done
sync_resume_devices
both_values() {
	local side
	for side in A B; do
		grep -q 'value = from-A>' "${FOLDER[$side]}/state" || return 1
		grep -q 'value = from-B>' "${FOLDER[$side]}/state" || return 1
	done
	answer_alerts A >>"$WORK/alerts"
	answer_alerts B >>"$WORK/alerts"
	both_hold_the_same
}
TIMEOUT=60 wait_until both_values || fail "a changed value was lost:
A: $(entries_of "${FOLDER[A]}/state")
B: $(entries_of "${FOLDER[B]}/state")"
grep -q 'Two versions kept' "$WORK/alerts" || fail "nobody was told of the two versions: $(cat "$WORK/alerts")"

note "another program rewrites A's file in place while A runs"
python3 - "${FOLDER[A]}/state" <<'EOF'
import sys
path = sys.argv[1]
text = open(path).read()
entry = "\t\t\t<Entry name = Foxtrot>\n\t\t\t\t<key_value key = k value = f></key_value>\n\t\t\t</Entry>\n"
text = text.replace("\t\t</Entries>", entry + "\t\t</Entries>")
with open(path, "r+") as f:  # the same file, written over in place
    f.seek(0)
    f.write(text)
    f.truncate()
EOF
sleep 2
add_on A "Golf" "k" "g"
wait_until has_entry A Golf || fail "Golf was not saved on A"
has_entry A Foxtrot || fail "A's save erased the entry written in place"
wait_until has_entry B Foxtrot || fail "the entry written in place did not reach B"
wait_until has_entry B Golf || fail "Golf did not reach B"

note "at the end: the same entries on both machines, and no conflict copy holds one they lack"
sync_wait_idle
answer_alerts A >>"$WORK/alerts"
answer_alerts B >>"$WORK/alerts"
wait_until both_hold_the_same || fail "the machines differ:
A: $(entries_of "${FOLDER[A]}/state")
B: $(entries_of "${FOLDER[B]}/state")"
for side in A B; do
	for copy in "${FOLDER[$side]}"/state.sync-conflict-*; do
		[ -e "$copy" ] || continue
		missing=$(LC_ALL=C comm -23 <(entries_of "$copy") <(entries_of "${FOLDER[$side]}/state"))
		[ -z "$missing" ] || fail "$copy holds entries the state lacks: $missing"
	done
done
import -window root "$OUT_DIR/e2e-sync-two-machines.png" 2>/dev/null || true
for side in A B; do
	kill -TERM "${PID[$side]}"
done
for side in A B; do
	wait "${PID[$side]}" || fail "the copy on $side exited with status $?"
	unset "PID[$side]"
done
note "passed"
