#include <ListView.h>

#include <ListItem.h>
#include <Message.h>
#include <Window.h>

#include "ViewPrivate.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::string RowText(BListItem* item)
{
	BStringItem* stringItem = dynamic_cast<BStringItem*>(item);
	if (stringItem == NULL || stringItem->Text() == NULL)
		return std::string();
	return stringItem->Text();
}

} // namespace

BListView::BListView(BRect frame, const char* name, list_view_type type, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags), BInvoker(), fSelectionMessage(NULL), fType(type),
      fItems(NULL), fCount(0), fCapacity(0)
{
	Private()->fKind = display::VIEW_LIST;
	Private()->fDescribe = [this](display::ViewParams& params) {
		for (int32 i = 0; i < fCount; i++)
			params.rows.push_back(RowText(fItems[i]));
	};
	Private()->fAttached = [this] { RowsToWidget(); };
	Private()->fDetaching = [this] { RowsFromWidget(); };
}

BListView::~BListView()
{
	RowsFromWidget();
	Private()->fAttached = nullptr;
	Private()->fDetaching = nullptr;
	// The rows are their owner's; they only stop belonging to this list.
	for (int32 i = 0; i < fCount; i++)
		fItems[i]->fList = NULL;
	free(fItems);
	delete fSelectionMessage;
}

// The widget was made with every row: hand each row its display handle.
void BListView::RowsToWidget()
{
	std::vector<display::Row*>& rows = Private()->fCreatedRows;
	for (int32 i = 0; i < fCount && i < (int32)rows.size(); i++)
		fItems[i]->fRow = rows[i];
	rows.clear();
}

void BListView::RowsFromWidget()
{
	for (int32 i = 0; i < fCount; i++)
		fItems[i]->fRow = NULL;
}

bool BListView::AddItem(BListItem* item)
{
	return AddItem(item, fCount);
}

bool BListView::AddItem(BListItem* item, int32 atIndex)
{
	if (item == NULL || item->fList != NULL || atIndex < 0 || atIndex > fCount)
		return false;
	if (fCount == fCapacity) {
		int32 capacity = fCapacity == 0 ? 16 : fCapacity * 2;
		BListItem** items = (BListItem**)realloc(fItems, capacity * sizeof(BListItem*));
		if (items == NULL)
			return false;
		fItems = items;
		fCapacity = capacity;
	}
	memmove(fItems + atIndex + 1, fItems + atIndex, (fCount - atIndex) * sizeof(BListItem*));
	fItems[atIndex] = item;
	fCount++;
	item->fList = this;
	item->fRow = NULL;
	if (Private()->fPeer != NULL)
		item->fRow = display::ListInsert(Private()->fPeer, atIndex, RowText(item));
	return true;
}

BListItem* BListView::RemoveItem(int32 index)
{
	if (index < 0 || index >= fCount)
		return NULL;
	BListItem* item = fItems[index];
	memmove(fItems + index, fItems + index + 1, (fCount - index - 1) * sizeof(BListItem*));
	fCount--;
	if (Private()->fPeer != NULL && item->fRow != NULL)
		display::ListRemove(Private()->fPeer, index, static_cast<display::Row*>(item->fRow));
	item->fList = NULL;
	item->fRow = NULL;
	return item;
}

bool BListView::RemoveItem(BListItem* item)
{
	int32 index = IndexOf(item);
	return index >= 0 && RemoveItem(index) != NULL;
}

BListItem* BListView::ItemAt(int32 index) const
{
	if (index < 0 || index >= fCount)
		return NULL;
	return fItems[index];
}

int32 BListView::IndexOf(BListItem* item) const
{
	for (int32 i = 0; i < fCount; i++) {
		if (fItems[i] == item)
			return i;
	}
	return -1;
}

int32 BListView::CountItems() const
{
	return fCount;
}

bool BListView::IsEmpty() const
{
	return fCount == 0;
}

int32 BListView::CurrentSelection(int32 index) const
{
	if (Private()->fPeer == NULL)
		return -1;
	return display::ListSelection(Private()->fPeer, index);
}

void BListView::Select(int32 index, bool extend)
{
	if (Private()->fPeer != NULL)
		display::ListSelect(Private()->fPeer, index, extend);
}

void BListView::Deselect(int32 index)
{
	if (Private()->fPeer != NULL)
		display::ListDeselect(Private()->fPeer, index);
}

void BListView::DeselectAll()
{
	if (Private()->fPeer != NULL)
		display::ListDeselectAll(Private()->fPeer);
}

bool BListView::IsItemSelected(int32 index) const
{
	BListItem* item = ItemAt(index);
	return item != NULL && item->IsSelected();
}

void BListView::SetSelectionMessage(BMessage* message)
{
	if (message == fSelectionMessage)
		return;
	delete fSelectionMessage;
	fSelectionMessage = message;
}

void BListView::SetInvocationMessage(BMessage* message)
{
	SetMessage(message);
}

BMessage* BListView::SelectionMessage() const
{
	return fSelectionMessage;
}

BMessage* BListView::InvocationMessage() const
{
	return Message();
}

list_view_type BListView::ListType() const
{
	return fType;
}

void BListView::InvalidateItem(int32 index)
{
	(void)index; // rows show their text as soon as it is set
}

// The display saw the selection change (a click, Select, a removed row).
void BListView::SelectionChanged()
{
	if (fSelectionMessage == NULL)
		return;
	if (Target(NULL) == NULL && Window() != NULL)
		Window()->PostMessage(fSelectionMessage);
	else
		Invoke(fSelectionMessage);
}

// A row was double-clicked, or Enter pressed on it.
void BListView::Invoked()
{
	BMessage* message = InvocationMessage();
	if (message == NULL)
		return;
	if (Target(NULL) == NULL && Window() != NULL)
		Window()->PostMessage(message);
	else
		Invoke(message);
}
