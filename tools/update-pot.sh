#!/bin/sh
# Writes the template of every text the program shows, dist/po/wrennick.pot (or FILE): each
# B_TRANSLATE and B_TRANSLATE_MARK of app/ and windows/, in the context its file names once with
# B_TRANSLATION_CONTEXT, and each B_TRANSLATE_CONTEXT in its own. Texts are listed by file, in
# order; no line numbers and no date, so that the template changes only when a text does.
#
# Usage: update-pot.sh [FILE]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/dist/po/wrennick.pot}
command -v xgettext >/dev/null || { echo "update-pot.sh: xgettext is not installed (gettext)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/wn-pot-XXXXXX")
trap 'rm -rf "$work"' EXIT
files=$(cd "$root" && grep -l 'B_TRANSLATE' app/*.cpp windows/*.cpp | LC_ALL=C sort)
for f in $files; do
	context=$(sed -n 's/^#define B_TRANSLATION_CONTEXT "\([A-Za-z0-9_]*\)"$/\1/p' "$root/$f")
	if [ "$(printf '%s' "$context" | grep -c .)" != 1 ]; then
		echo "update-pot.sh: $f needs one #define B_TRANSLATION_CONTEXT \"Name\"" >&2
		exit 1
	fi
	mkdir -p "$work/$(dirname "$f")"
	# The file's context written into each call, on the same line, for xgettext to read.
	sed -e "s/B_TRANSLATE(/WN_POT_TEXT(\"$context\", /g" \
		-e "s/B_TRANSLATE_MARK(/WN_POT_TEXT(\"$context\", /g" \
		-e "s/B_TRANSLATE_COMMENT(/WN_POT_TEXT(\"$context\", /g" "$root/$f" >"$work/$f"
done
# shellcheck disable=SC2086
(cd "$work" && xgettext --from-code=UTF-8 --language=C++ --keyword= \
	--keyword=WN_POT_TEXT:2,1c --keyword=B_TRANSLATE_CONTEXT:1,2c --add-location=file \
	--package-name=Wrennick --msgid-bugs-address=wrennick@hollowfen.net \
	--copyright-holder="The Wrennick authors" -o - $files) |
	sed '/^"POT-Creation-Date:/d' >"$work/wrennick.pot"
mv "$work/wrennick.pot" "$out"
