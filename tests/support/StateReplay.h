#ifndef STATE_REPLAY_H
#define STATE_REPLAY_H

#include <DataIO.h>

#include "WnEntryCollection.h"
#include "WnReadReport.h"
#include "WnStateReader.h"
#include "WnXmlStream.h"

#include <string>
#include <vector>

// The state document as the program reads and writes it, on the data side alone: the
// program's own reader (WnStateReader), whose every main window's element is read here into
// what that window keeps of the document, its frame record and its entries. The windows
// themselves need a display, so each stands here as those. Its allocations are the ones the
// program makes in the same places (malloc, strdup, the nothrow new), so a fault sweep meets
// them.
class StateReplay : private WnStateReader::Target
{
public:
	StateReplay();
	~StateReplay();

	// Reads as the program reads at start; Report() then tells what could not be taken.
	void Read(BPositionIO* input);
	const WnReadReport& Report() const { return fReport; }
	// The report in words, "" when nothing was lost; "out of memory" for a shortage.
	std::string Described() const;
	// A main window as the application makes one, with its empty collection to fill; NULL when
	// memory ran short.
	WnEntryCollection* AddWindow();
	// The State element with each window's element, as the application saves them. A window
	// writes its frame element from its real frame, which is not here: without frame the
	// element is left out, with it each window writes the record it read, or frame when it
	// read none. False when a tag or the entries could not be written; as in the program, the
	// line breaks, tabs and frame are not checked here, so a stream that must see every failed
	// write remembers the failure itself, as the program's document does.
	bool Write(BPositionIO* output, const char* frame = NULL) const;

	int32 CountWindows() const { return (int32)fWindows.size(); }
	WnEntryCollection* EntriesAt(int32 index) const { return fWindows[index]->entries; }
	// The last frame record the window read, or NULL.
	const char* FrameAt(int32 index) const { return fWindows[index]->frame; }

	// True when both hold the same windows with the same entries: names, URLs and pairs in
	// order.
	static bool Same(const StateReplay& a, const StateReplay& b);
	static bool Same(WnEntryCollection* a, WnEntryCollection* b);

private:
	StateReplay(const StateReplay&);
	StateReplay& operator=(const StateReplay&);

	struct Window
	{
		Window();
		~Window();
		WnEntryCollection* entries;
		char* frame;
	};

	Window* NewWindow();
	virtual void ReadMainWindow(WnXmlStreamI& stream, string_vec& keys, string_vec& values);
	static int32 WriteWindow(WnXmlStreamI& stream, const Window* window, const char* frame);

	std::vector<Window*> fWindows;
	WnReadReport fReport;
};

#endif
