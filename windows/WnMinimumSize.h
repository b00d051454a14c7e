#ifndef WN_MINIMUM_SIZE_H
#define WN_MINIMUM_SIZE_H

#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

class BView;
class BWindow;

// The least size of a window, or of a view that holds others, at which none of the views inside
// covers another and each keeps what it needs to show: a label its text, a button its frame, a
// list one line, a view that holds others their own least size. It is found from the views
// present and their resizing modes, so a view added to the layout counts without a word here.
//
// Views that keep their place as the container shrinks never come closer; a view that follows
// the right or bottom edge comes closer to one that stays at the left or top. The height is
// taken first, keeping every such pair apart that is apart now; then the width, keeping apart
// the pairs that still stand side by side at that height.
class WnMinimumSize
{
public:
	WnMinimumSize();

	// A place kept free as though a view stood there: one made later (a paste button).
	void Reserve(const BView* container, BRect frame, uint32 resizingMode);

	// A view whose text may be cut (a status line): it asks no room for its text.
	void Ignore(const BView* view);

	// Width and height as Bounds().right and Bounds().bottom would be at the least size.
	BPoint OfWindow(const BWindow* window) const;
	BPoint OfView(const BView* container) const;

private:
	enum
	{
		RESERVED_COUNT = 4
	};

	struct Item
	{
		BRect frame;
		uint32 mode;
		float width;  // what it needs: its least width (a view that stretches) or the part of
		float height; // its frame from the left and top that must show
	};

	BPoint Figure(const Item* items, int32 count, BRect bounds) const;
	void Need(const BView* view, float* width, float* height) const;
	int32 AddReserved(const BView* container, Item* items, int32 count) const;

	const BView* fReservedIn[RESERVED_COUNT];
	BRect fReserved[RESERVED_COUNT];
	uint32 fReservedMode[RESERVED_COUNT];
	int32 fReservedCount;
	const BView* fIgnored[RESERVED_COUNT];
	int32 fIgnoredCount;
};

#endif
