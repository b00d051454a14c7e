/*
 * Tallies losses by kind and turns the tallies into one line of words. The public Add calls all
 * lead to the private one, which sums the counts and stores a place on a kind's first record.
 * Describe later walks the kinds in enum order, using one index for the counts, the places and the
 * wording. A read error stands beside the counts and closes the sentence.
 */
#include "WnReadReport.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace {

struct Wording
{
	const char* one;
	const char* many;
	// Put before the place of the first one.
	const char* at;
};

// In the order of the kinds.
const Wording kWording[WnReadReport::kKinds] = {
    {"element it does not know", "elements it does not know", ""},
    {"attribute it does not take", "attributes it does not take", "in "},
    {"pair without its key and value", "pairs without their key and value", "in "},
    {"value cut short", "values cut short", "in "},
    {"entry without a name", "entries without a name", ""},
    {"entry replaced by a later one of the same name",
     "entries replaced by later ones of the same name", ""},
    {"entry replaced by a second list of entries", "entries replaced by a second list of entries",
     ""},
    {"place with text outside the tags", "places with text outside the tags", ""},
    // Told without a count.
    {"it ends too early", "it ends too early", "in "},
};

// Appends to text what the format gives, as far as it fits; *length counts it all.
void append(char* text, size_t size, size_t* length, const char* format, ...)
{
	va_list args;
	va_start(args, format);
	// Once the text is full, vsnprintf gets NULL and size 0: it writes nothing but still returns
	// the length, so the total stays right.
	char* at = *length < size ? text + *length : NULL;
	int added = vsnprintf(at, at != NULL ? size - *length : 0, format, args);
	va_end(args);
	if (added > 0)
		*length += (size_t)added;
}

} // namespace

WnReadReport::WnReadReport() : fShortage(false), fReadError(B_OK)
{
	memset(fCounts, 0, sizeof(fCounts));
	memset(fWhere, 0, sizeof(fWhere));
}

void WnReadReport::Add(Kind kind, uint32 count)
{
	Add(kind, count, NULL, 0, false);
}

void WnReadReport::AddInTag(Kind kind, const char* tag, size_t length, uint32 count)
{
	Add(kind, count, tag, length, true);
}

void WnReadReport::AddInEntry(Kind kind, const char* name, size_t length, uint32 count)
{
	Add(kind, count, name, length, false);
}

void WnReadReport::Add(Kind kind, uint32 count, const char* where, size_t length, bool tag)
{
	if (count == 0)
		return;
	// Taken before the count changes. A kind first recorded without a place keeps none, even if a
	// later record has one.
	bool first = fCounts[kind] == 0;
	// The sum stops at UINT32_MAX; wrapping to 0 would make a recorded loss vanish.
	fCounts[kind] = count > UINT32_MAX - fCounts[kind] ? UINT32_MAX : fCounts[kind] + count;
	// However many readers meet the end, the document ended once.
	if (kind == kCutShort)
		fCounts[kind] = 1;
	if (!first || where == NULL)
		return;

	char* out = fWhere[kind];
	// Room for the brackets, an ellipsis and the NUL.
	size_t room = kWhereSize - 6;
	size_t used = 0;
	if (tag)
		out[used++] = '<';
	bool cut = length > room;
	if (cut) {
		// where[length] is the first byte left out. If a three-byte character starts at index 33,
		// index 34 is a continuation byte, so the cut moves from 34 back to 33.
		length = room;
		// Not in the middle of a character.
		while (length > 0 && ((unsigned char)where[length] & 0xC0) == 0x80)
			length--;
	}
	for (size_t i = 0; i < length; i++) {
		// Unsigned, so that UTF-8 bytes from 0x80 up do not compare as less than 0x20 and turn
		// into "?".
		unsigned char c = (unsigned char)where[i];
		out[used++] = c < 0x20 || c == 0x7F ? '?' : (char)c;
	}
	if (cut) {
		memcpy(out + used, "...", 3);
		used += 3;
	}
	if (tag)
		out[used++] = '>';
	out[used] = '\0';
}

void WnReadReport::AddReadError(status_t error)
{
	// The first error stays. A code that is not negative becomes B_IO_ERROR, since B_OK here means
	// no error.
	if (fReadError == B_OK)
		fReadError = error < 0 ? error : B_IO_ERROR;
}

bool WnReadReport::Lost() const
{
	// A shortage does not count as a loss; callers ask Shortage() for it.
	for (int32 kind = 0; kind < kKinds; kind++) {
		if (fCounts[kind] > 0)
			return true;
	}
	return fReadError != B_OK;
}

size_t WnReadReport::Describe(char* text, size_t size) const
{
	size_t length = 0;
	if (text != NULL && size > 0)
		text[0] = '\0';
	// With size 0 each append only measures, so a NULL text yields the length to allocate, less
	// the NUL.
	if (text == NULL)
		size = 0;
	const char* separator = "";
	for (int32 kind = 0; kind < kKinds; kind++) {
		uint32 count = fCounts[kind];
		if (count == 0)
			continue;
		const Wording& words = kWording[kind];
		if (kind == kCutShort)
			append(text, size, &length, "%s%s", separator, words.one);
		else
			append(text, size, &length, "%s%lu %s", separator, (unsigned long)count,
			       count == 1 ? words.one : words.many);
		if (fWhere[kind][0] != '\0')
			append(text, size, &length, " (%s%s)", words.at, fWhere[kind]);
		separator = ", ";
	}
	if (fReadError != B_OK)
		append(text, size, &length, "%s%s", separator, "the rest of it could not be read");
	return length;
}
