#ifndef _LIST_ITEM_H
#define _LIST_ITEM_H

#include <SupportDefs.h>

class BListView;

// A row of a BListView. It belongs to the list from AddItem on.
class BListItem
{
public:
	BListItem(uint32 outlineLevel = 0, bool expanded = true);
	virtual ~BListItem();

	bool IsSelected() const;

private:
	friend class BListView;
	friend class BStringItem;

	BListView* fList;
	void* fRow; // kit-internal: the row's display handle while its list has a widget
};

// A row that shows one text; the row copies it.
class BStringItem : public BListItem
{
public:
	BStringItem(const char* text, uint32 outlineLevel = 0, bool expanded = true);
	virtual ~BStringItem();

	virtual void SetText(const char* text);
	const char* Text() const;

private:
	char* fText;
};

#endif
