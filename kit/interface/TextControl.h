#ifndef _TEXT_CONTROL_H
#define _TEXT_CONTROL_H

#include <Control.h>

// A one-line text field with a label left of the divider; at divider 0 the label is hidden.
class BTextControl : public BControl
{
public:
	BTextControl(BRect frame, const char* name, const char* label, const char* initialText,
	             BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	             uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BTextControl();

	// NULL empties the field.
	virtual void SetText(const char* text);
	// The text as the user left it; never NULL. The pointer stays valid until the next call of
	// Text() or SetText() on this control.
	const char* Text() const;

	virtual void SetDivider(float position);
	float Divider() const;

private:
	mutable char* fText;
	float fDivider;
};

#endif
