#!/bin/sh
# Removes what `make install` put under DESTDIR and PREFIX. The list is what an install of this
# build writes, staged in a temporary folder, so it is exactly those files, whatever was
# installed before and whatever else lives there. Folders stay: others may share them.
#
# Usage: uninstall.sh BUILD PREFIX [DESTDIR]
set -e
build=$1
prefix=$2
destdir=${3:-}
stage=$(mktemp -d "${TMPDIR:-/tmp}/wrennick-uninstall-XXXXXX")
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
(cd "$stage" && find . ! -type d) | while read -r file; do
	target="$destdir${file#.}"
	if [ -e "$target" ] || [ -L "$target" ]; then
		rm -f "$target"
		echo "Removed: $target"
	fi
done
