#ifndef WN_STATE_READER_H
#define WN_STATE_READER_H

#include <SupportDefs.h>

#include <stddef.h>

class WnEntryCollection;
class WnXmlStream;

// Takes the entries out of a whole state document held in memory: those of its main window's
// element (the last one, as a start would show it). For the versions of the state that are not
// shown: one another machine or program wrote, a sync tool's conflict copy, the base of a merge.
class WnStateReader
{
public:
	WnStateReader();

	// B_OK when the whole document was taken in; B_BAD_DATA when something of it could not be
	// (the entries that could be read are in entries all the same); B_NO_MEMORY when memory
	// ran short, which says nothing of the document.
	status_t ReadEntries(const void* data, size_t length, WnEntryCollection& entries);

private:
	status_t ReadWindow(WnXmlStream& stream, WnEntryCollection& entries);
};

#endif
