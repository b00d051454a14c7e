#!/bin/sh
# Builds the Debian package (debhelper with CMake) from this source tree in a folder of its own,
# and prints the path of the .deb. The folder is kept: a later run copies the sources afresh
# but keeps the CMake build folder, so only what changed is compiled again.
#
# Usage: build-deb.sh FOLDER
set -e
out=$1
[ -n "$out" ] || { echo "usage: build-deb.sh FOLDER" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
src="$out/wrennick"
mkdir -p "$src"
# Everything but the build folder goes; then the sources, with their times, and the packaging.
find "$src" -mindepth 1 -maxdepth 1 ! -name 'obj-*' -exec rm -rf {} +
tar -C "$root" --exclude=./.git --exclude='./build*' -cf - . | tar -C "$src" -xf -
cp -a "$root/dist/debian" "$src/debian"
rm -f "$out"/wrennick_*.deb "$out"/wrennick-dbgsym_*.deb "$out"/wrennick_*.buildinfo \
	"$out"/wrennick_*.changes
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
(cd "$src" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" \
	dpkg-buildpackage --build=binary --no-pre-clean --no-sign >"$out/build.log" 2>&1) || {
	tail -n 40 "$out/build.log" >&2
	echo "build-deb.sh: the package could not be built; the whole log is $out/build.log" >&2
	exit 1
}
ls "$out"/wrennick_*.deb
