/*
 * Declares the menu that has a widget of its own and fills it once that is created.
 */
#ifndef _MENU_BAR_H
#define _MENU_BAR_H

#include <Menu.h>

// A window's bar of menus.
class BMenuBar : public BMenu
{
public:
	BMenuBar(BRect frame, const char* name,
	         uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
	         menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
	virtual ~BMenuBar();

private:
	virtual void WidgetCreated();
};

#endif
