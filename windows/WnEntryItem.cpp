/*
 * Keeps a list row's text equal to its entry's name and removes the entry by that text.
 */
#include "WnEntryItem.h"

#include "WnEntry.h"
#include "WnEntryCollection.h"

#include <string.h>

WnEntryItem::WnEntryItem(const WnEntry* entry) : BStringItem("item", 0, true)
{
	Synchronize(entry);
}

WnEntryItem::~WnEntryItem() {}

void WnEntryItem::Synchronize(const WnEntry* entry)
{
	const char* wanted = "<error>";
	if (entry != NULL && entry->Name() != NULL)
		wanted = entry->Name();
	const char* current = Text();
	if (current != NULL && strcmp(current, wanted) == 0)
		return;
	SetText(wanted);
}

status_t WnEntryItem::RemoveFrom(WnEntryCollection* collection)
{
	if (collection == NULL)
		return B_ERROR;
	// After a rename the row must be synchronized first, or the old name is looked up.
	return collection->RemoveEntry(Text());
}
