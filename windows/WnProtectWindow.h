#ifndef WN_PROTECT_WINDOW_H
#define WN_PROTECT_WINDOW_H

#include <Messenger.h>
#include <Rect.h>
#include <Window.h>

class BStringView;
class BTextControl;
class BView;

// Asks for a new passphrase, twice, masked. OK is refused, with a word, while the two differ
// or are empty; otherwise a key is derived from it with a fresh salt, on this window's thread,
// and goes to the target as the pointer "key" (a WnSealKey*) of a message of the command.
class WnProtectWindow : public BWindow
{
public:
	WnProtectWindow(const char* title, BMessenger target, uint32 command);
	virtual ~WnProtectWindow();

	virtual void MessageReceived(BMessage* message);

private:
	// The key derivation's limits for new keys: the default ones, or, when the program's
	// test-only environment variable WRENNICK_TEST_LIGHT_KEYS is set, the lowest a sealed
	// state may record (still libsodium's interactive ones), so that tests run quickly.
	static void KeyLimits(uint64* opsLimit, uint64* memLimit);
	void AddViews();
	float AddPassphraseField(float top, const char* caption, const char* name,
	                         BTextControl** control);
	void AddButtons(float top);
	void OkInvoked();
	void ClearFields();

	BView* fBackground;
	BTextControl* fPassphrase;
	BTextControl* fRepeat;
	BStringView* fMessage;
	BMessenger fTarget;
	uint32 fCommand;
};

#endif
