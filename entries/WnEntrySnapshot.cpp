/*
 * Writes a shared list of entries for its collection and frees what it took over from it.
 */
#include "WnEntrySnapshot.h"

#include "WnEntryCollection.h"

WnEntrySnapshot::WnEntrySnapshot(void** items, int32 count)
    : fHolders(2), fItems(items), fCount(count), fOwnsEntries(false)
{
}

WnEntrySnapshot::~WnEntrySnapshot()
{
	for (int32 i = 0; i < fRetired.CountItems(); i++)
		delete static_cast<WnEntry*>(fRetired.ItemAt(i));
	for (int32 i = 0; fOwnsEntries && i < fCount; i++)
		delete static_cast<WnEntry*>(fItems[i]);
}

int WnEntrySnapshot::WriteTo(WnXmlStreamI& stream) const
{
	return WnEntryCollection::WriteEntries(stream, fItems, fCount);
}

void WnEntrySnapshot::Release()
{
	// fetch_sub gives the count before the subtraction, so the last holder sees 1; acq_rel shows
	// it the other side's writes before the delete.
	if (fHolders.fetch_sub(1, std::memory_order_acq_rel) == 1)
		delete this;
}
