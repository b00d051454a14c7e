/*
 * Works out how far a window or view can shrink, by describing its visible children as items and
 * testing the items against the edges and each other. OfWindow and OfView gather the items, Need
 * says what room one child must have, and Figure turns the list into a size. Need goes back to
 * OfView for a child that holds others, so nested layouts are measured from the inside out.
 * Reserve and Ignore only record their arguments, and so must be called before the size is asked
 * for.
 */
#include "WnMinimumSize.h"

#include <InterfaceDefs.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <ScrollView.h>
#include <StringView.h>
#include <TextControl.h>
#include <View.h>
#include <Window.h>

#include <new>

// The room kept between two views that come closer (less when they stand closer already).
static const float kGap = 5;
// A list shows at least one line of about six wide letters.
static const char* const kListText = "MMMMMM";
static const float kListLine = 17;

// With the three tests below this sorts the modes: a view tied to both edges stretches, one tied
// only to the far edge moves with it, and any other is treated as staying at the left or top.
static bool follows_right(uint32 mode)
{
	return (mode & B_FOLLOW_RIGHT) != 0 && (mode & B_FOLLOW_LEFT) == 0;
}

static bool follows_bottom(uint32 mode)
{
	return (mode & B_FOLLOW_BOTTOM) != 0 && (mode & B_FOLLOW_TOP) == 0;
}

static bool stretches_across(uint32 mode)
{
	return (mode & B_FOLLOW_LEFT) != 0 && (mode & B_FOLLOW_RIGHT) != 0;
}

static bool stretches_down(uint32 mode)
{
	return (mode & B_FOLLOW_TOP) != 0 && (mode & B_FOLLOW_BOTTOM) != 0;
}

static float least(float a, float b)
{
	return a < b ? a : b;
}

WnMinimumSize::WnMinimumSize() : fReservedCount(0), fIgnoredCount(0) {}

void WnMinimumSize::Ignore(const BView* view)
{
	// There are four places; a further view is not recorded and is measured like any other.
	if (view != NULL && fIgnoredCount < RESERVED_COUNT)
		fIgnored[fIgnoredCount++] = view;
}

void WnMinimumSize::Reserve(const BView* container, BRect frame, uint32 resizingMode)
{
	// The container is kept only to be compared with later, and the frame is in its coordinates.
	// The place counts when OfView measures that container, whether called directly or through
	// Need.
	if (container == NULL || fReservedCount >= RESERVED_COUNT)
		return;
	fReservedIn[fReservedCount] = container;
	fReserved[fReservedCount] = frame;
	fReservedMode[fReservedCount] = resizingMode;
	fReservedCount++;
}

BPoint WnMinimumSize::OfWindow(const BWindow* window) const
{
	BRect bounds = window->Bounds();
	int32 count = window->CountChildren();
	Item* items = new (std::nothrow) Item[count > 0 ? count : 1];
	// Without memory the present size is the answer, which allows no shrinking at all.
	if (items == NULL)
		return BPoint(bounds.right, bounds.bottom);
	int32 used = 0;
	for (int32 i = 0; i < count; i++) {
		BView* child = window->ChildAt(i);
		// Hidden views ask for no room, so the size has to be found again once one of them is
		// shown.
		if (child == NULL || child->IsHidden())
			continue;
		items[used].frame = child->Frame();
		items[used].mode = child->ResizingMode();
		Need(child, &items[used].width, &items[used].height);
		used++;
	}
	BPoint size = Figure(items, used, bounds);
	delete[] items;
	return size;
}

BPoint WnMinimumSize::OfView(const BView* container) const
{
	BRect bounds = container->Bounds();
	int32 count = container->CountChildren();
	// Room for the children and for all the reserved places, since AddReserved appends without
	// checking the array's end.
	Item* items = new (std::nothrow) Item[count + RESERVED_COUNT];
	if (items == NULL)
		return BPoint(bounds.right, bounds.bottom);
	int32 used = 0;
	for (int32 i = 0; i < count; i++) {
		BView* child = container->ChildAt(i);
		if (child == NULL || child->IsHidden())
			continue;
		items[used].frame = child->Frame();
		items[used].mode = child->ResizingMode();
		Need(child, &items[used].width, &items[used].height);
		used++;
	}
	used = AddReserved(container, items, used);
	BPoint size = Figure(items, used, bounds);
	delete[] items;
	return size;
}

int32 WnMinimumSize::AddReserved(const BView* container, Item* items, int32 count) const
{
	for (int32 i = 0; i < fReservedCount; i++) {
		if (fReservedIn[i] != container)
			continue;
		items[count].frame = fReserved[i];
		items[count].mode = fReservedMode[i];
		// A reserved place needs its whole frame; if its mode stretches, it cannot shrink at all.
		items[count].width = fReserved[i].Width();
		items[count].height = fReserved[i].Height();
		count++;
	}
	return count;
}

// Starts from the present frame and lowers or replaces it by the kind of view; the first kind that
// matches decides. A view that matches none, such as a button, keeps its whole frame.
void WnMinimumSize::Need(const BView* view, float* width, float* height) const
{
	BRect frame = view->Frame();
	*width = frame.Width();
	*height = frame.Height();
	for (int32 i = 0; i < fIgnoredCount; i++) {
		if (fIgnored[i] == view) {
			*width = 0;
			return;
		}
	}
	// The text plus 2, but never more than the label has now: in a frame 100 wide, a text of 60
	// needs 62 and a text of 150 needs 100. A label that is already cut does not force the window
	// wider.
	if (const BStringView* label = dynamic_cast<const BStringView*>(view)) {
		*width = least(frame.Width(), view->StringWidth(label->Text()) + 2);
		return;
	}
	if (dynamic_cast<const BListView*>(view) != NULL) {
		*width = view->StringWidth(kListText);
		*height = kListLine;
		return;
	}
	if (const BTextControl* control = dynamic_cast<const BTextControl*>(view)) {
		*width = control->Divider() + view->StringWidth(kListText);
		return;
	}
	if (const BMenuBar* bar = dynamic_cast<const BMenuBar*>(view)) {
		// The menus' titles side by side, each with the room a menu bar gives it.
		float titles = 0;
		for (int32 i = 0; i < bar->CountItems(); i++) {
			BMenuItem* item = bar->ItemAt(i);
			if (item != NULL && item->Label() != NULL)
				titles += view->StringWidth(item->Label()) + 20;
		}
		*width = titles;
		return;
	}
	// A view without children still counts as a container when a place is reserved in it;
	// otherwise it would keep its whole frame.
	bool reserved = false;
	for (int32 i = 0; i < fReservedCount; i++)
		reserved = reserved || fReservedIn[i] == view;
	if (view->CountChildren() > 0 || reserved) {
		BPoint inside = OfView(view);
		*width = inside.x;
		*height = inside.y;
	}
}

// Looks for the largest shrink, not the size itself: dy and dx start at the full extent and each
// limit lowers them. A list from 20 to 180 that stretches in a height of 200 and needs 17 allows
// 160 - 17 = 143, so the least height is 57. A view that needs more than it has makes the shrink
// negative, and the result is then larger than the present size.
BPoint WnMinimumSize::Figure(const Item* items, int32 count, BRect bounds) const
{
	const float width = bounds.right;
	const float height = bounds.bottom;

	// How far the height may shrink.
	float dy = height;
	for (int32 i = 0; i < count; i++) {
		const Item& a = items[i];
		if (stretches_down(a.mode))
			dy = least(dy, a.frame.Height() - a.height);
		else if (follows_bottom(a.mode))
			dy = least(dy, a.frame.top);
		else
			dy = least(dy, height - a.frame.top - a.height);
		// Only a view that keeps its bottom can be reached from below; the bottom of one that
		// stretches or follows moves up together with the views that follow the bottom.
		if (stretches_down(a.mode) || follows_bottom(a.mode))
			continue;
		// A view that stays at the top, and one under it that follows the bottom.
		float aBottom = a.frame.top + a.height;
		for (int32 j = 0; j < count; j++) {
			const Item& b = items[j];
			if (!follows_bottom(b.mode) || b.frame.top < aBottom)
				continue;
			// A gap of 12 may lose 7 and keep 5; a gap of 3 may lose nothing. The pair counts even
			// when the two are not in the same column.
			float gap = b.frame.top - aBottom;
			dy = least(dy, gap - least(gap, kGap));
		}
	}

	// How far the width may shrink, with the height shrunk by dy.
	float dx = width;
	// Has to come after the height: which views stand side by side depends on where dy has moved
	// them.
	for (int32 i = 0; i < count; i++) {
		const Item& a = items[i];
		if (stretches_across(a.mode))
			dx = least(dx, a.frame.Width() - a.width);
		else if (follows_right(a.mode))
			dx = least(dx, a.frame.left);
		else
			dx = least(dx, width - a.frame.left - a.width);
		if (stretches_across(a.mode) || follows_right(a.mode))
			continue;
		float aRight = a.frame.left + a.width;
		float aTop = a.frame.top;
		// The span this view covers once the height has shrunk. With dy 40, a view at 100 to 120
		// that follows the bottom stands at 60 to 80; one that stretches keeps its top and loses
		// 40 at the bottom.
		float aBottom = follows_bottom(a.mode) ? a.frame.bottom - dy
		                                       : (stretches_down(a.mode) ? a.frame.bottom - dy
		                                                                 : a.frame.top + a.height);
		if (follows_bottom(a.mode))
			aTop -= dy;
		for (int32 j = 0; j < count; j++) {
			const Item& b = items[j];
			if (!follows_right(b.mode) || b.frame.left < aRight)
				continue;
			float bTop = follows_bottom(b.mode) ? b.frame.top - dy : b.frame.top;
			float bBottom = follows_bottom(b.mode) || stretches_down(b.mode) ? b.frame.bottom - dy
			                                                                 : b.frame.bottom;
			if (bBottom < aTop || bTop > aBottom)
				continue; // one above the other at that height
			float gap = b.frame.left - aRight;
			dx = least(dx, gap - least(gap, kGap));
		}
	}
	return BPoint(width - dx, height - dy);
}
