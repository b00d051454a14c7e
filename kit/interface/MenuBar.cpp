#include <MenuBar.h>

#include "ViewPrivate.h"

BMenuBar::BMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout layout,
                   bool resizeToFit)
    : BMenu(frame, name, resizingMode, B_WILL_DRAW, layout, resizeToFit)
{
	Private()->fKind = display::VIEW_MENU_BAR;
	Private()->fAttached = [this] { Mirror(); };
}

BMenuBar::~BMenuBar()
{
	Private()->fAttached = nullptr;
}
