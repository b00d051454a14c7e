# Shared by the install and package checks: the expected files, and the checks of an installed
# tree under a root folder (a DESTDIR, or where a package was unpacked).

set -u

fail() {
	echo "FAIL: $*" >&2
	exit 1
}

note() {
	echo "-- $*"
}

APP_ID=net.hollowfen.Wrennick
ICON_SIZES="16 22 24 32 48 64 128 256"

# The files an install puts under PREFIX, one a line, sorted; MAN is the man page's name.
expected_files() {
	local prefix=$1 man=$2 size
	{
		echo "$prefix/bin/wrennick"
		echo "$prefix/share/applications/$APP_ID.desktop"
		echo "$prefix/share/metainfo/$APP_ID.metainfo.xml"
		echo "$prefix/share/icons/hicolor/scalable/apps/$APP_ID.svg"
		for size in $ICON_SIZES; do
			echo "$prefix/share/icons/hicolor/${size}x$size/apps/$APP_ID.png"
		done
		echo "$prefix/share/man/man1/$man"
		echo "$prefix/share/locale/de/LC_MESSAGES/wrennick.mo"
	} | LC_ALL=C sort
}

# The files (and links) under a folder, as absolute paths inside it, sorted.
files_under() {
	(cd "$1" && find . ! -type d | sed 's|^\.||' | LC_ALL=C sort)
}

# The version the project declares.
project_version() {
	sed -n 's/^project(Wrennick VERSION \([0-9.]*\) .*/\1/p' "$1/CMakeLists.txt"
}

# Checks the installed tree under ROOT with PREFIX, as a desktop would find it: the desktop
# entry valid and pointing at the installed executable and icon, the metadata valid and of the
# same id and version, the man page clean, and the installed program answering --version.
check_installed_tree() {
	local root=$1 prefix=$2 version=$3 man=$4
	local share="$root$prefix/share" desktop="$root$prefix/share/applications/$APP_ID.desktop"
	local metainfo="$root$prefix/share/metainfo/$APP_ID.metainfo.xml"

	desktop-file-validate "$desktop" >"$WORK/validate.log" 2>&1 ||
		fail "desktop-file-validate: $(cat "$WORK/validate.log")"
	grep -E 'error|warning' "$WORK/validate.log" && fail "desktop-file-validate complains"
	local key
	for key in Name GenericName Comment Keywords StartupWMClass; do
		grep -q "^$key=." "$desktop" || fail "the desktop entry has no $key"
	done
	grep -qx 'Categories=Utility;Security;' "$desktop" || fail "the categories are not Utility;Security;"
	local exec icon
	exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
	[ -x "$root$prefix/bin/$exec" ] || fail "the desktop entry starts '$exec', which is not installed"
	icon=$(sed -n 's/^Icon=//p' "$desktop")
	[ "$icon" = "$APP_ID" ] || fail "the desktop entry's icon is '$icon'"
	local size
	for size in $ICON_SIZES; do
		local png="$share/icons/hicolor/${size}x$size/apps/$icon.png"
		[ "$(identify -format '%m %wx%h' "$png" 2>/dev/null)" = "PNG ${size}x$size" ] ||
			fail "$png is not a ${size}x$size PNG"
	done
	# Every size is drawn from the one scalable image (tools/render-icons.sh).
	local svg="$share/icons/hicolor/scalable/apps/$icon.svg" differ
	for size in $ICON_SIZES; do
		rsvg-convert -w "$size" -h "$size" "$svg" -o "$WORK/drawn.png" || fail "cannot draw $svg"
		differ=$(compare -metric AE -fuzz 3% "$WORK/drawn.png" \
			"$share/icons/hicolor/${size}x$size/apps/$icon.png" null: 2>&1)
		[ "$differ" = 0 ] || fail "the ${size}x$size icon is not the SVG drawn ($differ pixels differ)"
	done

	appstreamcli validate --no-net "$metainfo" >"$WORK/appstream.log" 2>&1 ||
		fail "appstreamcli validate: $(cat "$WORK/appstream.log")"
	grep -q "<id>$APP_ID</id>" "$metainfo" || fail "the metadata's id is not $APP_ID"
	grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$metainfo" ||
		fail "the metadata does not launch $APP_ID.desktop"
	grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "the metadata's licence is not MIT"
	# No shipped file points at a page of ours: there is none.
	grep -rlI 'hollowfen\.net/' "$root$prefix" && fail "a shipped file points at an invented page"
	local release
	release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
	[ "$release" = "$version" ] || fail "the metadata's latest release is '$release', not $version"

	local page="$share/man/man1/$man"
	case $man in
	*.gz) zcat "$page" >"$WORK/wrennick.1" ;;
	*) cp "$page" "$WORK/wrennick.1" ;;
	esac
	groff -ww -man -z "$WORK/wrennick.1" >"$WORK/groff.log" 2>&1 || fail "groff: $(cat "$WORK/groff.log")"
	[ -s "$WORK/groff.log" ] && fail "groff warns: $(cat "$WORK/groff.log")"
	LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$WORK/man.txt" 2>"$WORK/man.log" ||
		fail "man: $(cat "$WORK/man.log")"
	[ -s "$WORK/man.log" ] && fail "man warns: $(cat "$WORK/man.log")"
	grep -q "Wrennick $version" "$WORK/man.txt" || fail "the man page is not of version $version"
	local section
	for section in NAME SYNOPSIS KEYS OPTIONS FILES "EXIT STATUS"; do
		grep -q "^$section" "$WORK/man.txt" || fail "the man page has no $section"
	done
	# Every key the README names, and the editor's Enter rule.
	local keys
	keys=$(grep -oE '\b(Ctrl|Alt)\+[A-Za-z0-9]+|\bF10\b|\bDelete\b|\bEscape\b|\bEnter\b' \
		"$SOURCE_DIR/README.md" | LC_ALL=C sort -u)
	[ -n "$keys" ] || fail "no keys found in the README"
	for key in $keys; do
		grep -qF -- "$key" "$WORK/man.txt" || fail "the man page does not list $key"
	done
	# (The text as read: words hyphenated at a line's end joined again, blanks made one.)
	perl -CS -0pe 's/\x{2010}\n\s*//g; s/\s+/ /g' <"$WORK/man.txt" |
		grep -qF 'Enter presses the focused button (OK when OK has the focus)' ||
		fail "the man page does not give the editor's Enter rule"

	local out status=0
	out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root$prefix/bin/wrennick" --version 2>&1) || status=$?
	[ "$status,$out" = "0,wrennick $version" ] ||
		fail "the installed wrennick --version: status $status, '$out'"
}
