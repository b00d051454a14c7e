/*
 * Keeps a list's items in order and mirrors them as rows on the display while the view has a peer.
 * Each change is made to the items here and then sent to the peer, if there is one; a widget made
 * later gets its rows from DescribeWidget(), and WidgetCreated() matches the new handles to the
 * items by position. An item's list pointer marks it as taken, and its row handle is valid only
 * while the widget lives. The selection is held by the display, which reports back through
 * SelectionChanged() and Invoked().
 */
#include <ListView.h>

#include <List.h>
#include <ListItem.h>
#include <Message.h>
#include <Window.h>

#include "ViewPrivate.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

namespace {

std::string RowText(BListItem* item)
{
	// An item of another kind still gets a row, with empty text, so positions here and on the
	// display agree.
	BStringItem* stringItem = dynamic_cast<BStringItem*>(item);
	if (stringItem == NULL || stringItem->Text() == NULL)
		return std::string();
	return stringItem->Text();
}

// Rows go to the display in requests of this many: few requests, none of them holding the
// display long.
const size_t kRowsPerRequest = 16384;

} // namespace

BListView::BListView(BRect frame, const char* name, list_view_type type, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags), BInvoker(), fSelectionMessage(NULL), fType(type)
{
	Private()->fKind = display::VIEW_LIST;
}

BListView::~BListView()
{
	// The rows are their owner's; they only stop belonging to this list.
	for (BListItem* item : fItems) {
		// Without this, an item deleted later would try to remove itself from a list that is gone.
		item->fList = NULL;
		item->fRow = NULL;
	}
	delete fSelectionMessage;
}

void BListView::AttachedToWindow()
{
	if (Target(NULL) == NULL)
		SetTarget(Window());
}

void BListView::DescribeWidget(display::ViewParams& params) const
{
	for (BListItem* item : fItems)
		params.rows.push_back(RowText(item));
}

void BListView::WidgetCreated()
{
	// Handles come in the order DescribeWidget() listed the texts; an item beyond the shorter of
	// the two keeps a NULL handle.
	std::vector<display::Row*>& rows = Private()->fCreatedRows;
	for (size_t i = 0; i < fItems.size() && i < rows.size(); i++)
		fItems[i]->fRow = rows[i];
	rows.clear();
}

void BListView::WidgetDestroying()
{
	RowsFromWidget();
}

void BListView::RowsFromWidget()
{
	// The handles end with the widget, but the items stay in the list, ready to be described to
	// the next one.
	for (BListItem* item : fItems)
		item->fRow = NULL;
}

bool BListView::AddItem(BListItem* item)
{
	return AddItem(item, CountItems());
}

bool BListView::AddItem(BListItem* item, int32 index)
{
	// An item already in a list is refused, and an index equal to the count appends.
	if (item == NULL || item->fList != NULL || index < 0 || index > CountItems())
		return false;
	try {
		// Inserted before the item is marked, so a failed allocation leaves the item free to be
		// added again.
		fItems.insert(fItems.begin() + index, item);
	} catch (const std::bad_alloc&) {
		return false;
	}
	item->fList = this;
	item->fRow = NULL;
	if (Private()->fPeer != NULL)
		item->fRow = display::ListInsert(Private()->fPeer, index, RowText(item));
	return true;
}

bool BListView::AddList(BList* items)
{
	return AddList(items, CountItems());
}

bool BListView::AddList(BList* items, int32 index)
{
	if (items == NULL || index < 0 || index > CountItems())
		return false;
	int32 count = items->CountItems();
	// All items are checked before anything changes, so one bad item refuses the whole call and
	// leaves the list as it was.
	for (int32 i = 0; i < count; i++) {
		BListItem* item = static_cast<BListItem*>(items->ItemAt(i));
		if (item == NULL || item->fList != NULL)
			return false;
	}
	BListItem** first = reinterpret_cast<BListItem**>(items->Items());
	try {
		fItems.insert(fItems.begin() + index, first, first + count);
	} catch (const std::bad_alloc&) {
		return false;
	}
	for (int32 i = 0; i < count; i++) {
		first[i]->fList = this;
		first[i]->fRow = NULL;
	}
	if (Private()->fPeer == NULL)
		return true;
	std::vector<display::Row*> rows;
	for (size_t done = 0; done < (size_t)count;) {
		// For example, 40000 items go in batches of 16384, 16384 and 7232.
		size_t batch = std::min(kRowsPerRequest, (size_t)count - done);
		std::vector<std::string> texts;
		try {
			texts.reserve(batch);
			for (size_t i = 0; i < batch; i++)
				texts.push_back(RowText(first[done + i]));
		} catch (const std::bad_alloc&) {
			// The rows stay on this side; the display shows what it got.
			return true;
		}
		// Each batch lands after the one before: with index 5, the second starts at 16389. The
		// handles are read from the start of rows for each batch.
		display::ListInsertRows(Private()->fPeer, index + (int32)done, std::move(texts), &rows);
		for (size_t i = 0; i < batch; i++)
			first[done + i]->fRow = rows[i];
		done += batch;
	}
	return true;
}

BListItem* BListView::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return NULL;
	BListItem* item = fItems[index];
	fItems.erase(fItems.begin() + index);
	// The handle is needed for this request, so it is cleared only afterwards. The item itself
	// goes back to the caller, not deleted.
	if (Private()->fPeer != NULL && item->fRow != NULL)
		display::ListRemove(Private()->fPeer, index, static_cast<display::Row*>(item->fRow));
	item->fList = NULL;
	item->fRow = NULL;
	return item;
}

bool BListView::RemoveItems(int32 index, int32 count)
{
	// Subtracting avoids overflow in index + count, and also refuses an index past the end: 12 in
	// a list of 10 leaves -2, less than even a count of 0.
	if (index < 0 || count < 0 || count > CountItems() - index)
		return false;
	if (count == 0)
		return true;
	// One item without a handle is enough to rule out the single request.
	bool shown = Private()->fPeer != NULL;
	for (int32 i = 0; i < count && shown; i++)
		shown = fItems[index + i]->fRow != NULL;
	std::vector<display::Row*> rows;
	// Room is reserved before any item is touched, so that filling rows below cannot fail halfway.
	try {
		if (shown)
			rows.reserve(count);
	} catch (const std::bad_alloc&) {
		shown = false;
	}
	// Going from the last to the first keeps the remaining indexes right: index 2 with count 3
	// removes 4, 3, then 2.
	if (!shown && Private()->fPeer != NULL) {
		// Rows not all on the display, or no room to hand them over at once: one by one.
		while (count-- > 0)
			RemoveItem(index + count);
		return true;
	}
	for (int32 i = 0; i < count; i++) {
		BListItem* item = fItems[index + i];
		if (shown)
			rows.push_back(static_cast<display::Row*>(item->fRow));
		item->fList = NULL;
		item->fRow = NULL;
	}
	fItems.erase(fItems.begin() + index, fItems.begin() + index + count);
	if (shown)
		display::ListRemoveMany(Private()->fPeer, index, rows);
	return true;
}

bool BListView::RemoveItem(BListItem* item)
{
	int32 index = IndexOf(item);
	return index >= 0 && RemoveItem(index) != NULL;
}

void BListView::MakeEmpty()
{
	// The items are let go, not deleted; whoever added them still has to free them.
	for (BListItem* item : fItems) {
		item->fList = NULL;
		item->fRow = NULL;
	}
	fItems.clear();
	if (Private()->fPeer != NULL)
		display::ListClear(Private()->fPeer);
}

BListItem* BListView::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return NULL;
	return fItems[index];
}

int32 BListView::IndexOf(BListItem* item) const
{
	auto found = std::find(fItems.begin(), fItems.end(), item);
	return found != fItems.end() ? (int32)(found - fItems.begin()) : -1;
}

int32 BListView::CountItems() const
{
	return (int32)fItems.size();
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

void BListView::DeselectAll()
{
	if (Private()->fPeer != NULL)
		display::ListDeselectAll(Private()->fPeer);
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

// The display saw the selection change (a click, Select, a removed row).
void BListView::SelectionChanged()
{
	// The check matters: Invoke(NULL) would send the invocation message instead.
	if (fSelectionMessage != NULL)
		Invoke(fSelectionMessage);
}

// A row was double-clicked, or Enter pressed on it.
void BListView::Invoked()
{
	if (Message() != NULL)
		Invoke();
}
