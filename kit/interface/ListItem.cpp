/*
 * Ties a row to its list and to its handle on the display, through which its text is updated and
 * its selection read.
 */
#include <ListItem.h>

#include <ListView.h>

#include "ViewPrivate.h"

#include <cstdlib>
#include <cstring>

BListItem::BListItem(uint32 outlineLevel, bool expanded) : fList(NULL), fRow(NULL)
{
	(void)outlineLevel; // rows are not nested
	(void)expanded;
}

BListItem::~BListItem()
{
	// A row deleted while still in its list leaves it first.
	if (fList != NULL)
		fList->RemoveItem(this);
}

bool BListItem::IsSelected() const
{
	// The selection is kept by the display alone, so a row without a handle counts as not
	// selected.
	if (fList == NULL || fRow == NULL)
		return false;
	return display::RowIsSelected(static_cast<display::Row*>(fRow));
}

BStringItem::BStringItem(const char* text, uint32 outlineLevel, bool expanded)
    : BListItem(outlineLevel, expanded), fText(text != NULL ? strdup(text) : NULL)
{
}

BStringItem::~BStringItem()
{
	free(fText);
}

void BStringItem::SetText(const char* text)
{
	free(fText);
	fText = text != NULL ? strdup(text) : NULL;
	// Without a handle the text just waits here until the list describes its rows.
	if (fList != NULL && fRow != NULL)
		display::RowSetText(static_cast<display::Row*>(fRow), fText != NULL ? fText : "");
}

const char* BStringItem::Text() const
{
	return fText;
}
