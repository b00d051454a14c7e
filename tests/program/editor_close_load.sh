#!/bin/bash
# The editor deletes itself on its own thread right after OK, while the save it asked for locks
# every window. Under load that race shows itself: the offscreen tests that close the editor after
# OK run many at a time, round after round, and not one of them may die.
# Usage: editor_close_load.sh PROGRAM_TESTS [ROUNDS] [AT_ONCE]
set -u
tests="$1"
rounds="${2:-30}"
at_once="${3:-15}"
filter='*Undo*:*Renaming*:*AddingThroughTheEditor*'
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
deadline=$((SECONDS + 50))
runs=0
deaths=0
for ((round = 0; round < rounds && SECONDS < deadline; round++)); do
	pids=()
	for ((i = 0; i < at_once; i++)); do
		"$tests" --gtest_filter="$filter" >"$work/run-$i.log" 2>&1 &
		pids+=($!)
	done
	for i in "${!pids[@]}"; do
		wait "${pids[$i]}"
		status=$?
		runs=$((runs + 1))
		if [ "$status" -ne 0 ]; then
			deaths=$((deaths + 1))
			echo "run $runs ended with status $status:"
			tail -n 15 "$work/run-$i.log"
		fi
	done
done
echo "$runs runs, $deaths failed"
# Under a slow build (the sanitizers) fewer rounds fit; a handful of full rounds still counts.
if [ "$runs" -lt $((at_once * 3)) ]; then
	echo "too few runs to say anything"
	exit 1
fi
[ "$deaths" -eq 0 ]
