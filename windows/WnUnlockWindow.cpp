/*
 * Turns a typed passphrase into a key and hands it to a target messenger, then waits for the
 * target's verdict. One try runs from the button's message through TryPassphrase() to the target;
 * the reply comes back through MessageReceived(), which either reopens the form for another try or
 * closes the window. fWaiting allows one key in flight at a time, and fAnswered keeps the cancel
 * command from being sent twice or after success. Allocations are unchecked by exception, so each
 * control pointer may be NULL and is tested before use.
 */
#include "WnUnlockWindow.h"

#include <Button.h>
#include <CheckBox.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>
#include <View.h>

#include "WnDialogButtons.h"

#include <chrono>
#include <new>
#include <string.h>
#include <thread>

#include <Catalog.h>

#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "UnlockWindow"

static const uint32 kUnlockInvoked = 'unIv';
static const uint32 kCancelInvoked = 'unCI';
// After this many wrong passphrases in a row, every try waits kSlowDown first: guessing at
// the window costs time, while a user who mistyped loses nothing.
static const int32 kFreeTries = 5;
static const auto kSlowDown = std::chrono::seconds(2);

WnUnlockWindow::WnUnlockWindow(const char* title, const char* action,
                               const WnSealParameters& parameters, BMessenger target,
                               uint32 command, uint32 cancelCommand, bool offerRemember)
    : BWindow(BRect(200, 200, 560, offerRemember ? 335 : 310), title, B_TITLED_WINDOW_LOOK,
              B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS,
              B_CURRENT_WORKSPACE),
      fBackground(NULL), fPassphrase(NULL), fMessage(NULL), fUnlock(NULL), fRemember(NULL),
      fParameters(parameters), fTarget(target), fCommand(command), fCancelCommand(cancelCommand),
      fWrongCount(0), fWaiting(false), fAnswered(false)
{
	fBackground = new (std::nothrow) BView(Bounds(), "bg", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	if (fBackground == NULL)
		return;
	AddChild(fBackground);
	fBackground->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddViews(action);
	// With the box the window is 135 high, so its row starts at 111 and ends at 131, below the
	// buttons that AddViews() starts at 59.
	if (offerRemember)
		AddRememberBox(Bounds().bottom - 24);

	BMessage* escape = new (std::nothrow) BMessage(kCancelInvoked);
	if (escape != NULL)
		AddShortcut(B_ESCAPE, 0, escape);
}

// The child views are still alive here, since BWindow deletes them only after this body has run.
WnUnlockWindow::~WnUnlockWindow()
{
	// The control wipes its copies of the text.
	if (fPassphrase != NULL)
		fPassphrase->SetText(NULL);
}

// Stacks the rows from the top: the field ends at 37, the message line takes 41 to 55, and the
// buttons start at 59.
void WnUnlockWindow::AddViews(const char* action)
{
	float y = AddPassphraseField(5);
	BRect messageFrame(5, y + 4, Bounds().right - 5, y + 18);
	fMessage = new (std::nothrow) BStringView(messageFrame, "text:message", "",
	                                          B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	if (fMessage != NULL)
		fBackground->AddChild(fMessage);
	AddButtons(y + 22, action);
	if (fPassphrase != NULL)
		fPassphrase->MakeFocus(true);
}

float WnUnlockWindow::AddPassphraseField(float top)
{
	const char* caption = B_TRANSLATE("Passphrase");
	BRect captionFrame(5, top, fBackground->StringWidth(caption) + 10, top + 10);
	BStringView* captionView = new (std::nothrow)
	    BStringView(captionFrame, caption, caption, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
	if (captionView != NULL)
		fBackground->AddChild(captionView);

	BRect frame(4, top + 12, Bounds().right - 5, top + 32);
	fPassphrase = new (std::nothrow)
	    BTextControl(frame, "text:passphrase", NULL, NULL, NULL, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
	                 B_WILL_DRAW | B_NAVIGABLE);
	if (fPassphrase != NULL) {
		// The control has no label of its own, as the caption is a separate view. A zero divider
		// gives the text the full width, and the accessible name supplies the missing label.
		fPassphrase->SetDivider(0);
		fPassphrase->SetAccessibleName(caption);
		fPassphrase->TextView()->HideTyping(true);
		fBackground->AddChild(fPassphrase);
	}
	return top + 32;
}

void WnUnlockWindow::AddButtons(float top, const char* action)
{
	// Enter in the field tries the passphrase: the action is the default button.
	fUnlock = add_dialog_buttons(fBackground, top, "button:Unlock", action, kUnlockInvoked,
	                             kCancelInvoked);
}

float WnUnlockWindow::AddRememberBox(float top)
{
	BRect frame(5, top, Bounds().right - 5, top + 20);
	fRemember = new (std::nothrow)
	    BCheckBox(frame, "check:remember", B_TRANSLATE("Remember on this computer"), NULL,
	              B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE);
	if (fRemember != NULL)
		fBackground->AddChild(fRemember);
	return top + 20;
}

void WnUnlockWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kUnlockInvoked:
		TryPassphrase();
		break;
	case kCancelInvoked:
		Cancel();
		break;
	case kWrong:
		Wrong();
		break;
	case kDone:
		// Quit() does not go through QuitRequested(), so the outcome is recorded here and by
		// Cancel() themselves.
		fAnswered = true;
		Quit();
		break;
	default:
		BWindow::MessageReceived(message);
		break;
	}
}

bool WnUnlockWindow::QuitRequested()
{
	if (!fAnswered) {
		fAnswered = true;
		fTarget.SendMessage(fCancelCommand);
	}
	return true;
}

void WnUnlockWindow::TryPassphrase()
{
	// A second click can queue up while the key is being derived; without the fWaiting test it
	// would send another key, made from the emptied field.
	if (fWaiting || fPassphrase == NULL)
		return;
	// With five free tries, counts 0 to 4 go straight on and the sixth try is the first to sleep.
	// The sleep holds up this window's thread alone.
	if (fWrongCount >= kFreeTries)
		std::this_thread::sleep_for(kSlowDown);
	// This points into the control's own buffer, so the key must be derived before the field is
	// cleared.
	const char* text = fPassphrase->Text();
	WnSealKey* key = new (std::nothrow) WnSealKey();
	status_t status = key == NULL ? (status_t)B_NO_MEMORY
	                              : key->Derive(text, text != NULL ? strlen(text) : 0, fParameters);
	fPassphrase->SetText(NULL);
	BMessage message(fCommand);
	if (status == B_OK)
		status = message.AddPointer("key", key);
	// Without the check box the field "remember" is absent from the message, not false.
	if (status == B_OK && fRemember != NULL)
		status = message.AddBool("remember", fRemember->Value() == B_CONTROL_ON);
	if (status == B_OK)
		status = fTarget.SendMessage(&message);
	// Until the send succeeds the key belongs to this method, which deletes it on failure;
	// afterwards the target holds the pointer. fWaiting stays false here, so the user can type
	// again at once, and the failure does not count as a wrong try.
	if (status != B_OK) {
		delete key;
		if (fMessage != NULL)
			fMessage->SetText(B_TRANSLATE("The passphrase could not be tried: out of memory."));
		return;
	}
	fWaiting = true;
	if (fUnlock != NULL)
		fUnlock->SetEnabled(false);
	if (fMessage != NULL)
		fMessage->SetText(B_TRANSLATE("Opening…"));
}

void WnUnlockWindow::Wrong()
{
	// Only this reply reopens the form after a key was sent, so a target that rejects one must
	// post kWrong.
	fWaiting = false;
	fWrongCount++;
	if (fUnlock != NULL)
		fUnlock->SetEnabled(true);
	if (fMessage != NULL)
		fMessage->SetText(B_TRANSLATE("Wrong passphrase. Try again."));
	if (fPassphrase != NULL)
		fPassphrase->MakeFocus(true);
}

void WnUnlockWindow::Cancel()
{
	if (!fAnswered) {
		fAnswered = true;
		fTarget.SendMessage(fCancelCommand);
	}
	Quit();
}
