#ifndef _BUTTON_H
#define _BUTTON_H

#include <Control.h>

class BButton : public BControl
{
public:
	BButton(BRect frame, const char* name, const char* label, BMessage* message,
	        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	        uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BButton();

	// The default button of its window: Enter in the window invokes it.
	virtual void MakeDefault(bool flag);
	bool IsDefault() const;

private:
	virtual void DescribeWidget(display::ViewParams& params) const;
	// A button made default before its widget existed becomes it now.
	virtual void WidgetCreated();
};

#endif
