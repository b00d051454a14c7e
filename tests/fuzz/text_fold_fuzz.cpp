// Folding and finding any bytes: the folded text fits the bound, folding twice changes nothing
// more, and a text is always found in itself and in any text around it, in any case.

#include "FuzzCheck.h"
#include "WnEntry.h"
#include "WnEntryFilter.h"
#include "WnTextFold.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const char* text = (const char*)data;
	size_t bound = WnTextFold::MaxFoldedLength(size);
	char* once = (char*)malloc(bound);
	char* twice = (char*)malloc(WnTextFold::MaxFoldedLength(bound));
	char* named = (char*)malloc(size + 3);
	if (once == NULL || twice == NULL || named == NULL) {
		free(once);
		free(twice);
		free(named);
		return 0;
	}
	size_t onceLength = WnTextFold::Fold(text, size, once);
	FUZZ_CHECK(onceLength <= bound);
	size_t twiceLength = WnTextFold::Fold(once, onceLength, twice);
	FUZZ_CHECK(twiceLength == onceLength && memcmp(once, twice, onceLength) == 0);

	// The text up to its first NUL, as a name with something around it.
	size_t length = strnlen(text, size);
	named[0] = 'x';
	memcpy(named + 1, text, length);
	named[length + 1] = 'Y';
	named[length + 2] = '\0';
	char* needle = (char*)malloc(length + 1);
	if (needle != NULL) {
		memcpy(needle, text, length);
		needle[length] = '\0';
		WnEntry entry;
		entry.SetName(named);
		WnEntryFilter filter;
		if (filter.SetText(needle) == B_OK)
			FUZZ_CHECK(filter.Matches(&entry));
		free(needle);
	}
	free(once);
	free(twice);
	free(named);
	return 0;
}
