#ifndef WN_ENTRY_READER_H
#define WN_ENTRY_READER_H

#include <List.h>

#include <string.h>

#include "WnEntryCollection.h"
#include "WnXmlStream.h"

#include "ITagSplit.h"

// Loads an Entries element whose start tag has been read into a collection, with the very
// result of the collection's own ReadFrom, faster: the tags are split where they lie in a
// large read-ahead, and each entry carries its strings in its own allocation. A stream that is not
// a WnXmlStream is read by the collection itself. What the load passes over or cannot keep is
// recorded in the stream's report as the collection's own reader records it.
class WnEntryReader
{
public:
	WnEntryReader();
	~WnEntryReader();

	status_t ReadEntries(WnXmlStreamI& stream, WnEntryCollection& collection);

private:
	WnEntryReader(const WnEntryReader&);
	WnEntryReader& operator=(const WnEntryReader&);

	void BeginEntry(const ITagSplit& tag, bool* named);
	void AddPair(const ITagSplit& tag);
	void EndEntry();
	// Appends one string to the entry being read; false when it cannot be held. Inline where
	// there is room, as there mostly is after the first entries.
	bool Put(const char* text, uint32 length)
	{
		size_t needed = fStringsLength + length + 1;
		if (fOffsetCount == fOffsetCapacity || needed > fStringsCapacity || needed > UINT32_MAX)
			return PutGrowing(text, length);
		memcpy(fStrings + fStringsLength, text, length);
		fStrings[fStringsLength + length] = '\0';
		fOffsets[fOffsetCount++] = (uint32)fStringsLength;
		fStringsLength = needed;
		return true;
	}
	bool PutGrowing(const char* text, uint32 length);
	void Keep(WnEntry* entry);
	void HandOver(WnEntryCollection& collection);
	WnEntry* EntryAt(int32 index) const;
	void Note(WnReadReport::Kind kind, uint32 count = 1);
	void NoteOutside(WnReadReport::Kind kind);
	void NoteInTag(WnReadReport::Kind kind, const ITagPiece& tag);
	// An end tag holds no attribute that is read: any it has is lost.
	void NoteEndTag(const ITagSplit& tag)
	{
		if (tag.CountPairs() > 0)
			NoteAttributesLost(tag);
	}
	void NoteAttributesLost(const ITagSplit& tag);
	void NoteShortage();

	// The strings of the entry being read, one after the other: its name, its URL, its pairs.
	char* fStrings;
	size_t fStringsLength;
	size_t fStringsCapacity;
	// Where each of them starts.
	uint32* fOffsets;
	int32 fOffsetCount;
	int32 fOffsetCapacity;
	bool fHasUrl;
	int32 fPairs;
	// The entries read (WnEntry*), in file order, and whether each name sorts after the one
	// before.
	BList fEntries;
	bool fOrdered;
	WnReadReport* fReport;
};

#endif
