#include "WnEntryReader.h"

#include <Growth.h>

#include <algorithm>
#include <new>
#include <stdlib.h>
#include <string.h>

#include "ITagScanner.h"

static const char kKeyValueEnd[] = "</key_value>";

WnEntryReader::WnEntryReader()
    : fStrings(NULL), fStringsLength(0), fStringsCapacity(0), fOffsets(NULL), fOffsetCount(0),
      fOffsetCapacity(0), fHasUrl(false), fPairs(0), fOrdered(true), fReport(NULL)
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
	if (grow_buffer(&fOffsets, &fOffsetCapacity, (size_t)fOffsetCount + 1, 16) != B_OK)
		return false;
	size_t needed = fStringsLength + length + 1;
	if (needed > UINT32_MAX)
		return false;
	if (grow_buffer(&fStrings, &fStringsCapacity, needed, 256) != B_OK)
		return false;
	memcpy(fStrings + fStringsLength, text, length);
	fStrings[fStringsLength + length] = '\0';
	fOffsets[fOffsetCount++] = (uint32)fStringsLength;
	fStringsLength = needed;
	return true;
}

// Within the entry being read: its name is the place.
void WnEntryReader::Note(WnReadReport::Kind kind, uint32 count)
{
	if (fReport == NULL)
		return;
	if (fOffsetCount > 0)
		fReport->AddInEntry(kind, fStrings + fOffsets[0], strlen(fStrings + fOffsets[0]), count);
	else
		fReport->Add(kind, count);
}

void WnEntryReader::NoteOutside(WnReadReport::Kind kind)
{
	if (fReport != NULL)
		fReport->Add(kind);
}

void WnEntryReader::NoteInTag(WnReadReport::Kind kind, const ITagPiece& tag)
{
	if (fReport != NULL)
		fReport->AddInTag(kind, tag.text, tag.length);
}

void WnEntryReader::NoteAttributesLost(const ITagSplit& tag)
{
	if (fReport != NULL)
		fReport->AddInTag(WnReadReport::kAttribute, tag.Name().text, tag.Name().length,
		                  (uint32)tag.CountPairs());
}

void WnEntryReader::NoteShortage()
{
	if (fReport != NULL)
		fReport->AddShortage();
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
	if (!*named) {
		Note(WnReadReport::kNameless);
		return;
	}
	const ITagPiece& name = tag.ValueAt(0);
	if (!Put(name.text, name.length)) {
		// An entry whose name cannot be held would have none: it is not kept.
		*named = false;
		NoteShortage();
		return;
	}
	bool url = tag.CountPairs() >= 2 && tag.KeyAt(1).Is("url");
	if (url) {
		const ITagPiece& text = tag.ValueAt(1);
		fHasUrl = Put(text.text, text.length);
		if (!fHasUrl)
			NoteShortage();
	}
	if (tag.CountPairs() > 1 + (int32)url)
		Note(WnReadReport::kAttribute, (uint32)(tag.CountPairs() - 1 - (int32)url));
}

// A key_value element: a pair when its first two attributes are "key" and "value".
void WnEntryReader::AddPair(const ITagSplit& tag)
{
	if (tag.CountPairs() < 2 || !tag.KeyAt(0).Is("key") || !tag.KeyAt(1).Is("value")) {
		Note(WnReadReport::kPair);
		return;
	}
	if (tag.CountPairs() > 2)
		Note(WnReadReport::kAttribute, (uint32)(tag.CountPairs() - 2));
	size_t before = fStringsLength;
	int32 offsetsBefore = fOffsetCount;
	const ITagPiece& key = tag.ValueAt(0);
	const ITagPiece& value = tag.ValueAt(1);
	if (Put(key.text, key.length) && Put(value.text, value.length))
		fPairs++;
	else {
		fStringsLength = before;
		fOffsetCount = offsetsBefore;
		NoteShortage();
	}
}

// The entry read so far becomes an entry of its own, its strings in its own allocation.
void WnEntryReader::EndEntry()
{
	WnEntry* entry = WnEntry::NewWithStrings(fStrings, fStringsLength, fOffsets, fHasUrl, fPairs);
	if (entry != NULL)
		Keep(entry);
	else
		NoteShortage();
}

void WnEntryReader::Keep(WnEntry* entry)
{
	int32 count = fEntries.CountItems();
	// The collection's own read would have lost it the same way.
	if (!fEntries.AddItem(entry)) {
		delete entry;
		NoteShortage();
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
		for (int32 i = 0; i < count; i++) {
			if (!collection.AppendInOrder(EntryAt(i)))
				NoteShortage();
		}
		fEntries.MakeEmpty();
		return;
	}
	WnEntry** entries = reinterpret_cast<WnEntry**>(fEntries.Items());
	std::stable_sort(entries, entries + count, name_less);
	for (int32 i = 0; i < count; i++) {
		WnEntry* entry = EntryAt(i);
		// Of one name the last one read stays; the others are lost.
		if (i + 1 < count && strcmp(entry->Name(), EntryAt(i + 1)->Name()) == 0) {
			if (fReport != NULL) {
				fReport->AddInEntry(WnReadReport::kReplaced, entry->Name(), strlen(entry->Name()));
			}
			delete entry;
		} else if (!collection.AppendInOrder(entry)) {
			NoteShortage();
		}
	}
	fEntries.MakeEmpty();
	fOrdered = true;
}

// Whether a tag opens an element; end tags hold nothing to lose.
static inline bool is_start_tag(const ITagPiece& name)
{
	return name.length == 0 || name.text[0] != '/';
}

status_t WnEntryReader::ReadEntries(WnXmlStreamI& stream, WnEntryCollection& collection)
{
	WnXmlStream* markup = dynamic_cast<WnXmlStream*>(&stream);
	if (markup == NULL)
		return collection.ReadFrom(stream);

	fReport = markup->ReadReport();
	collection.DeleteEntries();
	ITagScanner scanner(*markup);
	// Inside an Entry element; kept tells whether its pairs are gathered or passed over.
	bool inside = false;
	bool kept = false;
	// After an Entry start tag without attributes, which is told as an entry without a name:
	// what follows up to an end tag of Entry is part of it, not told again.
	bool nameless = false;
	while (true) {
		const ITagSplit* tag = scanner.Next();
		if (tag == NULL) {
			if (inside && kept)
				Note(WnReadReport::kCutShort);
			else
				NoteOutside(WnReadReport::kCutShort);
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
				if (kept) {
					NoteEndTag(*tag);
					EndEntry();
				}
				inside = false;
			} else if (name.Is("key_value")) {
				if (kept)
					AddPair(*tag);
				// Its end tag, as written right after it, is passed over in one comparison.
				scanner.Skip(kKeyValueEnd, sizeof(kKeyValueEnd) - 1);
			} else if (kept) {
				if (is_start_tag(name))
					NoteInTag(WnReadReport::kElement, name);
				else
					NoteEndTag(*tag);
			}
			continue;
		}
		if (name.Is("/Entries")) {
			NoteEndTag(*tag);
			break;
		}
		if (name.Is("Entry")) {
			if (tag->CountPairs() > 0) {
				BeginEntry(*tag, &kept);
				inside = true;
				nameless = false;
			} else {
				NoteOutside(WnReadReport::kNameless);
				nameless = true;
			}
		} else if (nameless) {
			if (name.Is("/Entry"))
				nameless = false;
		} else if (is_start_tag(name)) {
			NoteInTag(WnReadReport::kElement, name);
		} else {
			NoteEndTag(*tag);
		}
	}
	scanner.Finish();
	HandOver(collection);
	fReport = NULL;
	return B_OK;
}
