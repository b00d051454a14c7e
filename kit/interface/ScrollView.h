#ifndef _SCROLL_VIEW_H
#define _SCROLL_VIEW_H

#include <View.h>

// A frame around a target view with scroll bars outside the target's frame. Every border style
// is drawn as the one-pixel frame line the layout was made for.
class BScrollView : public BView
{
public:
	BScrollView(const char* name, BView* target, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	            uint32 flags = 0, bool horizontal = false, bool vertical = false,
	            border_style border = B_FANCY_BORDER);
	virtual ~BScrollView();

	BView* Target() const;

private:
	virtual void DescribeWidget(display::ViewParams& params) const;

	BView* fTarget;
	bool fHorizontal;
	bool fVertical;
};

#endif
