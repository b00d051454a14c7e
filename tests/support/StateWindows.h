#ifndef STATE_WINDOWS_H
#define STATE_WINDOWS_H

#include <DataIO.h>

#include "WnEntryCollection.h"
#include "WnReadReport.h"
#include "WnStateReader.h"
#include "WnXmlStream.h"

#include <string>
#include <vector>

// The main windows of a state document as the program's own reader (WnStateReader) gives them,
// each as what that window keeps of it, its frame record and its entries, and written back by
// the program's own writer (WnStateDocument): the windows themselves need a display, so each
// stands here as those, and nothing of the document's structure is written here. The
// allocations are the ones the program makes in the same places, so a fault sweep meets them.
class StateWindows : private WnStateReader::Target
{
public:
	StateWindows();
	~StateWindows();

	// Reads as the program reads at start; Report() then tells what could not be taken.
	void Read(BPositionIO* input);
	const WnReadReport& Report() const { return fReport; }
	// The report in words, "" when nothing was lost; "out of memory" for a shortage.
	std::string Described() const;
	// A main window as the application makes one, with its empty collection to fill; NULL when
	// memory ran short.
	WnEntryCollection* AddWindow();
	// The document the application saves of these windows. A window writes its frame element
	// from its real frame, which is not here: without frame the element is left out, with it
	// each window writes the record it read, or frame when it read none. False when the
	// document could not be written whole.
	bool Write(BPositionIO* output, const char* frame = NULL) const;

	int32 CountWindows() const { return (int32)fWindows.size(); }
	WnEntryCollection* EntriesAt(int32 index) const { return fWindows[index]->entries; }
	// The last frame record the window read, or NULL.
	const char* FrameAt(int32 index) const { return fWindows[index]->frame; }

	// True when both hold the same windows with the same entries: names, URLs and pairs in
	// order.
	static bool Same(const StateWindows& a, const StateWindows& b);
	static bool Same(WnEntryCollection* a, WnEntryCollection* b);

private:
	StateWindows(const StateWindows&);
	StateWindows& operator=(const StateWindows&);

	struct Window
	{
		Window();
		~Window();
		WnEntryCollection* entries;
		char* frame;
	};

	Window* NewWindow();
	virtual void ReadMainWindow(WnXmlStreamI& stream, string_vec& keys, string_vec& values);

	std::vector<Window*> fWindows;
	WnReadReport fReport;
};

#endif
