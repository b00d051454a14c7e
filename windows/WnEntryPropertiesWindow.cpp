#include "WnEntryPropertiesWindow.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Button.h>
#include <Catalog.h>
#include <InterfaceDefs.h>
#include <Invoker.h>
#include <Message.h>
#include <Screen.h>
#include <StringView.h>
#include <TextControl.h>
#include <View.h>

#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "WnApplication.h"
#include "WnEntry.h"


#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "EntryPropertiesWindow"

static const uint32 NEW_ENTRY = 'newE';
static const uint32 ENTRY_MESSAGE = 'etry';
static const uint32 OK_INVOKED = 'okIn';
static const uint32 CANCEL_INVOKED = 'cnIn';
// The answer of the question whether to drop what was typed ("which": 0 Discard, 1 Keep Editing).
static const uint32 DISCARD_ANSWER = 'dsAn';
static const int32 DISCARD_BUTTON = 0;

// Space between the dialog and the window that opened it.
static const float gap = 10;

// Longer texts are not put into an edit field: laying them out would take seconds, and
// hundreds of megabytes crash it. How much of such a text is shown, and what is said of it.
static const size_t EDITABLE_LENGTH = 64 * 1024;
static const size_t SHOWN_LENGTH = 200;
static const char* const TOO_LONG_NOTE = B_TRANSLATE_MARK("(too long to edit here; kept as it is)");
static const char* const ELLIPSIS = "\xE2\x80\xA6 ";

static bool is_filled(const char* text)
{
	return text != NULL && text[0] != '\0';
}

// The narrowest the dialog may be: its buttons side by side, and its title whole in the title
// bar. The title bar's font is the desktop's, often bold and larger than the plain font, and the
// window manager's buttons stand beside it.
static float minimum_width()
{
	BView measure(BRect(0, 0, 1, 1), "measure", B_FOLLOW_LEFT | B_FOLLOW_TOP, 0);
	float title = measure.StringWidth("Change Entry");
	float added = measure.StringWidth("Add Entry");
	if (added > title)
		title = added;
	float titleBar = title * 1.5f + 120;
	float buttons = 2 * (measure.StringWidth("Cancel") + 20) + 26;
	return titleBar > buttons ? titleBar : buttons;
}

// The frame asked for, made as wide as the dialog must be at least.
static BRect widened_frame(BRect frame)
{
	float width = minimum_width();
	if (frame.right - frame.left < width)
		frame.right = frame.left + width;
	return frame;
}

// Where the dialog goes: beside its parent, preferably to the right, then left, above, below;
// where none of these fits on the parent's screen, the frame as requested.
static BRect figure_best_frame(BRect frame, const BWindow* parent)
{
	if (parent == NULL)
		return frame;

	BRect p = parent->Frame();
	BRect s = BScreen(parent).Frame();
	float w = frame.right - frame.left;
	float h = frame.bottom - frame.top;

	BRect r = frame;
	r.OffsetTo(p.right + gap, p.top);
	if (s.right < r.right)
		r.OffsetTo(p.left - gap - w, p.top);
	if (s.left > r.left)
		r.OffsetTo(p.left, p.top - gap - h);
	if (s.top > r.top)
		r.OffsetTo(p.left, p.bottom + gap);
	if (s.bottom < r.bottom)
		r = frame;
	return r;
}

WnEntryPropertiesWindow::WnEntryPropertiesWindow(BRect frame, BWindow* parent)
    : BWindow(figure_best_frame(widened_frame(frame), parent), "WnEntryWindow",
              B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS,
              B_CURRENT_WORKSPACE),
      fBackground(NULL), fParentWindow(parent), fNameControl(NULL), fUrlControl(NULL), fRowCount(0),
      fEntry(NULL), fKeptName(NULL), fKeptUrl(NULL), fAsking(false), fClosing(false)
{
	for (int32 i = 0; i < ROW_COUNT; i++) {
		fKeyControls[i] = NULL;
		fValueControls[i] = NULL;
		fKeptKeys[i] = NULL;
		fKeptValues[i] = NULL;
	}
	if (parent != NULL)
		fParentMessenger = BMessenger(parent, parent);

	fBackground = new (std::nothrow) BView(Bounds(), "bg", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	if (fBackground == NULL)
		return;
	AddChild(fBackground);
	fBackground->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddViews();
	AddSecretShortcut();
	AddKeys();
	// Only the width grows: it is what long names and values need.
	float height = Bounds().Height();
	SetSizeLimits(minimum_width(), 100000, height, height);
	// Kept above the window that opened it, as its dialog.
	if (parent != NULL)
		AddToSubset(parent);
}

void WnEntryPropertiesWindow::AddKeys()
{
	// Escape is Cancel, as in any dialog.
	BMessage* escape = new (std::nothrow) BMessage(CANCEL_INVOKED);
	if (escape != NULL)
		AddShortcut(B_ESCAPE, 0, escape);
	// Ctrl+Enter and Ctrl+S are OK from any field, while Enter alone stays Cancel.
	BMessage* ok = new (std::nothrow) BMessage(OK_INVOKED);
	if (ok != NULL)
		AddShortcut(B_ENTER, B_COMMAND_KEY, ok);
	ok = new (std::nothrow) BMessage(OK_INVOKED);
	if (ok != NULL)
		AddShortcut('S', 0, ok);
}

WnEntryPropertiesWindow::~WnEntryPropertiesWindow()
{
	ForgetHiddenPairs();
	delete fEntry;
}

void WnEntryPropertiesWindow::AddViews()
{
	float y = 5;
	y = AddFullWidthTextControl(y, B_TRANSLATE("Name"), &fNameControl, "text:name", NULL) + 5;
	y = AddFullWidthTextControl(y, B_TRANSLATE("URL"), &fUrlControl, "text:url", NULL) + 5;
	y = AddKeyValueLabels(y);
	for (int32 i = 0; i < ROW_COUNT; i++)
		y = AddKeyValueControls(y, NULL, NULL) + 5;
	AddButtons(y);
}

float WnEntryPropertiesWindow::AddFullWidthTextControl(float top, const char* caption,
                                                       BTextControl** control, const char* name,
                                                       const char* text)
{
	float right = Bounds().right;

	BRect captionFrame(5, top, fBackground->StringWidth(caption) + 10, top + 10);
	BStringView* captionView = new (std::nothrow)
	    BStringView(captionFrame, caption, caption, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
	if (captionView != NULL)
		fBackground->AddChild(captionView);

	BRect controlFrame(4, top + 10, right - 5, top + 30);
	BTextControl* textControl = new (std::nothrow)
	    BTextControl(controlFrame, name, name, text, NULL, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
	                 B_WILL_DRAW | B_NAVIGABLE);
	if (textControl != NULL) {
		// The caption above carries the visible label; only the edit field shows, and a screen
		// reader names it by that caption.
		textControl->SetDivider(0);
		textControl->SetAccessibleName(caption);
		fBackground->AddChild(textControl);
	}
	*control = textControl;
	return top + 30;
}

float WnEntryPropertiesWindow::AddKeyValueLabels(float top)
{
	float column = (Bounds().right - 10) * 0.5 - 2.5;

	const char* keyText = B_TRANSLATE("Key");
	BRect keyFrame(5, top, fBackground->StringWidth(keyText) + 10, top + 10);
	BStringView* keyCaption = new (std::nothrow)
	    BStringView(keyFrame, "Key", keyText, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
	if (keyCaption != NULL)
		fBackground->AddChild(keyCaption);

	const char* valueText = B_TRANSLATE("Value");
	BRect valueFrame(column + 5, top, column + 10 + fBackground->StringWidth(valueText), top + 10);
	BStringView* valueCaption = new (std::nothrow)
	    BStringView(valueFrame, "Value", valueText, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
	if (valueCaption != NULL)
		fBackground->AddChild(valueCaption);

	return top + 10;
}

float WnEntryPropertiesWindow::AddKeyValueControls(float top, const char* key, const char* value)
{
	if (fRowCount >= ROW_COUNT)
		return top + 20;

	float right = Bounds().right;
	float column = (right - 10) * 0.5 - 2.5;

	BTextControl* keyControl = new (std::nothrow)
	    BTextControl(BRect(4, top, column, top + 20), "textctrl:key", "textctrl:key", key, NULL,
	                 B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	if (keyControl == NULL)
		return top + 20;
	// The value column takes what the dialog grows by: values are the long texts.
	BTextControl* valueControl = new (std::nothrow) BTextControl(
	    BRect(column + 4, top, right - 5, top + 20), "textctrl:value", "textctrl:value", value,
	    NULL, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	if (valueControl == NULL) {
		delete keyControl;
		return top + 20;
	}

	keyControl->SetDivider(0);
	valueControl->SetDivider(0);
	// Named for a screen reader by the column's caption and the row, counted from 1.
	char accessibleName[32];
	snprintf(accessibleName, sizeof(accessibleName), B_TRANSLATE("Key %d"), (int)fRowCount + 1);
	keyControl->SetAccessibleName(accessibleName);
	snprintf(accessibleName, sizeof(accessibleName), B_TRANSLATE("Value %d"), (int)fRowCount + 1);
	valueControl->SetAccessibleName(accessibleName);
	fBackground->AddChild(keyControl);
	fBackground->AddChild(valueControl);
	fKeyControls[fRowCount] = keyControl;
	fValueControls[fRowCount] = valueControl;
	WatchKey(keyControl, fRowCount);
	AddGenerateCommands(valueControl, fRowCount);
	fRowCount++;
	return top + 20;
}

void WnEntryPropertiesWindow::AddButtons(float top)
{
	float right = Bounds().right;
	float width = fBackground->StringWidth(B_TRANSLATE("Cancel")) + 20;

	BMessage* cancelMessage = new (std::nothrow) BMessage(CANCEL_INVOKED);
	if (cancelMessage == NULL)
		return;
	BButton* cancel =
	    new (std::nothrow) BButton(BRect(right - 8 - width, top + 5, right - 8, top + 30),
	                               "button:Cancel", B_TRANSLATE("Cancel"), cancelMessage,
	                               B_FOLLOW_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	if (cancel == NULL) {
		delete cancelMessage;
		return;
	}

	BButton* ok = NULL;
	BMessage* okMessage = new (std::nothrow) BMessage(OK_INVOKED);
	if (okMessage != NULL) {
		ok = new (std::nothrow) BButton(
		    BRect(right - 18 - 2 * width, top + 5, right - 18 - width, top + 30), "button:OK",
		    B_TRANSLATE("OK"), okMessage, B_FOLLOW_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
		if (ok == NULL)
			delete okMessage;
	}
	// Added in their order on screen, OK on the left, so that Tab goes from OK to Cancel.
	if (ok != NULL)
		fBackground->AddChild(ok);
	fBackground->AddChild(cancel);
	// Enter in a field means Cancel, so a stray key press never changes an entry; on a button it
	// presses that button.
	cancel->MakeDefault(true);
}

void WnEntryPropertiesWindow::ClearControls()
{
	if (fNameControl != NULL)
		SetFieldText(fNameControl, NULL, &fKeptName);
	if (fUrlControl != NULL)
		SetFieldText(fUrlControl, NULL, &fKeptUrl);
	for (int32 i = 0; i < fRowCount; i++) {
		SetFieldText(fKeyControls[i], NULL, &fKeptKeys[i]);
		SetFieldText(fValueControls[i], NULL, &fKeptValues[i]);
	}
	ForgetHiddenPairs();
	// After the fields: they no longer lend its texts.
	delete fEntry;
	fEntry = NULL;
	HideSecretValues();
}

void WnEntryPropertiesWindow::SetFieldText(BTextControl* control, const char* text,
                                           const char** kept)
{
	size_t length = text != NULL ? strlen(text) : 0;
	if (length <= EDITABLE_LENGTH) {
		*kept = NULL;
		control->SetText(text);
		if (!control->IsEnabled())
			control->SetEnabled(true);
		return;
	}
	*kept = text;
	// Cut before a byte that continues a UTF-8 character, so that none is shown broken.
	size_t shown = SHOWN_LENGTH;
	while (shown > 0 && ((unsigned char)text[shown] & 0xC0) == 0x80)
		shown--;
	size_t ellipsisLength = strlen(ELLIPSIS);
	const char* note = B_TRANSLATE_NOCOLLECT(TOO_LONG_NOTE);
	size_t noteLength = strlen(note);
	char* shortened = (char*)malloc(shown + ellipsisLength + noteLength + 1);
	if (shortened != NULL) {
		memcpy(shortened, text, shown);
		memcpy(shortened + shown, ELLIPSIS, ellipsisLength);
		memcpy(shortened + shown + ellipsisLength, note, noteLength + 1);
	}
	control->SetText(shortened != NULL ? shortened : note);
	free(shortened);
	control->SetEnabled(false);
}

const char* WnEntryPropertiesWindow::FieldText(const BTextControl* control, const char* kept) const
{
	return kept != NULL ? kept : control->Text();
}

void WnEntryPropertiesWindow::ForgetHiddenPairs()
{
	FreeVector(fHiddenKeys);
	FreeVector(fHiddenValues);
}

void WnEntryPropertiesWindow::ConfigureForNew()
{
	SetTitle(B_TRANSLATE("Add Entry"));
	ClearControls();
}

void WnEntryPropertiesWindow::ConfigureForEntry(BMessage* entryMessage)
{
	SetTitle(B_TRANSLATE("Change Entry"));
	ClearControls();

	// Kept while the dialog shows it: a text too long to edit is given back from it.
	fEntry = new (std::nothrow) WnEntry(entryMessage);
	if (fEntry == NULL)
		return;
	if (fNameControl != NULL)
		SetFieldText(fNameControl, fEntry->Name(), &fKeptName);
	if (fUrlControl != NULL)
		SetFieldText(fUrlControl, fEntry->Url(), &fKeptUrl);

	const char* key;
	const char* value;
	for (unsigned long i = 0; fEntry->KeyValueAt(i, &key, &value) == B_OK; i++) {
		if (i < (unsigned long)fRowCount) {
			SetFieldText(fKeyControls[i], key, &fKeptKeys[i]);
			SetFieldText(fValueControls[i], value, &fKeptValues[i]);
			continue;
		}
		// No row to show it in: keep a copy so that it comes back on OK.
		char* keyCopy = strdup(key);
		char* valueCopy = strdup(value);
		if (keyCopy == NULL || valueCopy == NULL || fHiddenKeys.Append(keyCopy) != B_OK) {
			free(keyCopy);
			free(valueCopy);
			continue;
		}
		if (fHiddenValues.Append(valueCopy) != B_OK) {
			free(fHiddenKeys.RemoveAt(fHiddenKeys.Count() - 1));
			free(valueCopy);
		}
	}
	HideSecretValues();
}

BMessage* WnEntryPropertiesWindow::EntryMessage() const
{
	if (fNameControl == NULL)
		return NULL;
	const char* name = FieldText(fNameControl, fKeptName);
	if (!is_filled(name))
		return NULL;

	WnEntry entry;
	entry.SetName(name);
	const char* url = fUrlControl != NULL ? FieldText(fUrlControl, fKeptUrl) : NULL;
	if (is_filled(url))
		entry.SetUrl(url);

	for (int32 i = 0; i < fRowCount; i++) {
		const char* key = FieldText(fKeyControls[i], fKeptKeys[i]);
		const char* value = FieldText(fValueControls[i], fKeptValues[i]);
		if (is_filled(key) && is_filled(value))
			entry.AddKeyValue(key, value);
	}
	for (int32 i = 0; i < fHiddenKeys.Count() && i < fHiddenValues.Count(); i++)
		entry.AddKeyValue(fHiddenKeys[i], fHiddenValues[i]);

	return entry.AsMessage();
}

void WnEntryPropertiesWindow::OkInvoked()
{
	// Without a name the main window could not keep the entry: the dialog stays open with
	// everything typed, and says why. Only an empty name is missing; blanks are a name.
	if (fNameControl != NULL && !is_filled(FieldText(fNameControl, fKeptName))) {
		fNameControl->MakeFocus(true);
		Tell(B_TRANSLATE("An entry needs a name. Type one into the Name field, or press Cancel to "
		                 "drop the entry."));
		return;
	}
	if (fParentWindow != NULL) {
		BMessage* message = EntryMessage();
		status_t status = message != NULL ? fParentMessenger.SendMessage(message) : B_NO_MEMORY;
		delete message;
		if (status != B_OK) {
			// Closing now would lose what was typed.
			Tell(B_TRANSLATE("The entry could not be handed to the main window, so nothing was "
			                 "saved. What you typed is still here."));
			return;
		}
	}
	fClosing = true;
	PostMessage(B_QUIT_REQUESTED);
}

void WnEntryPropertiesWindow::Tell(const char* text)
{
	// Shown without waiting: this thread must go on handling the dialog's messages.
	BAlert* alert =
	    new (std::nothrow) BAlert(B_TRANSLATE("Entry not saved"), text, B_TRANSLATE("OK"), NULL,
	                              NULL, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	if (alert == NULL)
		return;
	alert->SetShortcut(0, B_ESCAPE);
	alert->Go(NULL);
}

void WnEntryPropertiesWindow::CancelInvoked()
{
	if (FieldsChanged()) {
		AskToDiscard();
		return;
	}
	fClosing = true;
	PostMessage(B_QUIT_REQUESTED);
}

bool WnEntryPropertiesWindow::QuitRequested()
{
	// The application's quit closes every window without a question, as it always did.
	WnApplication* application = dynamic_cast<WnApplication*>(be_app);
	if (fClosing || (application != NULL && application->IsQuitting()) || !FieldsChanged())
		return true;
	AskToDiscard();
	return false;
}

// Compares each field with what the dialog was configured with: an empty field for a new
// entry, the entry's texts for a changed one.
bool WnEntryPropertiesWindow::FieldsChanged() const
{
	if (FieldDiffers(fNameControl, fKeptName, fEntry != NULL ? fEntry->Name() : NULL))
		return true;
	if (FieldDiffers(fUrlControl, fKeptUrl, fEntry != NULL ? fEntry->Url() : NULL))
		return true;
	for (int32 i = 0; i < fRowCount; i++) {
		const char* key = NULL;
		const char* value = NULL;
		if (fEntry != NULL && fEntry->KeyValueAt(i, &key, &value) != B_OK)
			key = value = NULL;
		if (FieldDiffers(fKeyControls[i], fKeptKeys[i], key) ||
		    FieldDiffers(fValueControls[i], fKeptValues[i], value))
			return true;
	}
	return false;
}

bool WnEntryPropertiesWindow::FieldDiffers(const BTextControl* control, const char* kept,
                                           const char* configured) const
{
	if (control == NULL)
		return false;
	const char* text = FieldText(control, kept);
	return strcmp(text != NULL ? text : "", configured != NULL ? configured : "") != 0;
}

void WnEntryPropertiesWindow::AskToDiscard()
{
	// One question at a time: a second Escape while it is on its way asks nothing more.
	if (fAsking)
		return;
	BAlert* alert = new (std::nothrow)
	    BAlert(B_TRANSLATE("Discard Changes"), B_TRANSLATE("Discard the changes to this entry?"),
	           B_TRANSLATE("Discard"), B_TRANSLATE("Keep Editing"), NULL, B_WIDTH_AS_USUAL,
	           B_WARNING_ALERT);
	if (alert == NULL)
		return;
	// Keep Editing, the last button, is the default; Escape keeps editing too, D discards.
	alert->SetShortcut(0, 'd');
	alert->SetShortcut(1, B_ESCAPE);
	BMessage* answer = new (std::nothrow) BMessage(DISCARD_ANSWER);
	BInvoker* invoker = answer != NULL ? new (std::nothrow) BInvoker(answer, this) : NULL;
	if (invoker == NULL) {
		delete answer;
		delete alert;
		return;
	}
	if (alert->Go(invoker) == B_OK)
		fAsking = true;
}

void WnEntryPropertiesWindow::DiscardAnswered(BMessage* answer)
{
	fAsking = false;
	int32 which = -1;
	if (answer->FindInt32("which", &which) != B_OK || which != DISCARD_BUTTON)
		return;
	fClosing = true;
	PostMessage(B_QUIT_REQUESTED);
}

void WnEntryPropertiesWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case NEW_ENTRY:
		ConfigureForNew();
		break;
	case ENTRY_MESSAGE:
		ConfigureForEntry(message);
		break;
	case OK_INVOKED:
		OkInvoked();
		break;
	case CANCEL_INVOKED:
		CancelInvoked();
		break;
	case DISCARD_ANSWER:
		DiscardAnswered(message);
		break;
	case KEY_CHANGED: {
		int32 row;
		if (message->FindInt32("row", &row) == B_OK)
			HideSecretValue(row);
		break;
	}
	case TOGGLE_HIDDEN:
		ToggleFocusedValue();
		break;
	case GENERATE: {
		int32 row;
		if (message->FindInt32("row", &row) == B_OK)
			OpenGenerator(row);
		else
			GenerateForFocusedValue();
		break;
	}
	case 'genP': // WnGenerateWindow::GENERATED
		TakeGenerated(message);
		break;
	default:
		BWindow::MessageReceived(message);
	}
}
