#ifndef _TEXT_CONTROL_H
#define _TEXT_CONTROL_H

#include <Control.h>
#include <TextView.h>

// A one-line text field with a label left of the divider; at divider 0 the label is hidden.
//
// The field gives back exactly the bytes it was given. Two facts make up its text: the bytes the
// program set last, kept here (the display can show only UTF-8, and would change other bytes),
// and whether the user has edited the field since, which only the display knows and is asked.
// Until the user edits it, Text() is the set bytes, byte for byte and at any length; once the
// user has edited it, Text() is what the field shows, in UTF-8.
class BTextControl : public BControl
{
public:
	BTextControl(BRect frame, const char* name, const char* label, const char* initialText,
	             BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	             uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BTextControl();

	// NULL empties the field. The field counts as not edited afterwards.
	virtual void SetText(const char* text);
	// The text as the user left it; never NULL. The pointer stays valid until the next call of
	// Text() or SetText() on this control.
	const char* Text() const;

	virtual void SetDivider(float position);
	float Divider() const;

	// The control's edit field; it belongs to the control.
	BTextView* TextView() const;

	// Sent to the target, as Invoke sends the control's message, each time the user changes
	// the text (not when the program sets it). The control owns it; NULL sends none.
	virtual void SetModificationMessage(BMessage* message);
	BMessage* ModificationMessage() const;

	// An item of the program's at the top of the field's context menu (beside cut, copy and
	// paste): choosing it sends the message to the target. The control owns the message;
	// NULL takes the item away.
	void SetContextMenuItem(const char* label, BMessage* message);

private:
	friend class BWindow;

	// The user changed the text.
	void Modified();
	// The user chose the program's context menu item.
	void ContextItemChosen();

	virtual void DescribeWidget(display::ViewParams& params) const;

	// Replaces the set bytes with a copy of text (NULL: none).
	void KeepText(const char* text);

	// The bytes given by SetText (or the constructor); NULL when a copy could not be made.
	char* fSetText;
	// The user's text as Text() last lent it out.
	mutable char* fEditedText;
	float fDivider;
	BMessage* fModificationMessage;
	BMessage* fContextMessage;
	char* fContextLabel;
	mutable BTextView fTextView;
};

#endif
