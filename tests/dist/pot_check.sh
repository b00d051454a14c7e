#!/bin/bash
# The translations: the checked-in template is the one the sources give (`make pot` writes it),
# each catalog is complete and keeps every text's conversions, the extractor puts each text in
# its file's context and refuses a file without one, and no window text is left out of the
# catalog.
#
# Arguments: the source folder.

SOURCE_DIR=$(realpath "$1")
. "$(dirname "$0")/dist_lib.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/wn-pot-XXXXXX") || fail "no temporary folder"
trap 'rm -rf "$WORK"' EXIT
for tool in xgettext msgfmt msgcmp; do
	command -v "$tool" >/dev/null || fail "$tool is not installed (gettext)"
done
POT="$SOURCE_DIR/dist/po/wrennick.pot"

note "the template is current"
sh "$SOURCE_DIR/tools/update-pot.sh" "$WORK/wrennick.pot" || fail "update-pot.sh fails"
diff -u "$POT" "$WORK/wrennick.pot" >"$WORK/pot.diff" ||
	fail "dist/po/wrennick.pot is not what the sources give (make pot): $(head -n 40 "$WORK/pot.diff")"

note "each catalog is complete and sound"
count=0
for po in "$SOURCE_DIR"/dist/po/*.po; do
	count=$((count + 1))
	msgfmt --check --statistics -o "$WORK/out.mo" "$po" 2>"$WORK/msgfmt.log" ||
		fail "msgfmt $po: $(cat "$WORK/msgfmt.log")"
	grep -qE 'fuzzy|untranslated' "$WORK/msgfmt.log" && fail "$po: $(cat "$WORK/msgfmt.log")"
	# Every text of the template is translated, and the catalog holds no text it does not have.
	msgcmp "$po" "$POT" 2>"$WORK/msgcmp.log" || fail "$po lacks texts: $(cat "$WORK/msgcmp.log")"
	msgcmp --use-untranslated "$POT" "$po" 2>"$WORK/msgcmp.log" ||
		fail "$po has texts the program no longer shows: $(cat "$WORK/msgcmp.log")"
done
[ "$count" -gt 0 ] || fail "no catalogs in dist/po"

note "the extractor gives each text its file's context"
mkdir -p "$WORK/tree/tools" "$WORK/tree/app" "$WORK/tree/windows" "$WORK/tree/dist/po"
cp "$SOURCE_DIR/tools/update-pot.sh" "$WORK/tree/tools/"
cat >"$WORK/tree/windows/A.cpp" <<'EOF'
#include <Catalog.h>
#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "AWindow"
static const char* kNote = B_TRANSLATE_MARK("Marked");
void f() { g(B_TRANSLATE("Shown"), B_TRANSLATE_CONTEXT("Elsewhere", "OtherWindow"), "Left out"); }
EOF
echo 'int b() { return 0; }' >"$WORK/tree/app/B.cpp"
sh "$WORK/tree/tools/update-pot.sh" "$WORK/tree.pot" || fail "the extractor fails on a sound file"
for pair in AWindow:Marked AWindow:Shown OtherWindow:Elsewhere; do
	grep -A1 -x "msgctxt \"${pair%%:*}\"" "$WORK/tree.pot" | grep -qx "msgid \"${pair#*:}\"" ||
		fail "the extractor did not put '${pair#*:}' in ${pair%%:*}: $(cat "$WORK/tree.pot")"
done
grep -q 'Left out' "$WORK/tree.pot" && fail "the extractor took a text that is not marked"
sed -i '/B_TRANSLATION_CONTEXT/d' "$WORK/tree/windows/A.cpp"
sh "$WORK/tree/tools/update-pot.sh" "$WORK/tree.pot" 2>"$WORK/err" &&
	fail "the extractor took a file without a context"
grep -q 'windows/A.cpp' "$WORK/err" || fail "the extractor did not name the file: $(cat "$WORK/err")"

note "no window text bypasses the catalog"
# A literal handed straight to what shows it; the window's title is the program's name.
grep -nE '(SetTitle|SetLabel|SetText|SetToolTip|SetAccessibleName|BAlert|BMenu|Tell|Notice)\("[^"]' \
	"$SOURCE_DIR"/app/*.cpp "$SOURCE_DIR"/windows/*.cpp | grep -v 'SetTitle("Wrennick")' >"$WORK/raw"
grep -nE 'AddMenuItem\([^,]*, "' "$SOURCE_DIR"/windows/*.cpp >>"$WORK/raw"
[ -s "$WORK/raw" ] && fail "texts shown without B_TRANSLATE: $(cat "$WORK/raw")"

note "passed"
