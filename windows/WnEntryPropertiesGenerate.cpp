// The editor's generated passwords: Ctrl+G in a value field opens "Generate Password" for it,
// and the password it makes replaces the field's text.

#include "WnEntryPropertiesWindow.h"

#include <Catalog.h>
#include <Message.h>
#include <TextControl.h>

#include "WnGenerateWindow.h"

#include <new>

#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "EntryPropertiesWindow"

void WnEntryPropertiesWindow::AddGenerateCommands(BTextControl* valueControl, int32 row)
{
	BMessage* item = new (std::nothrow) BMessage(GENERATE);
	if (item != NULL && item->AddInt32("row", row) != B_OK) {
		delete item;
		item = NULL;
	}
	if (item != NULL)
		valueControl->SetContextMenuItem(B_TRANSLATE("Generate Password…"), item);
	if (row != 0)
		return;
	// One shortcut for the whole editor: it acts on the value field that has the focus.
	BMessage* generate = new (std::nothrow) BMessage(GENERATE);
	if (generate != NULL)
		AddShortcut('G', B_COMMAND_KEY, generate);
}

void WnEntryPropertiesWindow::GenerateForFocusedValue()
{
	for (int32 row = 0; row < fRowCount; row++) {
		if (fValueControls[row] != NULL && fValueControls[row]->IsFocus()) {
			OpenGenerator(row);
			return;
		}
	}
}

void WnEntryPropertiesWindow::OpenGenerator(int32 row)
{
	if (row < 0 || row >= fRowCount || fValueControls[row] == NULL ||
	    !fValueControls[row]->IsEnabled())
		return;
	BRect frame = Frame();
	BRect dialog(frame.left + 20, frame.top + 40, frame.left + 280, frame.top + 220);
	WnGenerateWindow* window = new (std::nothrow) WnGenerateWindow(dialog, BMessenger(this), row);
	if (window != NULL)
		window->Show();
}

void WnEntryPropertiesWindow::TakeGenerated(BMessage* message)
{
	const char* password = NULL;
	int32 row = -1;
	if (message->FindString("password", &password) != B_OK ||
	    message->FindInt32("row", &row) != B_OK || row < 0 || row >= fRowCount ||
	    fValueControls[row] == NULL)
		return;
	SetFieldText(fValueControls[row], password, &fKeptValues[row]);
	fValueControls[row]->MakeFocus(true);
}
