#ifndef _TEXT_VIEW_H
#define _TEXT_VIEW_H

#include <SupportDefs.h>

class BTextControl;

// The editing part of a text control, as BTextControl::TextView() gives it. Here it is not a
// view of its own: it stands for the control's edit field, and holds what the program asks of
// that field beyond its text.
class BTextView
{
public:
	// Shows each typed character as a bullet, as the desktop shows a password field, and keeps
	// the text from screen readers and from being copied or dragged out of the field. The
	// control's Text() still gives the text back, and setting the text keeps it hidden. (The
	// control wipes its own copies of any text before it frees them; the copies that the
	// display's toolkit makes are not wiped.)
	void HideTyping(bool enabled);
	bool IsTypingHidden() const;

private:
	friend class BTextControl;

	explicit BTextView(BTextControl* control);
	BTextView(const BTextView&);
	BTextView& operator=(const BTextView&);

	BTextControl* fControl;
	bool fTypingHidden;
};

#endif
