#include "WnEntryReader.h"

#include <algorithm>
#include <new>
#include <stdlib.h>
#include <string.h>

#include "ITagScanner.h"

static const char kKeyValueEnd[] = "</key_value>";

WnEntryReader::WnEntryReader()
    : fStrings(NULL), fStringsLength(0), fStringsCapacity(0), fOffsets(NULL), fOffsetCount(0),
      fOffsetCapacity(0), fHasUrl(false), fPairs(0), fOrdered(true)
{
}

WnEntryReader::~WnEntryReader()
{
	for (int32 i = 0; i < fEntries.CountItems(); i++)
		delete EntryAt(i);
	free(fStrings);
	free(fOffsets);
}

// Appends one string to the entry being read, making room first; false when it cannot be held.
bool WnEntryReader::PutGrowing(const char* text, uint32 length)
{
	if (fOffsetCount == fOffsetCapacity) {
		int32 capacity = fOffsetCapacity == 0 ? 16 : fOffsetCapacity * 2;
		uint32* offsets = fOffsetCapacity > INT32_MAX / 8
		                      ? NULL
		                      : static_cast<uint32*>(realloc(fOffsets, capacity * sizeof(uint32)));
		if (offsets == NULL)
			return false;
		fOffsets = offsets;
		fOffsetCapacity = capacity;
	}
	size_t needed = fStringsLength + length + 1;
	if (needed > UINT32_MAX)
		return false;
	if (needed > fStringsCapacity) {
		size_t capacity = fStringsCapacity == 0 ? 256 : fStringsCapacity * 2;
		while (capacity < needed)
			capacity *= 2;
		char* strings = static_cast<char*>(realloc(fStrings, capacity));
		if (strings == NULL)
			return false;
		fStrings = strings;
		fStringsCapacity = capacity;
	}
	memcpy(fStrings + fStringsLength, text, length);
	fStrings[fStringsLength + length] = '\0';
	fOffsets[fOffsetCount++] = (uint32)fStringsLength;
	fStringsLength = needed;
	return true;
}

// An Entry start tag with attributes: the name is the first one's value when it is called
// "name", the URL the second one's when that is called "url". *named tells whether there is a
// name, without which the element is skipped.
void WnEntryReader::BeginEntry(const ITagSplit& tag, bool* named)
{
	fStringsLength = 0;
	fOffsetCount = 0;
	fHasUrl = false;
	fPairs = 0;
	*named = tag.KeyAt(0).Is("name");
	if (!*named)
		return;
	const ITagPiece& name = tag.ValueAt(0);
	if (!Put(name.text, name.length)) {
		// An entry whose name cannot be held would have none: it is not kept.
		*named = false;
		return;
	}
	if (tag.CountPairs() >= 2 && tag.KeyAt(1).Is("url")) {
		const ITagPiece& url = tag.ValueAt(1);
		fHasUrl = Put(url.text, url.length);
	}
}

// A key_value element: a pair when its first two attributes are "key" and "value".
void WnEntryReader::AddPair(const ITagSplit& tag)
{
	if (tag.CountPairs() < 2 || !tag.KeyAt(0).Is("key") || !tag.KeyAt(1).Is("value"))
		return;
	size_t before = fStringsLength;
	int32 offsetsBefore = fOffsetCount;
	const ITagPiece& key = tag.ValueAt(0);
	const ITagPiece& value = tag.ValueAt(1);
	if (Put(key.text, key.length) && Put(value.text, value.length))
		fPairs++;
	else {
		fStringsLength = before;
		fOffsetCount = offsetsBefore;
	}
}

// The entry read so far becomes an entry of its own, its strings in its own allocation.
void WnEntryReader::EndEntry()
{
	WnEntry* entry = WnEntry::NewWithStrings(fStrings, fStringsLength, fOffsets, fHasUrl, fPairs);
	if (entry != NULL)
		Keep(entry);
}

void WnEntryReader::Keep(WnEntry* entry)
{
	int32 count = fEntries.CountItems();
	// The collection's own read would have lost it the same way.
	if (!fEntries.AddItem(entry)) {
		delete entry;
		return;
	}
	// Compared while both names are still near at hand.
	if (fOrdered && count > 0)
		fOrdered = strcmp(EntryAt(count - 1)->Name(), entry->Name()) < 0;
}

WnEntry* WnEntryReader::EntryAt(int32 index) const
{
	return static_cast<WnEntry*>(fEntries.ItemAt(index));
}

static bool name_less(WnEntry* a, WnEntry* b)
{
	return strcmp(a->Name(), b->Name()) < 0;
}

// The entries in name order, of equal names the last one read, go to the collection, which is
// empty; each goes to the end of it, so that handing them over costs no more than appending.
void WnEntryReader::HandOver(WnEntryCollection& collection)
{
	int32 count = fEntries.CountItems();
	// A file the program wrote is in name order already, each name once: its entries follow
	// each other, not looked at again.
	if (fOrdered) {
		for (int32 i = 0; i < count; i++)
			collection.AppendInOrder(EntryAt(i));
		fEntries.MakeEmpty();
		return;
	}
	WnEntry** entries = reinterpret_cast<WnEntry**>(fEntries.Items());
	std::stable_sort(entries, entries + count, name_less);
	for (int32 i = 0; i < count; i++) {
		if (i + 1 < count && strcmp(EntryAt(i)->Name(), EntryAt(i + 1)->Name()) == 0)
			delete EntryAt(i);
		else
			collection.AddEntry(EntryAt(i));
	}
	fEntries.MakeEmpty();
	fOrdered = true;
}

status_t WnEntryReader::ReadEntries(WnXmlStreamI& stream, WnEntryCollection& collection)
{
	WnXmlStream* markup = dynamic_cast<WnXmlStream*>(&stream);
	if (markup == NULL)
		return collection.ReadFrom(stream);

	collection.DeleteEntries();
	ITagScanner scanner(*markup);
	// Inside an Entry element; kept tells whether its pairs are gathered or passed over.
	bool inside = false;
	bool kept = false;
	while (true) {
		const ITagSplit* tag = scanner.Next();
		if (tag == NULL) {
			// A stream that ended inside an element leaves the entry with the pairs read.
			if (!inside)
				break;
			if (kept)
				EndEntry();
			inside = false;
			continue;
		}
		const ITagPiece& name = tag->Name();
		if (inside) {
			if (name.Is("/Entry")) {
				if (kept)
					EndEntry();
				inside = false;
			} else if (name.Is("key_value")) {
				if (kept)
					AddPair(*tag);
				// Its end tag, as written right after it, is passed over in one comparison.
				scanner.Skip(kKeyValueEnd, sizeof(kKeyValueEnd) - 1);
			}
			continue;
		}
		if (name.Is("/Entries"))
			break;
		if (name.Is("Entry") && tag->CountPairs() > 0) {
			BeginEntry(*tag, &kept);
			inside = true;
		}
	}
	scanner.Finish();
	HandOver(collection);
	return B_OK;
}
