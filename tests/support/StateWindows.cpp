/*
 * Reading and adding both fill one list, fWindows, in document order or call order: the reader
 * calls back into ReadMainWindow, which appends a Window and has its frame record and entries
 * stored straight into it, while AddWindow hands out an empty one. Write walks that list into a
 * document and streams it out; Same compares two lists position by position. Nothing empties the
 * list before destruction, so a second Read appends to the first one's windows.
 */
#include "StateWindows.h"

#include "WnEntrySnapshot.h"
#include "WnStateDocument.h"

#include <new>
#include <stdlib.h>
#include <string.h>

// A failed allocation leaves entries NULL in a Window that otherwise exists, so users of entries
// must allow for NULL.
StateWindows::Window::Window() : entries(new (std::nothrow) WnEntryCollection()), frame(NULL) {}

StateWindows::Window::~Window()
{
	delete entries;
	// Released with free(), so a frame record must come from malloc(), not new.
	free(frame);
}

StateWindows::StateWindows() {}

StateWindows::~StateWindows()
{
	for (Window* window : fWindows)
		delete window;
}

// The program's reader, with a window made for each main window's element as the application
// makes one.
void StateWindows::Read(BPositionIO* input)
{
	WnStateReader::Read(input, *this, &fReport);
}

std::string StateWindows::Described() const
{
	if (fReport.Shortage())
		return "out of memory";
	char text[512];
	fReport.Describe(text, sizeof(text));
	return text;
}

void StateWindows::ReadMainWindow(WnXmlStreamI& stream, string_vec&, string_vec&)
{
	Window* window = NewWindow();
	if (window == NULL) {
		if (stream.ReadReport() != NULL)
			stream.ReadReport()->AddShortage();
		return;
	}
	WnStateReader::ReadWindow(stream, &window->frame, &window->entries);
}

WnEntryCollection* StateWindows::AddWindow()
{
	Window* window = NewWindow();
	return window != NULL ? window->entries : NULL;
}

StateWindows::Window* StateWindows::NewWindow()
{
	Window* window = new (std::nothrow) Window;
	if (window != NULL)
		fWindows.push_back(window);
	return window;
}

bool StateWindows::Write(BPositionIO* output, const char* frame) const
{
	WnStateDocument document;
	for (const Window* window : fWindows) {
		WnEntrySnapshot* entries = NULL;
		// Only a failed Share() ends the write; a window without a collection passes NULL on.
		if (window->entries != NULL && (entries = window->entries->Share()) == NULL)
			return false;
		const char* record = frame == NULL ? NULL : window->frame != NULL ? window->frame : frame;
		if (document.AddMainWindow(record, entries) != B_OK)
			return false;
	}
	WnXmlStream stream(output);
	return stream.InitCheck() == B_OK && document.Write(stream);
}

static bool same_text(const char* a, const char* b)
{
	// Two NULLs match, but NULL and "" differ.
	if (a == NULL || b == NULL)
		return a == b;
	return strcmp(a, b) == 0;
}

bool StateWindows::Same(WnEntryCollection* a, WnEntryCollection* b)
{
	if (a == NULL || b == NULL)
		return a == b;
	for (unsigned long i = 0;; i++) {
		WnEntry* x = a->EntryAt(i);
		WnEntry* y = b->EntryAt(i);
		// The shorter list ends first: with 2 and 3 entries, i = 2 gives NULL against an entry,
		// hence false; both NULL means equal.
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
			if (xHas != yHas)
				return false;
			if (!xHas)
				break;
			if (!same_text(xKey, yKey) || !same_text(xValue, yValue))
				return false;
		}
	}
}

bool StateWindows::Same(const StateWindows& a, const StateWindows& b)
{
	if (a.CountWindows() != b.CountWindows())
		return false;
	// Frame records are not compared.
	for (int32 i = 0; i < a.CountWindows(); i++) {
		if (!Same(a.EntriesAt(i), b.EntriesAt(i)))
			return false;
	}
	return true;
}
