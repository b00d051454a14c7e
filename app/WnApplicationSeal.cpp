// The sealed state of WnApplication: the key, the unlock at start and after a lock, and the
// commands that protect the state, change its passphrase or remove the protection.

#include "WnApplication.h"

#include <Clipboard.h>
#include <Entry.h>
#include <InterfaceDefs.h>
#include <Key.h>
#include <KeyStore.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Path.h>
#include <SessionLock.h>
#include <Window.h>

#include "WnEntryWindow.h"
#include "WnProtectWindow.h"
#include "WnReadReport.h"
#include "WnSealKey.h"
#include "WnSealedReader.h"
#include "WnSealedState.h"
#include "WnStateReader.h"
#include "WnUnlockWindow.h"

#include <new>
#include <sodium.h>
#include <string.h>

#include <Catalog.h>

#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "Application"

// The desktop keyring's name for the keys of this program; each key's identifier is the path of
// the state file it opens, so that two settings folders never share one.
static const char* const kKeyring = "Wrennick";

namespace {

// Each main window's element makes a main window, held back while the file is opened.
class HeldWindowMaker : public WnStateReader::Target
{
public:
	explicit HeldWindowMaker(WnApplication* application) : fApplication(application) {}

	virtual void ReadMainWindow(WnXmlStreamI& stream, string_vec& keys, string_vec& values)
	{
		fApplication->ReadWindowState(stream, keys, values);
	}

private:
	WnApplication* fApplication;
};

} // namespace

status_t WnApplication::ReadSealedEntries(const BMallocIO* bytes, WnReadReport* report)
{
	WnSealedReader* reader =
	    new (std::nothrow) WnSealedReader(*fKey, bytes->Buffer(), bytes->BufferLength());
	status_t status = reader == NULL ? (status_t)B_NO_MEMORY : reader->InitCheck();
	if (status != B_OK) {
		delete reader;
		return status;
	}
	HeldWindowMaker maker(this);
	fHoldingWindows = true;
	WnStateReader::Read(reader, maker, report);
	fHoldingWindows = false;
	// What was parsed counts only once every chunk up to the final one authenticated.
	status = reader->Finish();
	delete reader;
	WnEntryWindow* window = fHeldWindow;
	fHeldWindow = NULL;
	if (window == NULL)
		return status;
	if (status == B_OK) {
		window->Show();
		return B_OK;
	}
	fEntryWinMessenger = BMessenger();
	DropWindow(window);
	return status;
}

void WnApplication::HoldWindow(WnEntryWindow* window)
{
	// A document with a second main window: the one shown is the last, as the messenger
	// says.
	if (fHeldWindow != NULL)
		DropWindow(fHeldWindow);
	fHeldWindow = window;
}

// A window never shown goes with what it read, on this thread.
void WnApplication::DropWindow(WnEntryWindow* window)
{
	if (window->Lock())
		window->Quit();
}

void WnApplication::StartWithState()
{
	fStateRead = true;
	fSealed = fKey != NULL;
	ShowEntryWin();
	StartIdleWatch();
	if (fKey != NULL)
		WatchSessionLock();
	TellNotice();
	// Copies a sync tool made while the program was not running.
	if (TakeInConflictCopies() > 0)
		StateChanged();
	WatchState();
}

void WnApplication::ShowUnlockWin(const char* title, uint32 what, const BPoint* where)
{
	const WnSealParameters* parameters =
	    what == kUnlock ? fWaitingParameters : (fKey != NULL ? &fKey->Parameters() : NULL);
	if (parameters == NULL)
		return;
	if (fUnlockMessenger.IsValid()) {
		fUnlockMessenger.SendMessage(WnUnlockWindow::kDone);
		fUnlockMessenger = BMessenger();
	}
	// Offered only where a keyring answers.
	bool offerRemember = what == kUnlock && BKeyStore().InitCheck() == B_OK;
	WnUnlockWindow* window = new (std::nothrow)
	    WnUnlockWindow(title, what == kUnlock ? B_TRANSLATE("Unlock") : B_TRANSLATE("Remove"),
	                   *parameters, BMessenger(this), what, kUnlockCancel, offerRemember);
	if (window == NULL) {
		// Without the window the state cannot be unlocked: quitting leaves it as it is.
		if (!fStateRead)
			PostMessage(B_QUIT_REQUESTED);
		return;
	}
	fUnlockMessenger = BMessenger(window);
	if (where != NULL)
		window->MoveTo(*where);
	window->Show();
}

void WnApplication::KeyTyped(BMessage* message, uint32 what)
{
	WnSealKey* key = NULL;
	if (message->FindPointer("key", (void**)&key) != B_OK || key == NULL)
		return;
	if (what == kRemoveProtection) {
		RemoveProtection(key);
		return;
	}
	if (fStateRead) {
		delete key;
		return;
	}
	delete fKey;
	fKey = key;
	if (ReadState() != B_OK) {
		delete fKey;
		fKey = NULL;
		fUnlockMessenger.SendMessage(WnUnlockWindow::kWrong);
		return;
	}
	fUnlockMessenger.SendMessage(WnUnlockWindow::kDone);
	fUnlockMessenger = BMessenger();
	bool remember = false;
	if (message->FindBool("remember", &remember) == B_OK && remember)
		RememberKey();
	StartWithState();
}

// A key of its own for the state, new or for a new passphrase: saved sealed with it at once.
void WnApplication::Protect(WnSealKey* key)
{
	if (!fStateRead) {
		delete key;
		return;
	}
	WnSealKey* old = fKey;
	fKey = key;
	status_t status = SaveState();
	if (status != B_OK) {
		fKey = old;
		delete key;
		SaveFailed(status);
		return;
	}
	// A key kept for the old passphrase would no longer open the file.
	if (old != NULL)
		ForgetKey();
	delete old;
	fSealed = true;
	WatchSessionLock();
	fEntryWinMessenger.SendMessage(WnEntryWindow::PROTECTION_CHANGED);
}

void WnApplication::RemoveProtection(WnSealKey* key)
{
	bool same = false;
	if (fKey != NULL && fStateRead && key->Matches(fKey->Parameters())) {
		uint8 typed[WnSealKey::kSize];
		uint8 held[WnSealKey::kSize];
		same = key->Export(typed, sizeof(typed)) == B_OK &&
		       fKey->Export(held, sizeof(held)) == B_OK &&
		       sodium_memcmp(typed, held, sizeof(typed)) == 0;
		sodium_memzero(typed, sizeof(typed));
		sodium_memzero(held, sizeof(held));
	}
	delete key;
	if (!same) {
		fUnlockMessenger.SendMessage(WnUnlockWindow::kWrong);
		return;
	}
	fUnlockMessenger.SendMessage(WnUnlockWindow::kDone);
	fUnlockMessenger = BMessenger();
	WnSealKey* old = fKey;
	fKey = NULL;
	status_t status = SaveState();
	if (status != B_OK) {
		fKey = old;
		SaveFailed(status);
		return;
	}
	ForgetKey();
	delete old;
	fSealed = false;
	fEntryWinMessenger.SendMessage(WnEntryWindow::PROTECTION_CHANGED);
}

void WnApplication::LockState()
{
	if (fKey == NULL || !fStateRead)
		return;
	// What the list holds is saved first: after the lock only the file has it. A list that
	// cannot be saved is not dropped.
	if (fChanged || fSaveAsked) {
		status_t status = SaveState();
		if (status != B_OK) {
			SaveFailed(status);
			return;
		}
	}
	WnSealParameters* parameters = new (std::nothrow) WnSealParameters(fKey->Parameters());
	if (parameters == NULL)
		return;
	delete fWaitingParameters;
	fWaitingParameters = parameters;
	BRect frame;
	CloseEntryWin(&frame);
	delete fKey;
	fKey = NULL;
	fStateRead = false;
	// A value copied from the list does not outlast it.
	if (be_clipboard != NULL)
		be_clipboard->ForgetSecret();
	// The unlock field comes in the list's place.
	BPoint where = frame.LeftTop();
	ShowUnlockWin(B_TRANSLATE("Unlock Wrennick"), kUnlock, frame.Width() >= 0 ? &where : NULL);
}

// The main window and its editor go, with the entries they held; nothing is asked.
void WnApplication::CloseEntryWin(BRect* frame)
{
	if (!fEntryWinMessenger.LockTarget())
		return;
	BLooper* looper = NULL;
	fEntryWinMessenger.Target(&looper);
	WnEntryWindow* window = dynamic_cast<WnEntryWindow*>(looper);
	fEntryWinMessenger = BMessenger();
	if (window != NULL) {
		if (frame != NULL)
			*frame = window->Frame();
		window->CloseEditor();
		window->Quit();
	} else if (looper != NULL) {
		looper->Unlock();
	}
}

void WnApplication::StartIdleWatch()
{
	if (fIdleRunner != NULL)
		return;
	// Looked at ten times in the delay: the lock comes at most a tenth late.
	BMessage check(kIdleCheck);
	fIdleRunner = new (std::nothrow) BMessageRunner(BMessenger(this), &check, fIdleDelay / 10);
	if (fIdleRunner != NULL && fIdleRunner->InitCheck() != B_OK) {
		delete fIdleRunner;
		fIdleRunner = NULL;
	}
}

void WnApplication::WatchSessionLock()
{
	// Only a sealed state listens: a plain one has nothing to lock, and its start loads nothing
	// for it.
	if (!fWatchingSessionLock)
		fWatchingSessionLock = watch_session_lock(BMessenger(this)) == B_OK;
}

void WnApplication::CheckIdle()
{
	if (fKey != NULL && fStateRead && !fQuitting && idle_time() >= fIdleDelay)
		LockState();
}

bool WnApplication::UnlockFromKeyring()
{
	BKeyStore store;
	BPath path;
	if (fWaitingParameters == NULL || store.InitCheck() != B_OK ||
	    SettingsPath(kStateLeaf, &path) != B_OK)
		return false;
	BPasswordKey stored;
	if (store.GetKey(kKeyring, B_KEY_TYPE_PASSWORD, path.Path(), stored) != B_OK)
		return false;
	uint8 bytes[WnSealKey::kSize];
	size_t length = 0;
	const char* hex = stored.Password();
	bool valid = sodium_hex2bin(bytes, sizeof(bytes), hex, strlen(hex), NULL, &length, NULL) == 0 &&
	             length == sizeof(bytes);
	WnSealKey* key = valid ? new (std::nothrow) WnSealKey() : NULL;
	valid = key != NULL && key->Import(bytes, sizeof(bytes), *fWaitingParameters) == B_OK;
	sodium_memzero(bytes, sizeof(bytes));
	status_t status = B_PERMISSION_DENIED;
	if (valid) {
		fKey = key;
		status = ReadState();
		if (status == B_OK)
			return true;
		fKey = NULL;
	}
	delete key;
	// A key that does not open the file is of no use: the passphrase is asked, and a new key
	// may be remembered.
	if (status == B_PERMISSION_DENIED)
		store.RemoveKey(kKeyring, stored);
	return false;
}

void WnApplication::RememberKey()
{
	BKeyStore store;
	BPath path;
	if (fKey == NULL || store.InitCheck() != B_OK || SettingsPath(kStateLeaf, &path) != B_OK)
		return;
	uint8 bytes[WnSealKey::kSize];
	char hex[2 * WnSealKey::kSize + 1];
	if (fKey->Export(bytes, sizeof(bytes)) != B_OK)
		return;
	sodium_bin2hex(hex, sizeof(hex), bytes, sizeof(bytes));
	sodium_memzero(bytes, sizeof(bytes));
	BPasswordKey key(hex, B_KEY_PURPOSE_GENERIC, path.Path());
	sodium_memzero(hex, sizeof(hex));
	if (store.AddKey(kKeyring, key) == B_NAME_IN_USE && store.RemoveKey(kKeyring, key) == B_OK)
		store.AddKey(kKeyring, key);
	key.SetPassword(NULL);
}

void WnApplication::ForgetKey()
{
	BKeyStore store;
	BPath path;
	if (store.InitCheck() != B_OK || SettingsPath(kStateLeaf, &path) != B_OK)
		return;
	BPasswordKey key(NULL, B_KEY_PURPOSE_GENERIC, path.Path());
	store.RemoveKey(kKeyring, key);
}
