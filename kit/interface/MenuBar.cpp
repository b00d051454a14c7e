/*
 * Makes a menu the root that shows a whole item tree: the constructor marks the view's kind before
 * a widget exists, and WidgetCreated() fills the new widget.
 */
#include <MenuBar.h>

#include <Window.h>

#include "Display.h"
#include "DisplayHook.h"
#include "ViewPrivate.h"

BMenuBar::BMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout layout,
                   bool resizeToFit)
    : BMenu(frame, name, resizingMode, B_WILL_DRAW, layout, resizeToFit)
{
	Private()->fKind = display::VIEW_MENU_BAR;
}

BMenuBar::~BMenuBar() {}

void BMenuBar::WidgetCreated()
{
	// Items added earlier were not shown, as Mirror() does nothing without a peer.
	MirrorNow();
	BWindow* window = Window();
	if (window != NULL && window->KeyMenuBar() == this)
		display::WindowSetKeyMenuBar(display::PeerOf(window), display::PeerOf(this));
}
