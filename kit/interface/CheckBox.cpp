/*
 * Keeps a check box's value on the program's side, sending it to the widget when the program sets
 * it but not when a click does.
 */
#include <CheckBox.h>

#include "ViewPrivate.h"

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
                     uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags), fValue(B_CONTROL_OFF)
{
	Private()->fKind = display::VIEW_CHECK_BOX;
}

BCheckBox::~BCheckBox() {}

void BCheckBox::DescribeWidget(display::ViewParams& params) const
{
	params.label = Label() != NULL ? Label() : "";
	params.enabled = IsEnabled();
	params.checked = fValue != B_CONTROL_OFF;
}

void BCheckBox::SetValue(int32 value)
{
	// Nonzero values all count as on: 5 is stored as 1, and setting 1 after it changes nothing.
	value = value != B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF;
	if (value == fValue)
		return;
	fValue = value;
	if (Private()->fPeer != NULL)
		display::ViewSetChecked(Private()->fPeer, value == B_CONTROL_ON);
}

int32 BCheckBox::Value() const
{
	return fValue;
}

void BCheckBox::Clicked()
{
	// Flipped before Invoke(), so that Value() is already the new one when the message goes out.
	fValue = fValue == B_CONTROL_ON ? B_CONTROL_OFF : B_CONTROL_ON;
	Invoke();
}
