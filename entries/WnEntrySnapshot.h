#ifndef WN_ENTRY_SNAPSHOT_H
#define WN_ENTRY_SNAPSHOT_H

#include <List.h>

#include "WnEntry.h"

#include <atomic>

// The entries of a collection as they were when it was shared, for a save that writes them on
// another thread while the collection goes on changing. Sharing copies nothing: an entry is
// never changed once it is in a collection, the collection copies its list of pointers only
// when it changes while shared, and an entry it lets go meanwhile is kept here until both sides
// have let go. Made by WnEntryCollection::Share().
class WnEntrySnapshot
{
public:
	int32 CountEntries() const { return fCount; }
	const WnEntry* EntryAt(int32 index) const
	{
		return index >= 0 && index < fCount ? static_cast<const WnEntry*>(fItems[index]) : NULL;
	}

	// The Entries element, as WnEntryCollection::WriteTo writes it.
	int WriteTo(WnXmlStreamI& stream) const;

	// Lets go of it, from any thread; the last side to let go deletes it.
	void Release();

private:
	friend class WnEntryCollection;

	WnEntrySnapshot(void** items, int32 count);
	~WnEntrySnapshot();
	WnEntrySnapshot(const WnEntrySnapshot&);
	WnEntrySnapshot& operator=(const WnEntrySnapshot&);

	// Whether the other side still holds it.
	bool Shared() const { return fHolders.load(std::memory_order_acquire) > 1; }

	// The collection's side and the writer's.
	std::atomic<int32> fHolders;
	// The entries as they were: the collection's list until it changes, then the storage the
	// collection handed over (fOwned).
	void** fItems;
	int32 fCount;
	BList fOwned;
	// Entries the collection let go since, deleted with this; with fOwnsEntries, those of
	// fItems too (the collection was emptied before it changed).
	BList fRetired;
	bool fOwnsEntries;
};

#endif
