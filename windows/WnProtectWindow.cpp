/*
 * Takes a passphrase typed twice and turns it into a sealing key for another window. OK compares
 * the two texts, derives the key, empties the fields and sends the key's address; the window
 * closes only if all of that worked. Cancel and Escape arrive as the same message and close it
 * without a key. The destructor empties the fields as well, which covers the ways out that did not
 * pass through OK.
 */
#include "WnProtectWindow.h"

#include <Button.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>
#include <View.h>

#include "WnDialogButtons.h"
#include "WnSealKey.h"

#include <new>
#include <stdlib.h>
#include <string.h>

#include <Catalog.h>

#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "ProtectWindow"

static const uint32 kOkInvoked = 'prOk';
static const uint32 kCancelInvoked = 'prCn';

WnProtectWindow::WnProtectWindow(const char* title, BMessenger target, uint32 command)
    : BWindow(BRect(200, 200, 560, 360), title, B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS, B_CURRENT_WORKSPACE),
      fBackground(NULL), fPassphrase(NULL), fRepeat(NULL), fMessage(NULL), fTarget(target),
      fCommand(command)
{
	fBackground = new (std::nothrow) BView(Bounds(), "bg", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	if (fBackground == NULL)
		return;
	AddChild(fBackground);
	fBackground->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddViews();

	BMessage* escape = new (std::nothrow) BMessage(kCancelInvoked);
	if (escape != NULL)
		AddShortcut(B_ESCAPE, 0, escape);
}

WnProtectWindow::~WnProtectWindow()
{
	// This runs before the base class's destructor takes the views down, so the controks can still
	// be reached.
	ClearFields();
}

void WnProtectWindow::KeyLimits(uint64* opsLimit, uint64* memLimit)
{
	*opsLimit = WnSealKey::kDefaultOpsLimit;
	*memLimit = WnSealKey::kDefaultMemLimit;
	// Any text that is not empty switches to the low limits, even "0"; a variable set to nothing
	// does not.
	const char* light = getenv("WRENNICK_TEST_LIGHT_KEYS");
	if (light != NULL && light[0] != '\0') {
		*opsLimit = WnSealKey::kMinOpsLimit;
		*memLimit = WnSealKey::kMinMemLimit;
	}
}

void WnProtectWindow::AddViews()
{
	// The fields end at 37 and 74, the message line takes 78 to 92, and the buttons start at 96.
	float y = AddPassphraseField(5, B_TRANSLATE("Passphrase"), "text:passphrase", &fPassphrase);
	y = AddPassphraseField(y + 5, B_TRANSLATE("Repeat the passphrase"), "text:repeat", &fRepeat);
	BRect messageFrame(5, y + 4, Bounds().right - 5, y + 18);
	fMessage = new (std::nothrow) BStringView(messageFrame, "text:message", "",
	                                          B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	if (fMessage != NULL)
		fBackground->AddChild(fMessage);
	AddButtons(y + 22);
	if (fPassphrase != NULL)
		fPassphrase->MakeFocus(true);
}

float WnProtectWindow::AddPassphraseField(float top, const char* caption, const char* name,
                                          BTextControl** control)
{
	BRect captionFrame(5, top, fBackground->StringWidth(caption) + 10, top + 10);
	BStringView* captionView = new (std::nothrow)
	    BStringView(captionFrame, caption, caption, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
	if (captionView != NULL)
		fBackground->AddChild(captionView);

	BRect frame(4, top + 12, Bounds().right - 5, top + 32);
	BTextControl* field = new (std::nothrow)
	    BTextControl(frame, name, NULL, NULL, NULL, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
	                 B_WILL_DRAW | B_NAVIGABLE);
	if (field != NULL) {
		field->SetDivider(0);
		field->SetAccessibleName(caption);
		field->TextView()->HideTyping(true);
		fBackground->AddChild(field);
	}
	*control = field;
	return top + 32;
}

void WnProtectWindow::AddButtons(float top)
{
	add_dialog_buttons(fBackground, top, "button:OK", B_TRANSLATE("OK"), kOkInvoked,
	                   kCancelInvoked);
}

void WnProtectWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kOkInvoked:
		OkInvoked();
		break;
	case kCancelInvoked:
		// Quit destroys the window, so nothing after it may touch a member. The same holds at the
		// end of OkInvoked.
		Quit();
		break;
	default:
		BWindow::MessageReceived(message);
		break;
	}
}

void WnProtectWindow::OkInvoked()
{
	if (fPassphrase == NULL || fRepeat == NULL)
		return;
	const char* text = fPassphrase->Text();
	const char* repeat = fRepeat->Text();
	const char* refusal = NULL;
	// Emptiness is tested first, since two empty fields are equal and would otherwise pass. The
	// comparison is exact, byte for byte.
	if (text == NULL || text[0] == '\0')
		refusal = B_TRANSLATE("Type a passphrase.");
	else if (repeat == NULL || strcmp(text, repeat) != 0)
		refusal = B_TRANSLATE("The two passphrases differ.");
	if (refusal != NULL) {
		if (fMessage != NULL)
			fMessage->SetText(refusal);
		return;
	}

	uint64 opsLimit;
	uint64 memLimit;
	KeyLimits(&opsLimit, &memLimit);
	WnSealParameters parameters;
	// From here until the message is sent the key belongs to this method. Parameters are made only
	// if there is a key object to use them, and the derivation runs only if they were made.
	WnSealKey* key = new (std::nothrow) WnSealKey();
	status_t status = key == NULL ? (status_t)B_NO_MEMORY
	                              : WnSealKey::NewParameters(&parameters, opsLimit, memLimit);
	if (status == B_OK)
		status = key->Derive(text, strlen(text), parameters);
	// Not before Derive: text points into the control's own storage, which this call replaces. It
	// comes ahead of the test of status, so after a failure both fields must be typed again.
	ClearFields();
	BMessage message(fCommand);
	// Only the address travels, so the target has to be in this same program. Once the message is
	// sent the key is the receiver's, and it must not be deleted here.
	if (status == B_OK)
		status = message.AddPointer("key", key);
	if (status == B_OK)
		status = fTarget.SendMessage(&message);
	if (status != B_OK) {
		// Reached only when the key was not handed over, so it is still this method's to free;
		// deleting NULL does nothing if it was never made.
		delete key;
		if (fMessage != NULL)
			fMessage->SetText(B_TRANSLATE("The passphrase could not be set: out of memory."));
		return;
	}
	Quit();
}

void WnProtectWindow::ClearFields()
{
	// The controls wipe their copies of the text.
	if (fPassphrase != NULL)
		fPassphrase->SetText(NULL);
	if (fRepeat != NULL)
		fRepeat->SetText(NULL);
}
