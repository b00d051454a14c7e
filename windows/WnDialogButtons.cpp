/*
 * Makes a small dialog's two buttons, laid out leftward from the parent's right edge by the width
 * of their labels in its font, and hands them to the parent view.
 */
#include "WnDialogButtons.h"

#include <Button.h>
#include <Catalog.h>
#include <Message.h>
#include <View.h>

#include <new>

#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "DialogButtons"

namespace {

BButton* make_button(BRect frame, const char* name, const char* label, uint32 command)
{
	BMessage* message = new (std::nothrow) BMessage(command);
	if (message == NULL)
		return NULL;
	BButton* button = new (std::nothrow) BButton(
	    frame, name, label, message, B_FOLLOW_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	// The button owns the message only once it exists; when its allocation fails, the message must
	// be freed here.
	if (button == NULL)
		delete message;
	return button;
}

} // namespace

BButton* add_dialog_buttons(BView* parent, float top, const char* actionName,
                            const char* actionLabel, uint32 actionCommand, uint32 cancelCommand)
{
	float right = parent->Bounds().right;
	const char* cancelLabel = B_TRANSLATE("Cancel");
	float width = parent->StringWidth(cancelLabel) + 20;
	float actionWidth = parent->StringWidth(actionLabel) + 20;
	if (actionWidth < width)
		actionWidth = width;

	// With right 300, width 60 and actionWidth 80, the action spans 142 to 222 and Cancel 232 to
	// 292, 10 apart.
	BButton* action =
	    make_button(BRect(right - 18 - width - actionWidth, top + 5, right - 18 - width, top + 30),
	                actionName, actionLabel, actionCommand);
	BButton* cancel = make_button(BRect(right - 8 - width, top + 5, right - 8, top + 30),
	                              "button:Cancel", cancelLabel, cancelCommand);
	if (action != NULL) {
		parent->AddChild(action);
		action->MakeDefault(true);
	}
	if (cancel != NULL)
		parent->AddChild(cancel);
	return action;
}
