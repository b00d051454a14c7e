/*
 * Folds the find text once in SetText, then folds each entry text into a shared buffer and
 * searches it byte by byte. Matches tries the name, the URL and then the keys, stopping at the
 * first hit. Because the buffer is overwritten by each HoldsText call, that call and Matches are
 * not const.
 */
#include "WnEntryFilter.h"

#include <Growth.h>

#include "WnEntry.h"
#include "WnTextFold.h"

#include <stdlib.h>
#include <string.h>

// Whether needle occurs in the length bytes at text.
static bool contains(const char* text, size_t length, const char* needle, size_t needleLength)
{
	// Must come first: an empty filter has a NULL needle, and needle[0] is read below.
	if (needleLength == 0)
		return true;
	if (needleLength > length)
		return false;
	// The last place the needle fits: with length 5 and needleLength 2, end is text + 3 and the
	// first memchr covers 4 bytes.
	const char* end = text + length - needleLength;
	for (const char* at = text; at <= end; at++) {
		at = (const char*)memchr(at, needle[0], end - at + 1);
		if (at == NULL)
			return false;
		if (memcmp(at, needle, needleLength) == 0)
			return true;
	}
	return false;
}

WnEntryFilter::WnEntryFilter() : fNeedle(NULL), fNeedleLength(0), fBuffer(NULL), fBufferSize(0) {}

WnEntryFilter::~WnEntryFilter()
{
	free(fNeedle);
	free(fBuffer);
}

status_t WnEntryFilter::SetText(const char* text)
{
	size_t length = text != NULL ? strlen(text) : 0;
	char* needle = NULL;
	size_t needleLength = 0;
	if (length > 0) {
		needle = (char*)malloc(WnTextFold::MaxFoldedLength(length));
		if (needle == NULL)
			return B_NO_MEMORY;
		needleLength = WnTextFold::Fold(text, length, needle);
	}
	// The old needle goes only once the new one is complete, so a failed malloc changes nothing.
	free(fNeedle);
	fNeedle = needle;
	fNeedleLength = needleLength;
	return B_OK;
}

bool WnEntryFilter::Narrows(const WnEntryFilter& previous) const
{
	// A text holding "abc" also holds "ab", so going from "ab" to "abc" narrows; an empty previous
	// needle gives true.
	return contains(fNeedle, fNeedleLength, previous.fNeedle, previous.fNeedleLength);
}

bool WnEntryFilter::HoldsText(const char* text)
{
	if (text == NULL)
		return false;
	size_t length = strlen(text);
	size_t wanted = WnTextFold::MaxFoldedLength(length);
	if (grow_buffer(&fBuffer, &fBufferSize, wanted, 0) != B_OK)
		return false;
	size_t folded = WnTextFold::Fold(text, length, fBuffer);
	return contains(fBuffer, folded, fNeedle, fNeedleLength);
}

bool WnEntryFilter::Matches(const WnEntry* entry)
{
	if (entry == NULL)
		return false;
	// Answers without folding, so an empty filter passes entries even when the buffer cannot grow.
	if (fNeedleLength == 0)
		return true;
	if (HoldsText(entry->Name()) || HoldsText(entry->Url()))
		return true;
	const char* key;
	const char* value;
	for (unsigned long i = 0; entry->KeyValueAt(i, &key, &value) == B_OK; i++) {
		if (HoldsText(key))
			return true;
	}
	return false;
}
