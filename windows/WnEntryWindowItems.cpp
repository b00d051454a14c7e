// The main window's list rows and count text, kept in step with the entry collection.

#include "WnEntryWindow.h"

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

#include <Catalog.h>

#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "EntryWindow"

void WnEntryWindow::SynchronizeEntryItems()
{
	if (fEntryList == NULL || fEntries == NULL)
		return;

	// The entries the find field lets through, shown in one step.
	int32 total = fEntries->CountEntries();
	WnEntry** shown = (WnEntry**)malloc(sizeof(WnEntry*) * (total > 0 ? total : 1));
	if (shown != NULL) {
		int32 count = 0;
		for (int32 index = 0; index < total; index++) {
			WnEntry* entry = fEntries->EntryAt(index);
			if (IsShown(entry))
				shown[count++] = entry;
		}
		ShowEntryItems(shown, count);
		free(shown);
		return;
	}

	// Rows are reused by position; only their texts change.
	int32 index = 0;
	int32 row = 0;
	for (WnEntry* entry; (entry = fEntries->EntryAt(index)) != NULL; index++) {
		if (!IsShown(entry))
			continue;
		WnEntryItem* item = dynamic_cast<WnEntryItem*>(fEntryList->ItemAt(row++));
		if (item != NULL) {
			item->Synchronize(entry);
			continue;
		}
		item = new (std::nothrow) WnEntryItem(entry);
		if (item != NULL && !fEntryList->AddItem(item))
			delete item;
	}
	while (BListItem* surplus = fEntryList->RemoveItem(row))
		delete surplus;

	fEntryList->Invalidate();
	SetEntryString();
}

void WnEntryWindow::DeleteEntryItems()
{
	if (fEntryList == NULL)
		return;
	// From the end, so that no row has to move up.
	for (int32 index = fEntryList->CountItems() - 1; index >= 0; index--)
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
	for (int32 index = 0;; index++) {
		WnEntryItem* item = dynamic_cast<WnEntryItem*>(fEntryList->ItemAt(index));
		if (item == NULL)
			return NULL;
		if (item->Text() != NULL && strcmp(item->Text(), name) == 0)
			return item;
	}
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
