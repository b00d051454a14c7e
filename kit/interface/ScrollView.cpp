#include <ScrollView.h>

#include "ViewPrivate.h"

namespace {

// The scroll bars' thickness; they and a one-pixel frame lie outside the target's frame.
const float kBarExtent = 14;

BRect FrameAround(BView* target, bool horizontal, bool vertical)
{
	BRect frame = target != NULL ? target->Frame() : BRect(0, 0, 0, 0);
	frame.left -= 1;
	frame.top -= 1;
	frame.right += vertical ? kBarExtent + 1 : 1;
	frame.bottom += horizontal ? kBarExtent + 1 : 1;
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
		target->MoveTo(1, 1);
		AddChild(target);
	}
}

BScrollView::~BScrollView() {}

void BScrollView::DescribeWidget(display::ViewParams& params) const
{
	params.scrollHorizontal = fHorizontal;
	params.scrollVertical = fVertical;
}

BView* BScrollView::Target() const
{
	return fTarget;
}
