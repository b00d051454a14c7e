#include "WnEntryMerge.h"

#include <Growth.h>

#include <algorithm>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Room after a marked name for " " and a number.
static const size_t kNumberRoom = 16;

namespace {

bool same_text(const char* a, const char* b)
{
	if (a == NULL || b == NULL)
		return a == b;
	return strcmp(a, b) == 0;
}

// Two entries of one name, or none, the same: the same URL or none, the same pairs in order.
bool same_content(const WnEntry* a, const WnEntry* b)
{
	if (a == NULL || b == NULL)
		return a == b;
	if (a == b)
		return true;
	if (!same_text(a->Url(), b->Url()))
		return false;
	for (unsigned long i = 0;; i++) {
		const char* aKey;
		const char* aValue;
		const char* bKey;
		const char* bValue;
		bool aHas = a->KeyValueAt(i, &aKey, &aValue) == B_OK;
		bool bHas = b->KeyValueAt(i, &bKey, &bValue) == B_OK;
		if (!aHas || !bHas)
			return aHas == bHas;
		if (strcmp(aKey, bKey) != 0 || strcmp(aValue, bValue) != 0)
			return false;
	}
}

WnEntry* entry_at(const BList* list, int32 index)
{
	return static_cast<WnEntry*>(list->ItemAt(index));
}

bool name_less(void* a, void* b)
{
	return strcmp(static_cast<WnEntry*>(a)->Name(), static_cast<WnEntry*>(b)->Name()) < 0;
}

// Whether the first count entries of list, in name order, hold name.
bool holds(const BList* list, int32 count, const char* name)
{
	int32 low = 0;
	int32 high = count;
	while (low < high) {
		int32 middle = low + (high - low) / 2;
		int compare = strcmp(entry_at(list, middle)->Name(), name);
		if (compare == 0)
			return true;
		if (compare < 0)
			low = middle + 1;
		else
			high = middle;
	}
	return false;
}

// Whether the first count entries of list, in name order, hold the content of entry under a
// marked name of it: its name, then " (". Two machines that each took in the same conflict then
// keep that version once.
bool holds_marked(const BList* list, int32 count, const WnEntry* entry)
{
	size_t length = strlen(entry->Name());
	int32 low = 0;
	int32 high = count;
	// The first name not before the name with " (": the marked ones follow it in a row.
	while (low < high) {
		int32 middle = low + (high - low) / 2;
		const char* name = entry_at(list, middle)->Name();
		int compare = strncmp(name, entry->Name(), length);
		if (compare == 0)
			compare = strncmp(name + length, " (", 2);
		if (compare < 0)
			low = middle + 1;
		else
			high = middle;
	}
	for (int32 i = low; i < count; i++) {
		const WnEntry* held = entry_at(list, i);
		if (strncmp(held->Name(), entry->Name(), length) != 0 ||
		    strncmp(held->Name() + length, " (", 2) != 0)
			break;
		if (same_content(held, entry))
			return true;
	}
	return false;
}

void truncate(BList* list, int32 count)
{
	while (list->CountItems() > count)
		list->RemoveItem(list->CountItems() - 1);
}

// One version, read in name order.
struct Cursor
{
	Cursor(const BList* list, int32 count) : fList(list), fCount(count), fNext(0) {}

	WnEntry* Head() const { return fNext < fCount ? entry_at(fList, fNext) : NULL; }

	const BList* fList;
	int32 fCount;
	int32 fNext;
};

// Takes the entries of the first name among the cursors' heads, NULL for a cursor that lacks
// it; false when every version is read. Each head is compared once.
bool take_first(Cursor* cursors[3], WnEntry* taken[3])
{
	const char* name = NULL;
	for (int i = 0; i < 3; i++) {
		taken[i] = cursors[i]->Head();
		if (taken[i] == NULL)
			continue;
		int compare = name == NULL ? -1 : strcmp(taken[i]->Name(), name);
		if (compare < 0) {
			name = taken[i]->Name();
			for (int j = 0; j < i; j++)
				taken[j] = NULL;
		} else if (compare > 0)
			taken[i] = NULL;
	}
	for (int i = 0; i < 3; i++) {
		if (taken[i] != NULL)
			cursors[i]->fNext++;
	}
	return name != NULL;
}

} // namespace

WnEntryMerge::WnEntryMerge()
    : fOurs(NULL), fList(NULL), fOursCount(0), fTheirs(NULL), fTheirsCount(0), fMarker(""),
      fMarkedMayMeet(false), fTakeFrom(NULL), fChanges(0), fKeptOurs(false), fName(NULL),
      fNameCapacity(0), fStrings(NULL), fStringsLength(0), fStringsCapacity(0), fOffsets(NULL),
      fOffsetCount(0), fOffsetCapacity(0)
{
}

WnEntryMerge::~WnEntryMerge()
{
	FreeVector(fConflicts);
	free(fName);
	free(fStrings);
	free(fOffsets);
}

const char* WnEntryMerge::ConflictAt(int32 index) const
{
	if (index < 0 || index >= fConflicts.Count())
		return NULL;
	return fConflicts[index];
}

status_t WnEntryMerge::Merge(WnEntryCollection& ours, const WnEntryCollection& base,
                             const WnEntryCollection& theirs, const char* marker)
{
	// A save may be reading ours' list: the merge builds in a list of ours' own.
	if (!ours.Own())
		return B_NO_MEMORY;
	fOurs = &ours;
	Begin(&ours.fEntries, &theirs.fEntries, marker);
	Cursor mine(fList, fOursCount);
	Cursor was(&base.fEntries, base.fEntries.CountItems());
	Cursor other(fTheirs, fTheirsCount);
	Cursor* cursors[3] = {&mine, &was, &other};
	WnEntry* taken[3];
	bool merged = true;
	while (merged && take_first(cursors, taken))
		merged = MergeThree(taken[0], taken[1], taken[2]);
	return Finish(merged);
}

status_t WnEntryMerge::MergeCopy(WnEntryCollection& ours, const WnEntryCollection& copy,
                                 const char* marker)
{
	return MergeTwoWays(ours, copy, marker, NULL);
}

status_t WnEntryMerge::MergeTwoWays(WnEntryCollection& ours, const WnEntryCollection& copy,
                                    const char* marker, BList* takeFrom)
{
	// A save may be reading ours' list: the merge builds in a list of ours' own.
	if (!ours.Own())
		return B_NO_MEMORY;
	fOurs = &ours;
	Begin(&ours.fEntries, &copy.fEntries, marker);
	fTakeFrom = takeFrom;
	BList none;
	Cursor mine(fList, fOursCount);
	Cursor nothing(&none, 0);
	Cursor other(fTheirs, fTheirsCount);
	Cursor* cursors[3] = {&mine, &nothing, &other};
	WnEntry* taken[3];
	bool merged = true;
	while (merged && take_first(cursors, taken))
		merged = MergeTwo(taken[0], taken[2]);
	status_t status = Finish(merged);
	if (status == B_OK && fTakeFrom != NULL)
		RemoveTaken();
	fTakeFrom = NULL;
	fTaken.MakeEmpty();
	return status;
}

status_t WnEntryMerge::MergeCopyTaking(WnEntryCollection& ours, WnEntryCollection& copy,
                                       const char* marker)
{
	return MergeTwoWays(ours, copy, marker, &copy.fEntries);
}

void WnEntryMerge::RemoveTaken()
{
	void** items = fTakeFrom->Items();
	int32 count = fTakeFrom->CountItems();
	int32 taken = fTaken.CountItems();
	int32 kept = 0;
	for (int32 i = 0, next = 0; i < count; i++) {
		if (next < taken && items[i] == fTaken.ItemAt(next))
			next++;
		else
			items[kept++] = items[i];
	}
	truncate(fTakeFrom, kept);
	fTaken.MakeEmpty();
}

void WnEntryMerge::Begin(BList* list, const BList* theirs, const char* marker)
{
	Reset();
	fList = list;
	fOursCount = list->CountItems();
	fTheirs = theirs;
	fTheirsCount = theirs->CountItems();
	fMarker = marker != NULL ? marker : "";
	// The marked names of two different names can be equal only when the marker ends in a digit
	// (X + "2" is Y + "2" + " 2" for X = Y + "2 "); otherwise the digits after the last blank tell
	// them apart.
	size_t length = strlen(fMarker);
	fMarkedMayMeet = length > 0 && fMarker[length - 1] >= '0' && fMarker[length - 1] <= '9';
}

bool WnEntryMerge::MergeThree(WnEntry* mine, const WnEntry* was, const WnEntry* other)
{
	if (same_content(mine, other))
		return Keep(mine);
	if (same_content(was, mine)) {
		// Added, changed or removed on their side only.
		fChanges++;
		return Drop(mine) && Take(other);
	}
	// Changed on our side only, or removed on theirs and changed on ours.
	if (same_content(was, other) || other == NULL) {
		fKeptOurs = true;
		return Keep(mine);
	}
	fChanges++;
	// Removed on our side and changed on theirs.
	if (mine == NULL)
		return Take(other);
	// Changed, or added, on both sides differently.
	fKeptOurs = true;
	return Drop(mine) && Take(other) && KeepMarked(mine);
}

bool WnEntryMerge::MergeTwo(WnEntry* mine, const WnEntry* other)
{
	if (other == NULL || same_content(mine, other))
		return Keep(mine);
	if (mine != NULL && holds_marked(fList, fOursCount, other))
		return Keep(mine);
	fChanges++;
	if (mine == NULL)
		return Take(other);
	return Keep(mine) && KeepMarked(other);
}

bool WnEntryMerge::Keep(WnEntry* entry)
{
	return entry == NULL || fList->AddItem(entry);
}

bool WnEntryMerge::Take(const WnEntry* entry)
{
	if (entry == NULL)
		return true;
	if (fTakeFrom != NULL) {
		// Moved, not copied: it leaves the other version only once the merge is in place.
		WnEntry* moved = const_cast<WnEntry*>(entry);
		return fTaken.AddItem(moved) && fList->AddItem(moved);
	}
	WnEntry* copy = Copy(entry, entry->Name());
	if (copy == NULL)
		return false;
	if (!fMade.AddItem(copy)) {
		delete copy;
		return false;
	}
	return fList->AddItem(copy);
}

bool WnEntryMerge::Drop(WnEntry* entry)
{
	return entry == NULL || fDropped.AddItem(entry);
}

bool WnEntryMerge::KeepMarked(const WnEntry* entry)
{
	if (!ChooseMarkedName(entry->Name()))
		return false;
	WnEntry* copy = Copy(entry, fName);
	if (copy == NULL)
		return false;
	if (!fMarked.AddItem(copy)) {
		delete copy;
		return false;
	}
	return ListConflict(entry->Name()) && ListConflict(copy->Name());
}

bool WnEntryMerge::ListConflict(const char* name)
{
	char* copy = strdup(name);
	if (copy == NULL)
		return false;
	if (fConflicts.Append(copy) != B_OK) {
		free(copy);
		return false;
	}
	return true;
}

// The name followed by the marker, and by " 2", " 3"... while that is taken, in fName.
bool WnEntryMerge::ChooseMarkedName(const char* name)
{
	size_t nameLength = strlen(name);
	size_t markerLength = strlen(fMarker);
	size_t needed = nameLength + markerLength + kNumberRoom;
	if (grow_buffer(&fName, &fNameCapacity, needed, 0) != B_OK)
		return false;
	memcpy(fName, name, nameLength);
	memcpy(fName + nameLength, fMarker, markerLength + 1);
	for (int number = 2; Taken(fName); number++)
		snprintf(fName + nameLength + markerLength, kNumberRoom, " %d", number);
	return true;
}

bool WnEntryMerge::Taken(const char* name) const
{
	if (holds(fList, fOursCount, name) || holds(fTheirs, fTheirsCount, name))
		return true;
	if (!fMarkedMayMeet)
		return false;
	for (int32 i = 0; i < fMarked.CountItems(); i++) {
		if (strcmp(entry_at(&fMarked, i)->Name(), name) == 0)
			return true;
	}
	return false;
}

// The entries under marked names go into the merged list, in order, each moved once.
bool WnEntryMerge::PlaceMarked()
{
	int32 marked = fMarked.CountItems();
	if (marked == 0)
		return true;
	void** markedItems = fMarked.Items();
	std::sort(markedItems, markedItems + marked, name_less);
	int32 end = fList->CountItems();
	for (int32 i = 0; i < marked; i++) {
		if (!fList->AddItem(NULL))
			return false;
	}
	void** items = fList->Items();
	int32 from = end - 1;
	int32 to = end + marked - 1;
	for (int32 next = marked - 1; next >= 0;) {
		if (from >= fOursCount && name_less(markedItems[next], items[from]))
			items[to--] = items[from--];
		else
			items[to--] = markedItems[next--];
	}
	return true;
}

status_t WnEntryMerge::Finish(bool merged)
{
	if (merged)
		merged = PlaceMarked();
	if (!merged) {
		for (int32 i = 0; i < fMade.CountItems(); i++)
			delete entry_at(&fMade, i);
		for (int32 i = 0; i < fMarked.CountItems(); i++)
			delete entry_at(&fMarked, i);
		truncate(fList, fOursCount);
		Reset();
		return B_NO_MEMORY;
	}
	for (int32 i = 0; i < fDropped.CountItems(); i++)
		fOurs->Retire(entry_at(&fDropped, i));
	int32 count = fList->CountItems() - fOursCount;
	if (count > 0 && fOursCount > 0) {
		void** items = fList->Items();
		memmove(items, items + fOursCount, (size_t)count * sizeof(void*));
	}
	truncate(fList, count);
	fMade.MakeEmpty();
	fDropped.MakeEmpty();
	fMarked.MakeEmpty();
	return B_OK;
}

void WnEntryMerge::Reset()
{
	fMade.MakeEmpty();
	fDropped.MakeEmpty();
	fMarked.MakeEmpty();
	fChanges = 0;
	fKeptOurs = false;
	FreeVector(fConflicts);
}

// A new entry with the URL and pairs of entry under name, its strings in its own allocation.
WnEntry* WnEntryMerge::Copy(const WnEntry* entry, const char* name)
{
	fStringsLength = 0;
	fOffsetCount = 0;
	bool hasUrl = entry->Url() != NULL;
	if (!Put(name) || (hasUrl && !Put(entry->Url())))
		return NULL;
	int32 pairs = 0;
	const char* key;
	const char* value;
	for (unsigned long i = 0; entry->KeyValueAt(i, &key, &value) == B_OK; i++, pairs++) {
		if (!Put(key) || !Put(value))
			return NULL;
	}
	return WnEntry::NewWithStrings(fStrings, fStringsLength, fOffsets, hasUrl, pairs);
}

bool WnEntryMerge::Put(const char* text)
{
	if (grow_buffer(&fOffsets, &fOffsetCapacity, (size_t)fOffsetCount + 1, 16) != B_OK)
		return false;
	size_t size = strlen(text) + 1;
	size_t needed = fStringsLength + size;
	// Offsets are 32 bits.
	if (needed > UINT32_MAX)
		return false;
	if (grow_buffer(&fStrings, &fStringsCapacity, needed, 256) != B_OK)
		return false;
	memcpy(fStrings + fStringsLength, text, size);
	fOffsets[fOffsetCount++] = (uint32)fStringsLength;
	fStringsLength = needed;
	return true;
}
