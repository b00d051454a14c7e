#ifndef WN_ENTRY_ITEM_H
#define WN_ENTRY_ITEM_H

#include <ListItem.h>

class WnEntry;
class WnEntryCollection;

// A row of the entry list: it shows an entry's name and holds nothing else. The entry behind
// it is always found again by that name.
class WnEntryItem : public BStringItem
{
public:
	WnEntryItem(const WnEntry* entry);
	virtual ~WnEntryItem();

	// Shows the entry's name, or "<error>" for no entry or one without a name; a row that
	// already shows it is left alone.
	void Synchronize(const WnEntry* entry);
	// Removes the entry named like the row from the collection; the collection's status.
	status_t RemoveFrom(WnEntryCollection* collection);
};

#endif
