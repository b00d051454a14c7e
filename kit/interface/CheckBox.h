#ifndef _CHECK_BOX_H
#define _CHECK_BOX_H

#include <Control.h>

// A box the user ticks or clears, with its label beside it. Each click changes its value
// (B_CONTROL_ON or B_CONTROL_OFF) and then invokes it.
class BCheckBox : public BControl
{
public:
	BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
	          uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	          uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BCheckBox();

	virtual void SetValue(int32 value);
	int32 Value() const;

private:
	friend class BWindow;

	virtual void DescribeWidget(display::ViewParams& params) const;
	// The user clicked it: the widget changed already.
	void Clicked();

	int32 fValue;
};

enum
{
	B_CONTROL_OFF = 0,
	B_CONTROL_ON = 1,
};

#endif
