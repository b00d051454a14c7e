// The editor's hidden values: the value of a pair whose key names a secret (a password, a PIN,
// a token...) shows as dots while the editor is on screen, and a screen reader hears a password
// field; Ctrl+H shows or hides the focused value. The text itself is never changed by it.

#include "WnEntryPropertiesWindow.h"

#include <Message.h>
#include <TextControl.h>

#include "WnSecretKey.h"

#include <new>

void WnEntryPropertiesWindow::WatchKey(BTextControl* keyControl, int32 row)
{
	BMessage* message = new (std::nothrow) BMessage(KEY_CHANGED);
	if (message == NULL || message->AddInt32("row", row) != B_OK) {
		delete message;
		return;
	}
	keyControl->SetModificationMessage(message);
}

void WnEntryPropertiesWindow::AddSecretShortcut()
{
	BMessage* toggle = new (std::nothrow) BMessage(TOGGLE_HIDDEN);
	if (toggle != NULL)
		AddShortcut('H', B_COMMAND_KEY, toggle);
}

void WnEntryPropertiesWindow::HideSecretValue(int32 row)
{
	if (row < 0 || row >= fRowCount || fKeyControls[row] == NULL || fValueControls[row] == NULL)
		return;
	bool secret = WnSecretKey::NamesSecret(fKeyControls[row]->Text());
	BTextView* view = fValueControls[row]->TextView();
	if (view->IsTypingHidden() != secret)
		view->HideTyping(secret);
}

void WnEntryPropertiesWindow::HideSecretValues()
{
	for (int32 row = 0; row < fRowCount; row++)
		HideSecretValue(row);
}

void WnEntryPropertiesWindow::ToggleFocusedValue()
{
	for (int32 row = 0; row < fRowCount; row++) {
		BTextControl* value = fValueControls[row];
		if (value != NULL && value->IsFocus()) {
			BTextView* view = value->TextView();
			view->HideTyping(!view->IsTypingHidden());
			return;
		}
	}
}
