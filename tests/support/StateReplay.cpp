/*
 * Keeps a state document as a list of windows that can be read, built by hand, written and
 * compared. Read passes this object to WnStateReader as its target; ReadMainWindow then adds a
 * window to the list and lets the reader fill it. AddWindow adds an empty one for the caller to
 * fill, Write goes through the same list in order, and Same compares two lists. The list owns its
 * windows, and a window whose collection could not be allocated stays in it with NULL entries.
 */
#include "StateReplay.h"

#include <new>
#include <stdlib.h>
#include <string.h>

StateReplay::Window::Window() : entries(new (std::nothrow) WnEntryCollection()), frame(NULL) {}

StateReplay::Window::~Window()
{
	delete entries;
	free(frame);
}

StateReplay::StateReplay() {}

StateReplay::~StateReplay()
{
	for (Window* window : fWindows)
		delete window;
}

// The program's reader, with a window made for each main window's element as the application
// makes one.
void StateReplay::Read(BPositionIO* input)
{
	WnStateReader::Read(input, *this, &fReport);
}

std::string StateReplay::Described() const
{
	// A shortage takes precedence over whatever else the report holds.
	if (fReport.Shortage())
		return "out of memory";
	char text[512];
	fReport.Describe(text, sizeof(text));
	return text;
}

void StateReplay::ReadMainWindow(WnXmlStreamI& stream, string_vec&, string_vec&)
{
	Window* window = NewWindow();
	if (window == NULL) {
		// Without a window there is nowhere to put the element, so the loss is noted in the
		// stream's report, if it has one.
		if (stream.ReadReport() != NULL)
			stream.ReadReport()->AddShortage();
		return;
	}
	WnStateReader::ReadWindow(stream, &window->frame, &window->entries);
}

// The window keeps ownership of the collection. NULL can also mean that only the collection
// failed; the window is then in the list and counted.
WnEntryCollection* StateReplay::AddWindow()
{
	Window* window = NewWindow();
	return window != NULL ? window->entries : NULL;
}

StateReplay::Window* StateReplay::NewWindow()
{
	Window* window = new (std::nothrow) Window;
	if (window != NULL)
		fWindows.push_back(window);
	return window;
}

bool StateReplay::Write(BPositionIO* output, const char* frame) const
{
	WnXmlStream stream(output);
	if (stream.InitCheck() != B_OK)
		return false;
	string_vec keys;
	string_vec values;
	// The two lists run in parallel: the value at an index belongs to the key at the same index.
	if (keys.Append((char*)"version") != B_OK || values.Append((char*)"1.0") != B_OK)
		return false;
	int32 result = stream.WriteStartTag("State", &keys, &values);
	keys.MakeEmpty();
	values.MakeEmpty();
	if (result <= 0)
		return false;
	// A window that fails does not stop the later ones, and the end tag is written in any case;
	// the failure only shows in the result.
	bool whole = true;
	stream.WriteCR();
	stream.PushTab();
	for (const Window* window : fWindows) {
		if (WriteWindow(stream, window, frame) != 0)
			whole = false;
	}
	stream.PopTab();
	return stream.WriteEndTag("State") > 0 && whole;
}

// The main window's element, as it writes it; the frame element only when a frame is given.
int32 StateReplay::WriteWindow(WnXmlStreamI& stream, const Window* window, const char* frame)
{
	string_vec keys;
	string_vec values;
	if (keys.Append((char*)"type") != B_OK || values.Append((char*)"WnEntryWindow") != B_OK)
		return -1;
	int32 result = stream.WriteStartTag("Window", &keys, &values);
	keys.MakeEmpty();
	values.MakeEmpty();
	if (result <= 0)
		return -1;
	stream.WriteCR();
	stream.PushTab();
	// A record the window read wins over the given one: with "A" read and "B" given, "A" is
	// written. With no frame given, even a read record is left out.
	if (frame != NULL) {
		// As the window writes it, unchecked.
		const char* record = window->frame != NULL ? window->frame : frame;
		stream.WriteStartTag("frame", NULL, NULL);
		stream.Write(record, strlen(record));
		stream.WriteEndTag("frame");
	}
	// A window without a collection writes no entries and still counts as written. After a failure
	// the element is closed all the same.
	int32 status = 0;
	if (window->entries != NULL && window->entries->WriteTo(stream) <= 0)
		status = -1;
	stream.PopTab();
	stream.WriteTabs();
	if (stream.WriteEndTag("Window") <= 0)
		status = -1;
	return status;
}

// NULL equals only NULL, not an empty string.
static bool same_text(const char* a, const char* b)
{
	if (a == NULL || b == NULL)
		return a == b;
	return strcmp(a, b) == 0;
}

bool StateReplay::Same(WnEntryCollection* a, WnEntryCollection* b)
{
	if (a == NULL || b == NULL)
		return a == b;
	for (unsigned long i = 0;; i++) {
		WnEntry* x = a->EntryAt(i);
		WnEntry* y = b->EntryAt(i);
		// The end of either list decides: with two entries against three, index 2 gives NULL and
		// an entry, so they differ; two NULLs mean every entry matched.
		if (x == NULL || y == NULL)
			return x == y;
		if (!same_text(x->Name(), y->Name()) || !same_text(x->Url(), y->Url()))
			return false;
		for (unsigned long k = 0;; k++) {
			const char* xKey = NULL;
			const char* xValue = NULL;
			const char* yKey = NULL;
			const char* yValue = NULL;
			bool xHas = x->KeyValueAt(k, &xKey, &xValue) == B_OK;
			bool yHas = y->KeyValueAt(k, &yKey, &yValue) == B_OK;
			// One entry running out of pairs before the other is a difference; both running out
			// together ends the comparison of this entry.
			if (xHas != yHas)
				return false;
			if (!xHas)
				break;
			if (!same_text(xKey, yKey) || !same_text(xValue, yValue))
				return false;
		}
	}
}

// Windows are compared by position, and their frame records are not looked at. The equal counts
// keep the index within both lists.
bool StateReplay::Same(const StateReplay& a, const StateReplay& b)
{
	if (a.CountWindows() != b.CountWindows())
		return false;
	for (int32 i = 0; i < a.CountWindows(); i++) {
		if (!Same(a.EntriesAt(i), b.EntriesAt(i)))
			return false;
	}
	return true;
}
