#!/bin/sh
# Runs each libFuzzer harness of a WN_FUZZ build for a while over a scratch copy of its seed
# corpus, so a run never grows the committed one. Fails on the first finding: a crash, a broken
# check, a leak, a sanitizer report, a timeout or running out of memory.
# Usage: run_fuzzers.sh BUILD_DIR SECONDS [HARNESS...]
set -u
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
harnesses=${*:-"state_read state_roundtrip frame_record exec_line sealed_open csv_import"}
artifacts="$build/fuzz/findings"
mkdir -p "$artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for name in $harnesses; do
	binary="$build/fuzz/${name}_fuzzer"
	if [ ! -x "$binary" ]; then
		echo "fuzz: $binary is missing" >&2
		exit 1
	fi
	mkdir -p "$scratch/$name"
	cp "$here/corpus/$name/"* "$scratch/$name/"
	# A sealed file of more than one chunk is 16 KiB at least.
	max_len=4096
	[ "$name" = sealed_open ] && max_len=65536
	echo "== fuzz $name for ${seconds}s"
	if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=$max_len \
		-print_final_stats=1 -artifact_prefix="$artifacts/${name}-" "$scratch/$name" \
		>"$scratch/$name.log" 2>&1; then
		tail -n 60 "$scratch/$name.log" >&2
		echo "fuzz: $name found a fault; the input is in $artifacts" >&2
		exit 1
	fi
	grep -E '^stat::number_of_executed_units|^Done' "$scratch/$name.log"
done
echo "fuzz: every harness ran ${seconds}s without a finding"
