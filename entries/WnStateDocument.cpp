/*
 * Collects the frame text and shared entries of each main window, then writes them as nested
 * elements to a stream. AddMainWindow takes over the caller's hold on the snapshot, and the
 * destructor gives it back. Write changes nothing in the document and reports a failure anywhere
 * inside it through its single result.
 */
#include "WnStateDocument.h"

#include "WnEntrySnapshot.h"

#include <new>
#include <stdlib.h>
#include <string.h>

struct WnStateDocument::Window
{
	char* frame;
	WnEntrySnapshot* entries;
};

WnStateDocument::WnStateDocument() {}

WnStateDocument::~WnStateDocument()
{
	for (int32 i = 0; i < fWindows.CountItems(); i++) {
		Window* window = static_cast<Window*>(fWindows.ItemAt(i));
		free(window->frame);
		if (window->entries != NULL)
			window->entries->Release();
		delete window;
	}
}

status_t WnStateDocument::AddMainWindow(const char* frame, WnEntrySnapshot* entries)
{
	Window* window = new (std::nothrow) Window;
	char* copy = frame != NULL ? strdup(frame) : NULL;
	// AddItem comes last, so a window that failed earlier never gets into the list and can be
	// deleted here.
	if (window == NULL || (frame != NULL && copy == NULL) || !fWindows.AddItem(window)) {
		delete window;
		free(copy);
		if (entries != NULL)
			entries->Release();
		return B_NO_MEMORY;
	}
	window->frame = copy;
	window->entries = entries;
	return B_OK;
}

// One tag with one attribute whose name and value are constant texts.
static bool WriteTagWith(WnXmlStreamI& stream, const char* tag, const char* key, const char* value)
{
	// The vectors lend the texts; only their storage is the vectors' own.
	string_vec keys;
	string_vec values;
	bool written = keys.Append((char*)key) == B_OK && values.Append((char*)value) == B_OK &&
	               stream.WriteStartTag(tag, &keys, &values) > 0;
	keys.MakeEmpty();
	values.MakeEmpty();
	return written;
}

bool WnStateDocument::Write(WnXmlStreamI& stream) const
{
	if (!WriteTagWith(stream, "State", "version", "1.0"))
		return false;
	bool whole = stream.WriteCR() == 1;
	stream.PushTab();
	for (int32 i = 0; i < fWindows.CountItems(); i++) {
		const Window* window = static_cast<const Window*>(fWindows.ItemAt(i));
		// A window that fails does not stop the others; the result just turns false.
		if (!WriteMainWindow(stream, window->frame, window->entries))
			whole = false;
	}
	stream.PopTab();
	// The end tag comes first in the condition so that it is written even when whole is already
	// false.
	return stream.WriteEndTag("State") > 0 && whole;
}

// Start tags write their own indentation, end tags their line break.
bool WnStateDocument::WriteMainWindow(WnXmlStreamI& stream, const char* frame,
                                      const WnEntrySnapshot* entries)
{
	// Returning here is balanced, as no tab has been pushed yet; after PushTab every path runs
	// through PopTab.
	if (!WriteTagWith(stream, "Window", "type", "WnEntryWindow") || stream.WriteCR() != 1)
		return false;
	stream.PushTab();
	bool whole = true;
	if (frame != NULL) {
		size_t length = strlen(frame);
		whole = stream.WriteStartTag("frame", NULL, NULL) > 0 &&
		        (length == 0 || stream.Write(frame, length) == (int32)length) &&
		        stream.WriteEndTag("frame") > 0;
	}
	if (whole && entries != NULL)
		whole = entries->WriteTo(stream) > 0;
	stream.PopTab();
	// Inside State: one tab at least.
	return whole && stream.WriteTabs() > 0 && stream.WriteEndTag("Window") > 0;
}
