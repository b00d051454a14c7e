#!/bin/sh
# Usage: startup_libraries.sh EXECUTABLE. Fails when the executable loads GIO or libsecret as it
# starts: GIO is loaded by the first web launch only, libsecret by the first key store call, so
# that a start does not pay for them.
set -u
[ -x "$1" ] || { echo "FAIL: no executable at $1" >&2; exit 1; }
libraries=$(ldd "$1") || { echo "FAIL: ldd cannot read $1" >&2; exit 1; }
# The check itself must see the libraries: Qt and GLib are always there.
echo "$libraries" | grep -q 'libQt6Core\.so' || { echo "FAIL: ldd listed no Qt" >&2; exit 1; }
if echo "$libraries" | grep -E 'libgio-2\.0\.so|libsecret-1\.so'; then
	echo "FAIL: $1 loads GIO or libsecret as it starts" >&2
	exit 1
fi
echo "ok: no GIO nor libsecret among the $(echo "$libraries" | wc -l) libraries loaded at start"
