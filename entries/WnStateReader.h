#ifndef WN_STATE_READER_H
#define WN_STATE_READER_H

#include <DataIO.h>

#include "WnEntryCollection.h"
#include "WnReadReport.h"
#include "WnXmlStream.h"

// The state document as it is read, on the data side alone: the loop over its tags that finds
// each main window's element, and that element's content, its frame record and its entries.
// What the read passes over or cannot keep is recorded in the stream's report as it goes, so
// that a document the program wrote (whose every byte is taken) is told apart from one that
// lost something on the way in. Files in another order, with other blanks, without a frame or
// with another version lose nothing and record nothing.
class WnStateReader
{
public:
	// What the reader of a document does with each main window's element ("Window" of the type
	// "WnEntryWindow"), called right after its start tag with that tag's attributes: it reads
	// the element's content from the stream up to and with its end tag, as ReadWindow does.
	// When it cannot (no memory for a window), it records the shortage in the stream's report
	// and returns; the element's content then comes to the document's loop.
	class Target
	{
	public:
		virtual ~Target() {}
		virtual void ReadMainWindow(WnXmlStreamI& stream, string_vec& keys, string_vec& values) = 0;
	};

	// Reads a document from input's position to its end through a markup stream of its own.
	// *report (when given) gets what the read passed over or could not keep. B_NO_MEMORY when
	// no stream could be made: nothing was read, and the report tells a shortage.
	static status_t Read(BPositionIO* input, Target& target, WnReadReport* report);
	// The document's loop over the tags of stream, from where it stands to its end.
	static void ReadDocument(WnXmlStreamI& stream, Target& target);
	// A main window's element, its start tag read, up to its end tag: *frame gets the text of
	// its last frame element (malloc'd, the caller's; one held before is freed), *entries the
	// entries of its Entries element, made when NULL (it stays NULL when memory ran short).
	static void ReadWindow(WnXmlStreamI& stream, char** frame, WnEntryCollection** entries);

	// The entries of a whole document held in memory, those of its last main window's element,
	// into entries (emptied first): for the versions of the state that are not shown, the one
	// another machine or program left, a sync tool's conflict copy, the base of a merge. B_OK
	// when the whole document was taken in; B_BAD_VALUE when something of it could not be (the
	// entries that could be read are there all the same); B_NO_MEMORY when memory ran short,
	// which says nothing of the document.
	static status_t ReadEntries(const void* data, size_t length, WnEntryCollection& entries);

	// Whether a Window start tag's attributes make it the main window's element.
	static bool IsMainWindow(string_vec& keys, string_vec& values);

private:
	static void NoteAttributes(WnReadReport* report, const char* tag, int32 ignored);
	static void NoteFrame(WnReadReport* report, const char* frame);
	static void NoteSecondList(WnReadReport* report, WnEntryCollection* entries);
};

#endif
