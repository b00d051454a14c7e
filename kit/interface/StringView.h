/*
 * Declares a view that keeps its own copy of the text, so the caller's string may go after the
 * call.
 */
#ifndef _STRING_VIEW_H
#define _STRING_VIEW_H

#include <View.h>

// A view that shows one line of text.
class BStringView : public BView
{
public:
	BStringView(BRect frame, const char* name, const char* text,
	            uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
	virtual ~BStringView();

	void SetText(const char* text);
	// May be NULL; the pointer is valid until the next SetText().
	const char* Text() const;

private:
	virtual void DescribeWidget(display::ViewParams& params) const;

	char* fText;
};

#endif
