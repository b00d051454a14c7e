#ifndef _ALERT_H
#define _ALERT_H

#include <InterfaceDefs.h>
#include <SupportDefs.h>

class BInvoker;

enum alert_type
{
	B_EMPTY_ALERT = 0,
	B_INFO_ALERT,
	B_IDEA_ALERT,
	B_WARNING_ALERT,
	B_STOP_ALERT,
};

enum button_width
{
	B_WIDTH_AS_USUAL,
	B_WIDTH_FROM_WIDEST,
	B_WIDTH_FROM_LABEL,
};

// A small modal window with a text and up to three buttons, shown by Go(). The last button is
// the default one (Enter). Go() deletes the alert, whichever form is used, as the platform does.
// Buttons are taken up to the first missing label; without button0 there is one, "OK".
//
// The window belongs to the display; it is not one of the application's windows (WindowAt does
// not list it) and it never waits for a looper.
class BAlert
{
public:
	BAlert(const char* title, const char* text, const char* button0, const char* button1 = NULL,
	       const char* button2 = NULL, button_width width = B_WIDTH_AS_USUAL,
	       alert_type type = B_INFO_ALERT);
	virtual ~BAlert();

	// The key that presses button index besides a click (B_ESCAPE, B_ENTER, or a character;
	// a letter in either case). Escape and the close box press the B_ESCAPE button, if any.
	void SetShortcut(int32 index, char key);

	// Shows the alert and waits, on the calling thread, for a button: its index, or -1 when the
	// display went away first. Never call it on a looper whose messages the answer depends on.
	int32 Go();
	// Shows the alert and returns at once. When a button is pressed, a copy of the invoker's
	// message with the int32 field "which" (the button's index) goes to its target; the
	// invoker is deleted afterwards. With no invoker nothing is sent. B_NO_INIT when there is
	// no display to show it.
	status_t Go(BInvoker* invoker);

private:
	BAlert(const BAlert&);
	BAlert& operator=(const BAlert&);

	char* fTitle;
	char* fText;
	char* fButtons[3];
	char fShortcuts[3];
	int32 fCount;
	button_width fWidth;
	alert_type fType;
};

#endif
