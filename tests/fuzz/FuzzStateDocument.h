#ifndef FUZZ_STATE_DOCUMENT_H
#define FUZZ_STATE_DOCUMENT_H

#include <DataIO.h>

#include "WnEntryCollection.h"
#include "WnXmlStream.h"

#include <vector>

// The state document as the program reads and writes it, on the data side alone: the
// application's loop over the tags, and for each "Window" of the main window's type what that
// window reads, its frame record and its Entries. The windows themselves need a display, so
// each stands here as what it keeps of the document.
class FuzzStateDocument
{
public:
	FuzzStateDocument();
	~FuzzStateDocument();

	void Read(BPositionIO* input);
	// The State element with each window's element, as the application saves them, less the
	// frame element, which a window writes from its real frame. False when a write failed.
	bool Write(BPositionIO* output) const;

	int32 CountWindows() const { return (int32)fWindows.size(); }
	WnEntryCollection* EntriesAt(int32 index) const { return fWindows[index]->entries; }
	// The last frame record the window read, or NULL.
	const char* FrameAt(int32 index) const { return fWindows[index]->frame; }

	// True when both hold the same windows with the same entries: names, URLs and pairs in
	// order.
	static bool Same(const FuzzStateDocument& a, const FuzzStateDocument& b);
	static bool Same(WnEntryCollection* a, WnEntryCollection* b);

private:
	FuzzStateDocument(const FuzzStateDocument&);
	FuzzStateDocument& operator=(const FuzzStateDocument&);

	struct Window
	{
		Window();
		~Window();
		WnEntryCollection* entries;
		char* frame;
	};

	void ReadWindowState(WnXmlStreamI& stream, string_vec& keys, string_vec& values);
	static void ReadWindowContent(WnXmlStreamI& stream, Window* window);
	static int32 WriteWindow(WnXmlStreamI& stream, const Window* window);

	std::vector<Window*> fWindows;
};

#endif
