#ifndef WN_ENTRY_FILTER_H
#define WN_ENTRY_FILTER_H

#include <SupportDefs.h>

#include <stddef.h>

class WnEntry;

// What the main window's find field asks: does an entry's name, URL or one of its keys hold the
// typed text, in any case. Values are never looked at: they are the secrets.
class WnEntryFilter
{
public:
	WnEntryFilter();
	~WnEntryFilter();

	// Any bytes; NULL or "" lets every entry through. B_NO_MEMORY leaves the filter as it was.
	status_t SetText(const char* text);
	bool IsEmpty() const { return fNeedleLength == 0; }

	bool Matches(const WnEntry* entry);
	// Whether one text holds the filter's text, in any case; false for NULL.
	bool HoldsText(const char* text);
	// True when every entry that this filter lets through, previous let through too: typing on
	// only narrows, so the window looks only among the previous matches.
	bool Narrows(const WnEntryFilter& previous) const;

	// The folded text (not NUL-terminated) and its length.
	const char* Needle() const { return fNeedle; }
	size_t NeedleLength() const { return fNeedleLength; }

private:
	WnEntryFilter(const WnEntryFilter&);
	WnEntryFilter& operator=(const WnEntryFilter&);

	char* fNeedle;
	size_t fNeedleLength;
	// Where the texts of an entry are folded, reused from entry to entry.
	char* fBuffer;
	size_t fBufferSize;
};

#endif
