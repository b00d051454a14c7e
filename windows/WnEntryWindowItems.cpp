// The main window's list rows and count text, kept in step with the entry collection.

#include "WnEntryWindow.h"

#include <List.h>
#include <ListView.h>
#include <StringView.h>

#include <Catalog.h>

#include "WnEntry.h"
#include "WnEntryCollection.h"
#include "WnEntryFilter.h"
#include "WnEntryItem.h"

#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "EntryWindow"

namespace {

const char* ShownName(const WnEntry* entry)
{
	return entry != NULL && entry->Name() != NULL ? entry->Name() : "<error>";
}

// Hands the rows gathered for the end of the list to it at once; a row it cannot take is left
// out, to be appended by the next synchronisation.
void AppendRows(BListView* list, BList& rows)
{
	if (rows.CountItems() > 0 && !list->AddList(&rows)) {
		for (int32 i = 0; i < rows.CountItems(); i++)
			delete static_cast<BListItem*>(rows.ItemAt(i));
	}
	rows.MakeEmpty();
}

} // namespace

void WnEntryWindow::SynchronizeEntryItems()
{
	if (fEntryList == NULL || fEntries == NULL)
		return;

	// Rows and the entries shown are both in name order: walked side by side, a row whose entry is gone
	// is taken out and an entry without a row gets one in its place, so that a removal or an
	// insertion touches one row and not every row after it. Rows for the end of the list are
	// gathered and handed over together.
	int32 row = 0;
	BList appended(1024);
	for (unsigned long index = 0;; index++) {
		WnEntry* entry = fEntries->EntryAt(index);
		if (entry == NULL)
			break;
		// An entry the find field leaves out has no row: its row, if any, is passed and goes.
		if (!IsShown(entry))
			continue;
		const char* name = ShownName(entry);
		bool shown = false;
		while (BListItem* at = fEntryList->ItemAt(row)) {
			WnEntryItem* item = dynamic_cast<WnEntryItem*>(at);
			int order = item != NULL && item->Text() != NULL ? strcmp(item->Text(), name) : -1;
			if (order > 0)
				break;
			if (order == 0) {
				item->Synchronize(entry);
				row++;
				shown = true;
				break;
			}
			delete fEntryList->RemoveItem(row);
		}
		if (shown)
			continue;
		WnEntryItem* item = new (std::nothrow) WnEntryItem(entry);
		if (item == NULL)
			continue;
		if (row < fEntryList->CountItems()) {
			if (fEntryList->AddItem(item, row))
				row++;
			else
				delete item;
		} else if (!appended.AddItem(item)) {
			AppendRows(fEntryList, appended);
			if (!fEntryList->AddItem(item))
				delete item;
		}
	}
	RemoveRowsFrom(row);
	AppendRows(fEntryList, appended);

	fEntryList->Invalidate();
	SetEntryString();
}

void WnEntryWindow::SynchronizeEntryItem(const char* name)
{
	if (fEntryList == NULL || fEntries == NULL || name == NULL)
		return;
	// While the find field holds text, rows and entries are not one for one.
	if (fFilter != NULL && !fFilter->IsEmpty()) {
		SynchronizeEntryItems();
		return;
	}
	int32 rows = fEntryList->CountItems();
	WnEntry* entry = NULL;
	unsigned long index = 0;
	bool found = fEntries->EntryNamed(name, &entry, &index) == B_OK;
	int32 place = EntryItemPlace(name);
	WnEntryItem* item = dynamic_cast<WnEntryItem*>(fEntryList->ItemAt(place));
	bool shown = item != NULL && item->Text() != NULL && strcmp(item->Text(), name) == 0;
	// The entries are as many as the rows, give or take the one entry: otherwise the rows were
	// not in step, and all of them are looked at.
	int32 entries = rows + (found ? 1 : 0) - (shown ? 1 : 0);
	bool inStep = (entries == 0 || fEntries->EntryAt(entries - 1) != NULL) &&
	              fEntries->EntryAt(entries) == NULL && (!found || place == (int32)index);
	if (!inStep) {
		SynchronizeEntryItems();
		return;
	}
	if (found && shown) {
		item->Synchronize(entry);
	} else if (found) {
		WnEntryItem* added = new (std::nothrow) WnEntryItem(entry);
		if (added != NULL && !fEntryList->AddItem(added, place))
			delete added;
	} else if (shown) {
		// The selection stays at its place, on the row that moves up into it, as it did when
		// rows were reused by position. name may be the row's own text: it is not looked at
		// again.
		bool selected = item->IsSelected();
		delete fEntryList->RemoveItem(place);
		if (selected && place < fEntryList->CountItems())
			fEntryList->Select(place, false);
	}
	fEntryList->Invalidate();
	SetEntryString();
}

void WnEntryWindow::RemoveRowsFrom(int32 row)
{
	int32 count = fEntryList->CountItems() - row;
	if (count <= 0)
		return;
	// Taken out in one step when there is room to keep them for deleting, else from the end.
	BList gone(count);
	for (int32 i = row; i < row + count; i++) {
		if (!gone.AddItem(fEntryList->ItemAt(i)))
			break;
	}
	if (gone.CountItems() == count && fEntryList->RemoveItems(row, count)) {
		for (int32 i = 0; i < count; i++)
			delete static_cast<BListItem*>(gone.ItemAt(i));
		return;
	}
	while (BListItem* surplus = fEntryList->RemoveItem(row))
		delete surplus;
}

void WnEntryWindow::DeleteEntryItems()
{
	if (fEntryList == NULL)
		return;
	// Taken out all at once, then deleted: a row deleted inside the list would look for itself.
	int32 count = fEntryList->CountItems();
	BList rows(count > 0 ? count : 1);
	for (int32 index = 0; index < count; index++) {
		if (!rows.AddItem(fEntryList->ItemAt(index)))
			break;
	}
	if (rows.CountItems() == count) {
		fEntryList->MakeEmpty();
		for (int32 index = 0; index < count; index++)
			delete static_cast<BListItem*>(rows.ItemAt(index));
		return;
	}
	// Without room for that, from the end, so that no row has to move up.
	for (int32 index = count - 1; index >= 0; index--)
		delete fEntryList->RemoveItem(index);
}

void WnEntryWindow::SetEntryString()
{
	if (fEntryString == NULL)
		return;
	if (fEntryList == NULL) {
		fEntryString->SetText(B_TRANSLATE("0 items"));
		return;
	}
	long count = fEntryList->CountItems();
	char text[64];
	if (fFilter != NULL && !fFilter->IsEmpty() && fEntries != NULL)
		snprintf(text, sizeof(text), B_TRANSLATE("%ld of %ld items"), count,
		         (long)fEntries->CountEntries());
	else if (count == 1)
		snprintf(text, sizeof(text), "%s", B_TRANSLATE("1 item"));
	else
		snprintf(text, sizeof(text), B_TRANSLATE("%ld items"), count);
	fEntryString->SetText(text);
	UpdateEmptyHint();
}

WnEntryItem* WnEntryWindow::EntryItemNamed(const char* name) const
{
	if (fEntryList == NULL || name == NULL)
		return NULL;
	int32 index = EntryItemIndex(name);
	return index >= 0 ? dynamic_cast<WnEntryItem*>(fEntryList->ItemAt(index)) : NULL;
}

int32 WnEntryWindow::EntryItemIndex(const char* name) const
{
	if (fEntryList == NULL || name == NULL)
		return -1;
	int32 place = EntryItemPlace(name);
	WnEntryItem* item = dynamic_cast<WnEntryItem*>(fEntryList->ItemAt(place));
	if (item == NULL || item->Text() == NULL || strcmp(item->Text(), name) != 0)
		return -1;
	return place;
}

int32 WnEntryWindow::EntryItemPlace(const char* name) const
{
	// The rows are made in the entries' order, so they are in name order too.
	int32 low = 0;
	int32 high = fEntryList->CountItems();
	while (low < high) {
		int32 middle = low + (high - low) / 2;
		WnEntryItem* item = dynamic_cast<WnEntryItem*>(fEntryList->ItemAt(middle));
		const char* text = item != NULL && item->Text() != NULL ? item->Text() : "";
		if (strcmp(text, name) < 0)
			low = middle + 1;
		else
			high = middle;
	}
	return low;
}

WnEntryItem* WnEntryWindow::CurrentEntryItem() const
{
	if (fEntryList == NULL)
		return NULL;
	int32 selected = fEntryList->CurrentSelection(0);
	if (selected < 0)
		return NULL;
	return dynamic_cast<WnEntryItem*>(fEntryList->ItemAt(selected));
}

WnEntry* WnEntryWindow::CurrentEntry() const
{
	if (fEntries == NULL)
		return NULL;
	WnEntryItem* item = CurrentEntryItem();
	if (item == NULL)
		return NULL;
	WnEntry* entry = NULL;
	unsigned long index;
	if (fEntries->EntryNamed(item->Text(), &entry, &index) != B_OK)
		return NULL;
	return entry;
}
