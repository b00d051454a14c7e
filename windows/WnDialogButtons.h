#ifndef WN_DIALOG_BUTTONS_H
#define WN_DIALOG_BUTTONS_H

#include <SupportDefs.h>

class BButton;
class BView;

// The action button and Cancel at the bottom right of a small dialog, from top down 25 pixels,
// the action the default button, so that Enter in a field presses it. The action is named
// actionName ("button:OK") and at least as wide as Cancel. Returns the action button, NULL
// when it could not be made (Cancel may still be there).
BButton* add_dialog_buttons(BView* parent, float top, const char* actionName,
                            const char* actionLabel, uint32 actionCommand, uint32 cancelCommand);

#endif
