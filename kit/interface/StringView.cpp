/*
 * Keeps its own copy of a text, gives it to the widget as the label when that is made, and sends
 * later changes straight to it. NULL, or a copy that failed, shows as an empty line.
 */
#include <StringView.h>

#include "ViewPrivate.h"

#include <cstdlib>
#include <cstring>

BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode,
                         uint32 flags)
    : BView(frame, name, resizingMode, flags), fText(text != NULL ? strdup(text) : NULL)
{
	Private()->fKind = display::VIEW_STRING;
}

void BStringView::DescribeWidget(display::ViewParams& params) const
{
	params.label = fText != NULL ? fText : "";
}

BStringView::~BStringView()
{
	free(fText);
}

void BStringView::SetText(const char* text)
{
	free(fText);
	fText = text != NULL ? strdup(text) : NULL;
	// Before the widget exists the kept copy is enough, as DescribeWidget() reads it later.
	if (Private()->fPeer != NULL)
		display::ViewSetLabel(Private()->fPeer, fText != NULL ? fText : "");
}

const char* BStringView::Text() const
{
	return fText;
}
