#ifndef WN_UNLOCK_WINDOW_H
#define WN_UNLOCK_WINDOW_H

#include <Messenger.h>
#include <Rect.h>
#include <Window.h>

#include "WnSealKey.h"

class BButton;
class BCheckBox;
class BStringView;
class BTextControl;
class BView;

// Asks for the passphrase of a sealed state: a masked field, "Unlock" (Enter in the field) and
// Cancel. The key is derived on this window's thread, so the display never waits for it, and
// goes to the target as the pointer "key" of a message of the window's command; the target
// answers with kWrong (told here, and asked again) or kDone (the window goes). Cancel and the
// close box send the cancel command instead. With offerRemember, a check box asks to keep the
// key in the desktop's keyring: the message then carries "remember".
class WnUnlockWindow : public BWindow
{
public:
	enum
	{
		kWrong = 'unWr',
		kDone = 'unDn',
	};

	WnUnlockWindow(const char* title, const char* action, const WnSealParameters& parameters,
	               BMessenger target, uint32 command, uint32 cancelCommand,
	               bool offerRemember = false);
	virtual ~WnUnlockWindow();

	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();

private:
	void AddViews(const char* action);
	float AddPassphraseField(float top);
	void AddButtons(float top, const char* action);
	float AddRememberBox(float top);
	void TryPassphrase();
	void Wrong();
	void Cancel();

	BView* fBackground;
	BTextControl* fPassphrase;
	BStringView* fMessage;
	BButton* fUnlock;
	// "Remember on this computer": the key goes to the desktop's keyring (NULL: not offered).
	BCheckBox* fRemember;
	WnSealParameters fParameters;
	BMessenger fTarget;
	uint32 fCommand;
	uint32 fCancelCommand;
	// Wrong passphrases in a row; from the fifth on, each try waits first.
	int32 fWrongCount;
	// A key was sent and its answer has not come yet.
	bool fWaiting;
	// The target was told how it ended: nothing more is sent.
	bool fAnswered;
};

#endif
