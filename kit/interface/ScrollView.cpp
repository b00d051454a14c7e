/*
 * Wraps a target view in a larger view with room for the frame line and scroll bars, sized from
 * the target's frame. The target becomes its child and is deleted with it.
 */
#include <ScrollView.h>

#include "ViewPrivate.h"

namespace {

// The scroll bars and the frame line lie outside the target's frame.
BRect FrameAround(BView* target, bool horizontal, bool vertical)
{
	const float line = display::kFrameLine, bar = display::kScrollBarExtent;
	BRect frame = target != NULL ? target->Frame() : BRect(0, 0, 0, 0);
	frame.left -= line;
	frame.top -= line;
	frame.right += vertical ? bar + line : line;
	frame.bottom += horizontal ? bar + line : line;
	return frame;
}

} // namespace

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
                         bool horizontal, bool vertical, border_style)
    : BView(FrameAround(target, horizontal, vertical), name, resizingMode, flags), fTarget(target),
      fHorizontal(horizontal), fVertical(vertical)
{
	Private()->fKind = display::VIEW_SCROLL;
	if (target != NULL) {
		// FrameAround() has read the target's old position by now; from here on the position is
		// relative to this view.
		target->MoveTo(display::kFrameLine, display::kFrameLine);
		AddChild(target);
	}
}

BScrollView::~BScrollView() {}

// BViewPrivate::CreatePeers() also calls this when it makes a child's widget, so the target's
// widget is told of the bars.
void BScrollView::DescribeWidget(display::ViewParams& params) const
{
	params.scrollHorizontal = fHorizontal;
	params.scrollVertical = fVertical;
}

BView* BScrollView::Target() const
{
	return fTarget;
}
