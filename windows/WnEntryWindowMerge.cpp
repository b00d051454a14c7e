// The main window takes in another version of its entries: the state file as another machine or
// program left it, or a sync tool's conflict copy.

#include "WnEntryWindow.h"

#include <ListView.h>

#include "WnEntryCollection.h"
#include "WnEntryItem.h"
#include "WnEntryMerge.h"

#include <new>
#include <stdlib.h>
#include <string.h>

status_t WnEntryWindow::MergeEntries(WnEntryMerge& merge, const WnEntryCollection* base,
                                     const WnEntryCollection& theirs, const char* marker)
{
	if (fEntries == NULL) {
		fEntries = new (std::nothrow) WnEntryCollection();
		if (fEntries == NULL)
			return B_NO_MEMORY;
	}
	// The selection follows its entry by name: rows are reused by position.
	WnEntryItem* selected = CurrentEntryItem();
	char* name = selected != NULL && selected->Text() != NULL ? strdup(selected->Text()) : NULL;
	status_t status = base != NULL ? merge.Merge(*fEntries, *base, theirs, marker)
	                               : merge.MergeCopy(*fEntries, theirs, marker);
	if (status == B_OK && merge.CountChanges() > 0) {
		SynchronizeEntryItems();
		if (name != NULL && EntryItemNamed(name) != NULL)
			SelectEntryNamed(name);
		else if (fEntryList != NULL)
			fEntryList->DeselectAll();
		EntrySelected();
	}
	free(name);
	return status;
}
