#!/bin/bash
# The window takes the desktop's colours: with no theme of its own a light window, with a dark
# palette from the Qt platform theme (qt6ct, Debian's) a dark one, in both with readable text.
# Measured, not looked at: in a screenshot of the main window, the caption above the list, a
# list row and a button's label each reach a WCAG contrast ratio of at least 4.5 against their
# background, and that background is light (relative luminance 0.5 or more) or dark (0.2 or
# less: a dark theme draws its buttons a little lighter than its panels).
#
# Arguments: the wrennick executable, the folder that receives the screenshots.

. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" "$2"
[ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/libqt6ct.so ] ||
	ls /usr/lib/*/qt6/plugins/platformthemes/libqt6ct.so >/dev/null 2>&1 ||
	fail "qt6ct is not installed (tools/install-deps.sh)"
CONTRAST="/usr/bin/python3 $E2E_DIR/helpers/contrast.py"

SETTINGS="$XDG_CONFIG_HOME/Hollowfen/Wrennick"
mkdir -p "$SETTINGS"
chmod 700 "$XDG_CONFIG_HOME/Hollowfen" "$SETTINGS"
{
	state_entry "Mailbox url = http://mail.example" user alice
} | state_document >"$SETTINGS/state"

# The dark desktop: qt6ct's "darker" colour scheme as the palette.
mkdir -p "$XDG_CONFIG_HOME/qt6ct"
cat >"$XDG_CONFIG_HOME/qt6ct/qt6ct.conf" <<EOF2
[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
EOF2

# Checks one region of the screenshot: name, x, y, width, height in the window, then whether the
# background must be light or dark.
check_region() {
	local shot=$1 what=$2 x=$3 y=$4 w=$5 h=$6 kind=$7 result lum ratio
	result=$($CONTRAST "$shot" "$x" "$y" "$w" "$h") || fail "$what: no text in the region"
	read -r lum ratio <<<"$result"
	note "  $what: background luminance $lum, contrast $ratio:1"
	awk -v r="$ratio" 'BEGIN { exit !(r >= 4.5) }' || fail "$what: contrast $ratio is below 4.5"
	if [ "$kind" = light ]; then
		awk -v l="$lum" 'BEGIN { exit !(l >= 0.5) }' || fail "$what: not a light background ($lum)"
	else
		awk -v l="$lum" 'BEGIN { exit !(l <= 0.2) }' || fail "$what: not a dark background ($lum)"
	fi
}

shoot() {
	local name=$1 kind=$2 shot="$OUT_DIR/e2e-palette-$1.png"
	start_app
	MAIN=$(find_window '^Wrennick')
	main_layout
	sleep 0.5
	import -window "$MAIN" "$shot" 2>/dev/null || fail "no screenshot"
	# Window coordinates, from the layout: the background starts 17 below the top.
	check_region "$shot" "caption \"Entries\"" 5 22 60 10 "$kind"
	check_region "$shot" "list row" 8 60 100 12 "$kind"
	check_region "$shot" "button \"Add\"" $((5 + 4)) $((WH - 39)) $((B - 8)) 16 "$kind"
	focus "$MAIN"
	xdotool key --clearmodifiers ctrl+q
	wait_app_exit
	[ "$APP_STATUS" -eq 0 ] || fail "exit status $APP_STATUS"
}

note "no theme: a light window"
unset QT_QPA_PLATFORMTHEME
shoot light light
note "qt6ct with a dark palette: a dark window"
QT_QPA_PLATFORMTHEME=qt6ct shoot dark dark

note "passed"
