# Steps shared by the end-to-end tests of the sealed state, sourced after e2e_lib.sh.

key() {
	xdotool key --clearmodifiers "$@"
}

# Chooses the File menu's item that is $1 steps down from its first (About); the keys pass
# over the items that are not enabled.
file_menu_item() {
	focus "$MAIN"
	key alt+f
	sleep 0.3
	local i
	for ((i = 0; i < $1; i++)); do
		key Down
	done
	key Return
}

# Types $3 into the field of the dialog $1 at y $2 (from its top) and leaves the focus there.
# Each click lands elsewhere in the field: xdotool's mousemove --sync waits long for a move to
# where the pointer already is.
CLICKS=0
dialog_type() {
	geometry "$1"
	CLICKS=$((CLICKS + 1))
	type_into "$1" $((WX + 60 + CLICKS % 8 * 25)) $((WY + $2)) "$3"
}

is_sealed() {
	head -c 21 "$STATE" | grep -q '^Wrennick sealed state'
}
