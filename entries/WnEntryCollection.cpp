#include "WnEntryCollection.h"

#include "WnEntrySnapshot.h"

#include <algorithm>
#include <new>
#include <stdlib.h>
#include <string.h>
#include <thread>

static const char ENTRIES_TAG[] = "Entries";
// Entries handed to the stream in one write: a few kilobytes, few writes, little memory.
static const int32 kBatchEntries = 32;

WnEntryCollection::WnEntryCollection() : fShared(NULL), fListShared(false) {}

WnEntryCollection::~WnEntryCollection()
{
	DeleteEntries();
	if (fShared != NULL)
		fShared->Release();
}

WnEntrySnapshot* WnEntryCollection::Share()
{
	WnEntrySnapshot* snapshot =
	    new (std::nothrow) WnEntrySnapshot(fEntries.Items(), fEntries.CountItems());
	if (snapshot == NULL)
		return NULL;
	// What the last one kept goes once its writer lets go of it.
	if (fShared != NULL)
		fShared->Release();
	fShared = snapshot;
	fListShared = true;
	return snapshot;
}

bool WnEntryCollection::Own()
{
	if (!fListShared)
		return true;
	if (!fShared->Shared()) {
		fListShared = false;
		return true;
	}
	int32 count = fEntries.CountItems();
	// Made the whole size at once.
	BList copy(count > 0 ? count : 1);
	for (int32 i = 0; i < count; i++) {
		if (!copy.AddItem(fEntries.Items()[i]))
			return false;
	}
	fEntries.Swap(copy);
	fShared->fOwned.Swap(copy);
	fListShared = false;
	return true;
}

void WnEntryCollection::Retire(WnEntry* entry)
{
	if (fShared != NULL && fShared->Shared()) {
		if (fShared->fRetired.AddItem(entry))
			return;
		// Without memory to keep it, it waits for the writer, which never waits for this
		// collection: a writer does not change what it shares.
		while (fShared->Shared())
			std::this_thread::yield();
	}
	if (fShared != NULL) {
		fShared->Release();
		fShared = NULL;
		fListShared = false;
	}
	delete entry;
}

int32 WnEntryCollection::Search(const char* name, bool* found) const
{
	int32 low = 0;
	int32 high = fEntries.CountItems();
	// Entries read from a saved state come in name order: one compare with the last places each.
	if (high > 0 && strcmp(ItemAt(high - 1)->Name(), name) < 0) {
		*found = false;
		return high;
	}
	while (low < high) {
		int32 middle = low + (high - low) / 2;
		int compare = strcmp(ItemAt(middle)->Name(), name);
		if (compare == 0) {
			*found = true;
			return middle;
		}
		if (compare < 0)
			low = middle + 1;
		else
			high = middle;
	}
	*found = false;
	return low;
}

void WnEntryCollection::AddEntry(WnEntry* entry)
{
	if (entry == NULL)
		return;
	if (entry->Name() == NULL) {
		delete entry;
		return;
	}
	if (!Own()) {
		delete entry;
		return;
	}
	bool found;
	int32 index = Search(entry->Name(), &found);
	if (found) {
		if (ItemAt(index) != entry)
			Retire(ItemAt(index));
		fEntries.Items()[index] = entry;
		return;
	}
	// The collection owns what it is given; what it cannot hold is gone.
	if (!fEntries.AddItem(entry, index))
		delete entry;
}

bool WnEntryCollection::AppendInOrder(WnEntry* entry)
{
	if (Own() && fEntries.AddItem(entry))
		return true;
	delete entry;
	return false;
}

status_t WnEntryCollection::EntryNamed(const char* name, WnEntry** entry, unsigned long* index)
{
	if (name == NULL)
		return B_ERROR;
	bool found;
	int32 position = Search(name, &found);
	if (!found)
		return B_ERROR;
	if (entry != NULL)
		*entry = ItemAt(position);
	if (index != NULL)
		*index = (unsigned long)position;
	return B_OK;
}

status_t WnEntryCollection::RemoveEntry(const char* name)
{
	WnEntry* entry;
	unsigned long index;
	if (EntryNamed(name, &entry, &index) != B_OK)
		return B_ERROR;
	if (!Own())
		return B_NO_MEMORY;
	fEntries.RemoveItem((int32)index);
	Retire(entry);
	return B_OK;
}

WnEntry* WnEntryCollection::EntryAt(unsigned long index)
{
	if (index >= (unsigned long)fEntries.CountItems())
		return NULL;
	return ItemAt((int32)index);
}

void WnEntryCollection::DeleteEntries()
{
	if (fListShared && fShared->Shared()) {
		// The snapshot reads these very entries in this very list: both are its own now.
		fShared->fOwned.Swap(fEntries);
		fShared->fOwnsEntries = true;
		fListShared = false;
		return;
	}
	fListShared = false;
	for (int32 i = 0; i < fEntries.CountItems(); i++)
		Retire(ItemAt(i));
	fEntries.MakeEmpty();
}

int WnEntryCollection::WriteTo(WnXmlStreamI& stream) const
{
	return WriteEntries(stream, fEntries.Items(), fEntries.CountItems());
}

int WnEntryCollection::WriteEntries(WnXmlStreamI& stream, void* const* items, int32 count)
{
	int sum = 0;
	int result = stream.WriteStartTag(ENTRIES_TAG, NULL, NULL);
	if (result <= 0)
		return result;
	sum += result;
	stream.WriteCR();
	stream.PushTab();
	for (int32 i = 0; i < count;) {
		int32 end = count - i > kBatchEntries ? i + kBatchEntries : count;
		if (stream.BeginBatch()) {
			int batchSum = 0;
			int32 j = i;
			for (; j < end; j++) {
				result = static_cast<const WnEntry*>(items[j])->WriteTo(stream);
				if (result <= 0)
					break;
				batchSum += result;
			}
			if (stream.EndBatch(j == end)) {
				sum += batchSum;
				i = end;
				continue;
			}
		}
		// Without a batch, or after one that the stream did not take whole: one by one.
		for (; i < end; i++) {
			result = static_cast<const WnEntry*>(items[i])->WriteTo(stream);
			if (result <= 0)
				return result;
			sum += result;
		}
	}
	stream.PopTab();
	stream.WriteTabs();
	result = stream.WriteEndTag(ENTRIES_TAG);
	if (result <= 0)
		return result;
	return sum + result;
}

status_t WnEntryCollection::ReadFrom(WnXmlStreamI& stream)
{
	WnReadReport* report = stream.ReadReport();
	DeleteEntries();
	string_vec keys;
	string_vec values;
	// After an Entry start tag without attributes, which is told as an entry without a name:
	// what follows up to an end tag of Entry is part of it, not told again.
	bool nameless = false;
	char* tag = stream.ReadNextTag(&keys, &values);
	while (tag != NULL && strcmp(tag, "/Entries") != 0) {
		char* name = NULL;
		char* url = NULL;
		if (strcmp(tag, "Entry") == 0) {
			if (GetNameAndUrl(keys, values, &name, &url)) {
				nameless = false;
				ReadEntry(stream, keys, name, url, report);
			} else {
				// Its pairs and its end tag come here one by one, and are passed over.
				if (report != NULL)
					report->Add(WnReadReport::kNameless);
				nameless = true;
			}
		} else if (nameless) {
			if (strcmp(tag, "/Entry") == 0)
				nameless = false;
		} else if (report != NULL && tag[0] != '/') {
			report->AddInTag(WnReadReport::kElement, tag, strlen(tag));
		} else if (report != NULL) {
			report->AddEndTagAttributes(tag, keys.Count());
		}
		free(tag);
		FreeVector(keys);
		FreeVector(values);
		tag = stream.ReadNextTag(&keys, &values);
	}
	if (tag == NULL && report != NULL)
		report->Add(WnReadReport::kCutShort);
	else if (report != NULL)
		report->AddEndTagAttributes(tag, keys.Count());
	free(tag);
	FreeVector(keys);
	FreeVector(values);
	SortAndMerge(report);
	return B_OK;
}

// An Entry element whose start tag, with attributes, has been read: name and url point into
// the tag's attributes (name NULL when its first attribute is not the name).
void WnEntryCollection::ReadEntry(WnXmlStreamI& stream, const string_vec& keys, const char* name,
                                  const char* url, WnReadReport* report)
{
	WnEntry* entry = name != NULL ? new (std::nothrow) WnEntry : NULL;
	if (entry == NULL) {
		if (report != NULL) {
			if (name == NULL)
				report->Add(WnReadReport::kNameless);
			else
				report->AddShortage();
		}
		// A nameless element (or one that cannot be kept) is skipped whole, so that its pairs
		// cannot become anybody's.
		WnEntry discarded;
		discarded.ReadFrom(stream, NULL);
		return;
	}
	entry->SetName(name);
	if (url != NULL)
		entry->SetUrl(url);
	if (report != NULL) {
		if (entry->Name() == NULL || (url != NULL && entry->Url() == NULL))
			report->AddShortage();
		int32 ignored = keys.Count() - 1 - (url != NULL ? 1 : 0);
		if (ignored > 0)
			report->AddInEntry(WnReadReport::kAttribute, name, strlen(name), (uint32)ignored);
	}
	entry->ReadFrom(stream, report);
	if (entry->Name() == NULL || !Own() || !fEntries.AddItem(entry)) {
		delete entry;
		if (report != NULL)
			report->AddShortage();
	}
}

static bool name_less(void* a, void* b)
{
	return strcmp(static_cast<WnEntry*>(a)->Name(), static_cast<WnEntry*>(b)->Name()) < 0;
}

// Brings the entries read in file order to name order; of equal names the last one read
// stays, just as adding them one by one would leave it, and the others are recorded as lost.
void WnEntryCollection::SortAndMerge(WnReadReport* report)
{
	void** items = fEntries.Items();
	int32 count = fEntries.CountItems();
	if (count == 0)
		return;
	std::stable_sort(items, items + count, name_less);
	int32 kept = 0;
	for (int32 i = 0; i < count; i++) {
		if (i + 1 < count && strcmp(ItemAt(i)->Name(), ItemAt(i + 1)->Name()) == 0) {
			if (report != NULL)
				report->AddInEntry(WnReadReport::kReplaced, ItemAt(i)->Name(),
				                   strlen(ItemAt(i)->Name()));
			delete ItemAt(i);
			continue;
		}
		items[kept++] = items[i];
	}
	// Only the last ones go: nothing moves.
	while (fEntries.CountItems() > kept)
		fEntries.RemoveItem(fEntries.CountItems() - 1);
}

bool WnEntryCollection::GetNameAndUrl(string_vec& keys, string_vec& values, char** name, char** url)
{
	if (keys.IsEmpty() || values.IsEmpty())
		return false;
	if (strcmp(keys[0], "name") == 0)
		*name = values[0];
	*url = NULL;
	if (keys.Count() >= 2 && values.Count() >= 2 && strcmp(keys[1], "url") == 0)
		*url = values[1];
	return true;
}
