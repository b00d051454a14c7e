#ifndef WN_STATE_DOCUMENT_H
#define WN_STATE_DOCUMENT_H

#include <List.h>

#include "WnXmlStream.h"

class WnEntrySnapshot;

// The state document as it is written: the State element, and in it each main window's
// element ("Window" of the type "WnEntryWindow") with its frame record and its Entries. The
// windows hand over their parts (each while it is locked, for a moment), and the document is
// then written with every window free again.
class WnStateDocument
{
public:
	WnStateDocument();
	~WnStateDocument();

	// Adds a main window's element: its frame record (copied; NULL leaves the frame element
	// out) and its entries as shared, which the document releases. B_NO_MEMORY when it could
	// not be held: the entries are released then too.
	status_t AddMainWindow(const char* frame, WnEntrySnapshot* entries);
	int32 CountWindows() const { return fWindows.CountItems(); }

	// The whole State element; true when every byte of it was taken.
	bool Write(WnXmlStreamI& stream) const;

private:
	WnStateDocument(const WnStateDocument&);
	WnStateDocument& operator=(const WnStateDocument&);

	struct Window;

	// A main window's element, inside State; true when it was written whole.
	static bool WriteMainWindow(WnXmlStreamI& stream, const char* frame,
	                            const WnEntrySnapshot* entries);

	// Each a Window*.
	BList fWindows;
};

#endif
