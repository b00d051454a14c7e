#ifndef _LIST_VIEW_H
#define _LIST_VIEW_H

#include <Invoker.h>
#include <View.h>

class BList;

#include <vector>

class BList;
class BListItem;

// A list of rows. It sends its selection message on every change of the selection, also one
// made with Select, and its invocation message when a row is double-clicked or Enter is
// pressed on it. Both messages are owned by the list and go to its target: its window unless
// the program set another.
class BListView : public BView, public BInvoker
{
public:
	BListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
	          uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	          uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
	virtual ~BListView(); // deletes no rows: they are their owner's

	virtual bool AddItem(BListItem* item);
	// Inserts the row at index (0 to CountItems()); only that row is new to the display.
	virtual bool AddItem(BListItem* item, int32 index);
	// Appends, or inserts at index, every row of the list (BListItem pointers), in order; the
	// display gets them in a few large requests. False, with nothing added, when a row already
	// belongs to a list or room runs out.
	virtual bool AddList(BList* items);
	virtual bool AddList(BList* items, int32 index);
	// Takes the row out and hands it back; the rows after it move up. NULL when none.
	virtual BListItem* RemoveItem(int32 index);
	virtual bool RemoveItem(BListItem* item);
	// Takes every row out, in one request to the display; the rows are not deleted.
	virtual void MakeEmpty();
	// Takes count rows out from index on, in one step; they stay their owner's. False, with
	// none taken, when the rows are not all in the list.
	virtual bool RemoveItems(int32 index, int32 count);

	BListItem* ItemAt(int32 index) const;
	int32 IndexOf(BListItem* item) const;
	int32 CountItems() const;

	// Index of the index-th selected row, or a negative value.
	int32 CurrentSelection(int32 index = 0) const;
	void Select(int32 index, bool extend = false);
	// Sends the selection message when something was selected.
	void DeselectAll();

	virtual void SetSelectionMessage(BMessage* message);
	virtual void SetInvocationMessage(BMessage* message);
	BMessage* SelectionMessage() const;
	BMessage* InvocationMessage() const;
	list_view_type ListType() const;

private:
	friend class BWindow;

	virtual void AttachedToWindow();
	virtual void DescribeWidget(display::ViewParams& params) const;
	// The widget was made with every row: each row gets its display handle.
	virtual void WidgetCreated();
	virtual void WidgetDestroying();

	void SelectionChanged();
	void Invoked();
	void RowsFromWidget();

	BMessage* fSelectionMessage;
	list_view_type fType;
	// Kept beside the widget's, for what only this side knows: the rows' objects.
	std::vector<BListItem*> fItems;
};

#endif
