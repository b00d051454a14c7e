// The main window's find field: the list shows only the entries whose name, URL or a key holds
// the typed text, in any case; Down and Up go through them, Escape shows all again.

#include "WnEntryWindow.h"

#include <Catalog.h>
#include <InterfaceDefs.h>
#include <ListView.h>
#include <Message.h>
#include <TextControl.h>
#include <View.h>

#include "WnEntry.h"
#include "WnEntryCollection.h"
#include "WnEntryFilter.h"
#include "WnEntryItem.h"

#include <new>
#include <stdlib.h>
#include <string.h>

#undef B_TRANSLATION_CONTEXT
// Editing the find field posts FIND_CHANGED; FindTextChanged turns the text into a new filter,
// puts it in fFilter and has the rows rebuilt before it settles the selection. When the new filter
// narrows the old one, only the rows on display are tested again; otherwise SynchronizeEntryItems
// walks the whole collection. A NULL fFilter means that nothing is left out, so FindClear and
// RevealEntryNamed drop the filter before they rebuild.
#define B_TRANSLATION_CONTEXT "EntryWindow"

float WnEntryWindow::AddFindField(float top)
{
	const float height = 20;
	// As wide as the list with its scroll bar.
	BTextControl* field = new (std::nothrow)
	    BTextControl(BRect(4, top, 187, top + height), "text:find", NULL, NULL, NULL,
	                 B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	if (field == NULL)
		return top + height;
	// The field has no label, so no width is set aside for one, and the accessible name stands in
	// for it.
	field->SetDivider(0);
	field->SetAccessibleName(B_TRANSLATE("Find"));
	field->SetModificationMessage(new (std::nothrow) BMessage(FIND_CHANGED));
	fBackground->AddChild(field);
	fFindControl = field;

	AddShortcut(B_DOWN_ARROW, 0, new (std::nothrow) BMessage(FIND_NEXT));
	AddShortcut(B_UP_ARROW, 0, new (std::nothrow) BMessage(FIND_PREVIOUS));
	AddShortcut(B_ESCAPE, 0, new (std::nothrow) BMessage(FIND_CLEAR));
	return top + height;
}

void WnEntryWindow::FindEntry()
{
	if (fFindControl != NULL)
		fFindControl->MakeFocus(true);
	else if (fEntryList != NULL)
		fEntryList->MakeFocus(true);
}

bool WnEntryWindow::IsShown(WnEntry* entry)
{
	return fFilter == NULL || fFilter->Matches(entry);
}

void WnEntryWindow::FindTextChanged()
{
	if (fFindControl == NULL || fEntryList == NULL)
		return;
	WnEntryFilter* filter = new (std::nothrow) WnEntryFilter();
	// On failure the old filter and its rows both stay, still in step with each other.
	if (filter == NULL || filter->SetText(fFindControl->Text()) != B_OK) {
		delete filter;
		return;
	}
	// Has to be asked while the old filter still exists.
	bool narrows = fFilter != NULL && filter->Narrows(*fFilter);
	delete fFilter;
	fFilter = NULL;
	if (filter->IsEmpty()) {
		// Every entry again, with the selection where it was.
		delete filter;
		FindClear();
		return;
	}
	fFilter = filter;
	if (narrows)
		NarrowEntryItems();
	else
		SynchronizeEntryItems();

	// The first match selected, so that Ctrl+1 copies from it at once.
	if (fEntryList->CountItems() == 0) {
		fEntryList->DeselectAll();
		EntrySelected();
	} else if (fEntryList->CurrentSelection(0) == 0) {
		// Row 0 may now show another entry, since rows are reused by position, so the selection is
		// handled anew although its index is the same.
		EntrySelected();
	} else {
		fEntryList->Select(0, false);
	}
}

void WnEntryWindow::FindClear()
{
	if (fFindControl != NULL && fFindControl->Text()[0] != '\0')
		fFindControl->SetText(NULL);
	// With no filter and as many rows as entries, nothing is hidden and the rebuild is spared.
	if (fFilter == NULL && fEntryList != NULL && fEntries != NULL &&
	    fEntryList->CountItems() == fEntries->CountEntries())
		return;
	delete fFilter;
	fFilter = NULL;
	WnEntryItem* selected = CurrentEntryItem();
	// Copied, because the rebuild may delete the row that owns the text.
	char* name = selected != NULL && selected->Text() != NULL ? strdup(selected->Text()) : NULL;
	SynchronizeEntryItems();
	if (name != NULL)
		SelectEntryNamed(name);
	else
		EntrySelected();
	free(name);
}

void WnEntryWindow::RevealEntryNamed(const char* name)
{
	if (fFilter == NULL || EntryItemNamed(name) != NULL)
		return;
	delete fFilter;
	fFilter = NULL;
	if (fFindControl != NULL)
		fFindControl->SetText(NULL);
	SynchronizeEntryItems();
}

void WnEntryWindow::FindStep(int32 step)
{
	if (fEntryList == NULL || fEntryList->CountItems() == 0)
		return;
	int32 selected = fEntryList->CurrentSelection(0);
	// With nothing selected either direction starts at row 0; at the ends the selection stays put,
	// as row 0 with step -1 gives -1.
	int32 next = selected < 0 ? 0 : selected + step;
	if (next < 0 || next >= fEntryList->CountItems() || next == selected)
		return;
	fEntryList->Select(next, false);
}

void WnEntryWindow::NarrowEntryItems()
{
	int32 rows = fEntryList->CountItems();
	// Room for at least one, as malloc(0) may return NULL and pass for a lack of memory. The array
	// only borrows the entries.
	WnEntry** kept = (WnEntry**)malloc(sizeof(WnEntry*) * (rows > 0 ? rows : 1));
	if (kept == NULL) {
		SynchronizeEntryItems();
		return;
	}
	int32 count = 0;
	for (int32 index = 0; index < rows; index++) {
		WnEntryItem* item = static_cast<WnEntryItem*>(fEntryList->ItemAt(index));
		WnEntry* entry = NULL;
		unsigned long at;
		if (item->Text() != NULL && fEntries->EntryNamed(item->Text(), &entry, &at) == B_OK &&
		    fFilter->Matches(entry))
			kept[count++] = entry;
	}
	ShowEntryItems(kept, count);
	free(kept);
}

// The entries must come in name order, because EntryItemPlace searches the rows by halves. With 5
// rows and 2 entries, rows 0 and 1 are rewritten and the 3 from row 2 on are removed.
void WnEntryWindow::ShowEntryItems(WnEntry** entries, int32 count)
{
	int32 index = 0;
	for (; index < count; index++) {
		WnEntryItem* item = dynamic_cast<WnEntryItem*>(fEntryList->ItemAt(index));
		if (item == NULL)
			break;
		item->Synchronize(entries[index]);
	}
	// The rows still missing, added in one step.
	BList added;
	for (int32 rest = index; rest < count; rest++) {
		WnEntryItem* item = new (std::nothrow) WnEntryItem(entries[rest]);
		if (item == NULL || !added.AddItem(item)) {
			delete item;
			// Stopping here leaves the list short at its end, not with a gap inside it.
			break;
		}
	}
	if (!fEntryList->AddList(&added)) {
		for (int32 i = 0; i < added.CountItems(); i++)
			delete static_cast<WnEntryItem*>(added.ItemAt(i));
	}
	// The rows beyond the entries, taken out in one step.
	int32 shown = fEntryList->CountItems();
	int32 surplus = shown - count;
	if (surplus > 0) {
		BList removed;
		for (int32 i = count; i < shown; i++)
			removed.AddItem(fEntryList->ItemAt(i));
		// RemoveItems does not delete the rows, so it is used only when each pointer was saved
		// first.
		if (removed.CountItems() == surplus && fEntryList->RemoveItems(count, surplus)) {
			for (int32 i = 0; i < surplus; i++)
				delete static_cast<WnEntryItem*>(removed.ItemAt(i));
		} else {
			while (BListItem* item = fEntryList->RemoveItem(count))
				delete item;
		}
	}
	fEntryList->Invalidate();
	SetEntryString();
}
