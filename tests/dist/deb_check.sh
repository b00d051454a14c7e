#!/bin/bash
# `make deb`'s package: built with debhelper, it holds exactly the expected files where a desktop
# looks for them, depends on the libraries the program links, passes lintian without errors,
# installs and removes cleanly with dpkg in a throwaway root, and the program it installs runs.
#
# Arguments: the source folder, the folder the package is built in (kept between runs).

SOURCE_DIR=$(realpath "$1")
DEB_DIR=$2
. "$(dirname "$0")/dist_lib.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/wn-deb-XXXXXX") || fail "no temporary folder"
trap 'rm -rf "$WORK"' EXIT
VERSION=$(project_version "$SOURCE_DIR")
[ -n "$VERSION" ] || fail "no version in CMakeLists.txt"
for tool in dpkg-buildpackage dh lintian desktop-file-validate appstreamcli groff; do
	command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh)"
done

note "the package is built"
DEB=$(sh "$SOURCE_DIR/tools/build-deb.sh" "$DEB_DIR") || fail "the package was not built"
[ -f "$DEB" ] || fail "no package at '$DEB'"
[ "$(dpkg-deb -f "$DEB" Package)" = wrennick ] || fail "the package is not wrennick"
[ "$(dpkg-deb -f "$DEB" Version)" = "$VERSION" ] ||
	fail "the package's version is $(dpkg-deb -f "$DEB" Version), the project's $VERSION"

note "its files"
dpkg-deb -c "$DEB" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | LC_ALL=C sort \
	>"$WORK/contents"
{
	expected_files /usr wrennick.1.gz
	echo /usr/share/doc/wrennick/changelog.gz
	echo /usr/share/doc/wrennick/copyright
} | LC_ALL=C sort >"$WORK/expected"
diff "$WORK/expected" "$WORK/contents" || fail "the package's files are not the expected ones"

note "its dependencies come from the libraries the program links"
DEPENDS=$(dpkg-deb -f "$DEB" Depends)
NAMES=$(tr ',|' '\n\n' <<<"$DEPENDS" | sed 's/^ *//; s/[ (].*//')
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libglib2.0-0 libstdc++6; do
	grep -qxF "$library" <<<"$NAMES" || fail "no dependency on $library: $DEPENDS"
done
grep -q '\${' <<<"$DEPENDS" && fail "an unexpanded substitution in Depends: $DEPENDS"

note "lintian finds no errors"
# (As root it says so first, on standard error.)
lintian --fail-on error "$DEB" >"$WORK/lintian.log" 2>"$WORK/lintian.err" ||
	fail "lintian: $(cat "$WORK/lintian.log" "$WORK/lintian.err")"
grep -q '^E: ' "$WORK/lintian.log" && fail "lintian: $(cat "$WORK/lintian.log")"
[ -s "$WORK/lintian.log" ] && sed 's/^/  lintian: /' "$WORK/lintian.log"

note "unpacked, it is what a desktop reads, and the program runs"
dpkg -x "$DEB" "$WORK/unpacked"
copyright="$WORK/unpacked/usr/share/doc/wrennick/copyright"
grep -qx 'License: MIT' "$copyright" || fail "the copyright file does not say MIT"
cmp -s <(sed -n '/^Permission/,$p' "$SOURCE_DIR/LICENSE") \
	<(sed -n '/^ Permission/,$p' "$copyright" | sed 's/^ //; s/^\.$//') ||
	fail "the copyright file's licence text is not the LICENSE's"
[ "$(dpkg-deb -f "$DEB" Maintainer)" = "The Wrennick authors <wrennick@hollowfen.net>" ] ||
	fail "the maintainer is $(dpkg-deb -f "$DEB" Maintainer)"
check_installed_tree "$WORK/unpacked" /usr "$VERSION" wrennick.1.gz

note "dpkg installs it into a throwaway root and removes it again"
ROOT="$WORK/root"
mkdir -p "$ROOT/var/lib/dpkg/info" "$ROOT/var/lib/dpkg/updates" "$ROOT/var/lib/dpkg/triggers"
: >"$ROOT/var/lib/dpkg/status"
: >"$ROOT/var/lib/dpkg/available"
# The libraries are the machine's, not the throwaway root's.
DPKG=(dpkg --root="$ROOT" --force-not-root --force-depends --force-script-chrootless)
"${DPKG[@]}" -i "$DEB" >"$WORK/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$WORK/dpkg.log")"
[ "$(dpkg-query --admindir="$ROOT/var/lib/dpkg" -W -f='${Status}' wrennick)" = "install ok installed" ] ||
	fail "dpkg does not list it as installed"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$ROOT/usr/bin/wrennick" --version 2>&1) ||
	fail "the installed program: $out"
[ "$out" = "wrennick $VERSION" ] || fail "the installed program says '$out'"
"${DPKG[@]}" --purge wrennick >"$WORK/dpkg.log" 2>&1 || fail "dpkg --purge: $(cat "$WORK/dpkg.log")"
left=$(cd "$ROOT" && find usr ! -type d 2>/dev/null)
[ -z "$left" ] || fail "left after removal: $left"

note "passed"
