#!/bin/bash
# `make install` with DESTDIR and PREFIX puts exactly the expected files there, each valid as a
# desktop reads it, and the installed program runs; `make uninstall` removes those files and
# nothing else. The default PREFIX is /usr/local.
#
# Arguments: the source folder, the build folder.

SOURCE_DIR=$(realpath "$1")
BUILD_DIR=$(realpath "$2")
. "$(dirname "$0")/dist_lib.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/wn-install-XXXXXX") || fail "no temporary folder"
trap 'rm -rf "$WORK"' EXIT
VERSION=$(project_version "$SOURCE_DIR")
[ -n "$VERSION" ] || fail "no version in CMakeLists.txt"
# Not the make of a caller: this is a make of its own.
unset MAKEFLAGS MAKELEVEL MFLAGS

run_make() {
	make -s -C "$SOURCE_DIR" BUILD="$BUILD_DIR" "$@" >"$WORK/make.log" 2>&1 ||
		fail "make $*: $(tail -n 20 "$WORK/make.log")"
}

note "make install PREFIX=/usr DESTDIR=..."
ROOT="$WORK/root"
run_make install PREFIX=/usr DESTDIR="$ROOT"
diff <(expected_files /usr wrennick.1) <(files_under "$ROOT") ||
	fail "the installed files are not the expected ones"
check_installed_tree "$ROOT" /usr "$VERSION" wrennick.1
[ "$(stat -c %a "$ROOT/usr/bin/wrennick")" = 755 ] || fail "the executable's mode is not 755"
[ "$(stat -c %a "$ROOT/usr/share/man/man1/wrennick.1")" = 644 ] || fail "the man page's mode"

note "make uninstall removes those files and leaves others alone"
mkdir -p "$ROOT/usr/share/applications"
echo "[Desktop Entry]" >"$ROOT/usr/share/applications/other.desktop"
run_make uninstall PREFIX=/usr DESTDIR="$ROOT"
[ "$(files_under "$ROOT")" = "/usr/share/applications/other.desktop" ] ||
	fail "after uninstall: $(files_under "$ROOT")"

note "the default PREFIX is /usr/local"
ROOT="$WORK/local"
run_make install DESTDIR="$ROOT"
diff <(expected_files /usr/local wrennick.1) <(files_under "$ROOT") ||
	fail "the files installed with the default prefix are not the expected ones"
run_make uninstall DESTDIR="$ROOT"
[ -z "$(files_under "$ROOT")" ] || fail "after uninstall: $(files_under "$ROOT")"

note "passed"
