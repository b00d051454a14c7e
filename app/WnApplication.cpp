#include "WnApplication.h"

#include <Alert.h>
#include <DataIO.h>
#include <Invoker.h>
#include <Message.h>
#include <MessageRunner.h>
#include <SessionLock.h>
#include <Window.h>

#include "WnEntryWindow.h"
#include "WnProtectWindow.h"
#include "WnSealKey.h"

#include <new>
#include <stdio.h>
#include <stdlib.h>

#include <Catalog.h>

#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "Application"

const char* WnAppSig = "application/x-vnd.HFN-Wrennick";

// Asks the application's thread to save the state.
static const uint32 kSaveState = 'svSt';
// The answer to the question asked when the state could not be saved at quit ("which").
static const uint32 kQuitAnswer = 'quAn';
static const int32 kQuitUnsavedButton = 0;

WnApplication::WnApplication()
    : BApplication(WnAppSig, B_SINGLE_LAUNCH, WN_APP_ID), fQuitting(false), fSaveAsked(false),
      fChanged(false), fToldFailure(B_OK), fKeepFile(false), fKeepReason(NULL), fNoticeTitle(NULL),
      fNoticeText(NULL), fAskingToQuit(false), fQuitUnsaved(false), fExitStatus(0), fBase(NULL),
      fCheckRunner(NULL), fWatching(false), fWatchingState(false), fOutsideUnreadable(false),
      fKey(NULL), fSealed(false), fStateRead(false), fWaitingParameters(NULL),
      fIdleDelay(kIdleLockDelay), fIdleRunner(NULL), fWatchingSessionLock(false),
      fHoldingWindows(false), fHeldWindow(NULL)
{
	// Read once: tests cannot wait five minutes.
	const char* idle = getenv("WRENNICK_TEST_IDLE_LOCK_MS");
	if (idle != NULL && atoi(idle) > 0)
		fIdleDelay = (bigtime_t)atoi(idle) * 1000;
	// A sealed state is read once its key is known: the unlock window comes instead of the
	// main window, and nothing is saved meanwhile.
	if (ReadState() == B_NO_INIT) {
		fSealed = true;
		if (!UnlockFromKeyring()) {
			ShowUnlockWin(B_TRANSLATE("Unlock Wrennick"), kUnlock);
			return;
		}
	}
	StartWithState();
}

WnApplication::~WnApplication()
{
	stop_watching(BMessenger(this));
	if (fWatchingSessionLock)
		stop_watching_session_lock(BMessenger(this));
	delete fCheckRunner;
	delete fIdleRunner;
	delete fBase;
	delete fKey;
	delete fWaitingParameters;
	FreeVector(fCopiesTaken);
	FreeVector(fCopiesKept);
	fEntryWinMessenger = BMessenger();
	free(fKeepReason);
	free(fNoticeText);
}

void WnApplication::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kSaveState: {
		// Cleared first: a change made while this save runs asks for the next one.
		fSaveAsked = false;
		status_t status = SaveState();
		if (status != B_OK)
			SaveFailed(status);
		break;
	}
	case B_NODE_MONITOR:
		NodeChanged(message);
		break;
	case kCheckState:
		CheckState();
		break;
	case kUnlock:
	case kRemoveProtection:
		KeyTyped(message, message->what);
		break;
	case kUnlockCancel:
		// Closing the unlock window quits, leaving the file as it is.
		if (!fStateRead)
			PostMessage(B_QUIT_REQUESTED);
		break;
	case kProtect: {
		WnSealKey* key = NULL;
		if (message->FindPointer("key", (void**)&key) == B_OK && key != NULL)
			Protect(key);
		break;
	}
	case kAskProtect:
	case kAskChange: {
		if (!fStateRead)
			break;
		WnProtectWindow* window = new (std::nothrow)
		    WnProtectWindow(message->what == kAskProtect ? B_TRANSLATE("Protect Wrennick")
		                                                 : B_TRANSLATE("Change Passphrase"),
		                    BMessenger(this), kProtect);
		if (window != NULL)
			window->Show();
		break;
	}
	case kAskRemove:
		if (fStateRead && fKey != NULL)
			ShowUnlockWin(B_TRANSLATE("Remove Protection"), kRemoveProtection);
		break;
	case kLock:
		LockState();
		break;
	case B_SESSION_LOCKED:
		// As the idle lock: a quit under way saves and closes by itself.
		if (!fQuitting)
			LockState();
		break;
	case kAskForget:
		ForgetKey();
		break;
	case kIdleCheck:
		CheckIdle();
		break;
	case kExport:
		ExportFile(message);
		break;
	case kQuitAnswer: {
		fAskingToQuit = false;
		int32 which = -1;
		if (message->FindInt32("which", &which) != B_OK)
			break;
		if (which == kQuitUnsavedButton)
			fQuitUnsaved = true;
		PostMessage(B_QUIT_REQUESTED);
		break;
	}
	default:
		BApplication::MessageReceived(message);
		break;
	}
}

bool WnApplication::QuitRequested()
{
	// A quit from a signal or from the end of the session has no one to answer a question.
	bool unattended = false;
	BMessage* request = CurrentMessage();
	if (request != NULL)
		request->FindBool("_shutdown_", &unattended);
	if (fAskingToQuit && !unattended)
		return false;

	fQuitting = true;
	if (!fQuitUnsaved) {
		status_t status = SaveState();
		// A file that is kept as it was, with nothing changed since: there is nothing to save.
		bool nothingLost = status == B_NOT_ALLOWED && fKeepFile && !fChanged;
		if (status != B_OK && !nothingLost) {
			if (!unattended) {
				fQuitting = false;
				AskToQuitUnsaved(status);
				return false;
			}
			char* text = FailureText(status);
			fprintf(stderr, "wrennick: %s\n",
			        text != NULL ? text : B_TRANSLATE("the state could not be saved"));
			free(text);
			fExitStatus = 1;
		}
	}
	bool agreed = BApplication::QuitRequested();
	if (!agreed)
		fQuitting = false;
	return agreed;
}

void WnApplication::AboutRequested()
{
	// There is no About panel.
}

bool WnApplication::IsQuitting() const
{
	return fQuitting;
}

void WnApplication::StateChanged()
{
	fChanged = true;
	if (!fSaveAsked.exchange(true))
		PostMessage(kSaveState);
}

int WnApplication::ExitStatus() const
{
	return fExitStatus;
}

void WnApplication::SaveFailed(status_t status)
{
	// Told once for each kind of failure, not at every change.
	if (status == fToldFailure)
		return;
	char* reason = FailureText(status);
	if (reason == NULL)
		return;
	const char* format = B_TRANSLATE("The changes could not be saved: %s.\n\nThey are kept while "
	                                 "Wrennick runs, and it tries again at every change and when "
	                                 "it quits.");
	int length = snprintf(NULL, 0, format, reason);
	char* text = length > 0 ? (char*)malloc(length + 1) : NULL;
	BAlert* alert = NULL;
	if (text != NULL) {
		snprintf(text, length + 1, format, reason);
		alert = new (std::nothrow) BAlert(B_TRANSLATE("Changes not saved"), text, B_TRANSLATE("OK"),
		                                  NULL, NULL, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	}
	free(text);
	free(reason);
	if (alert == NULL)
		return;
	alert->Go(NULL);
	fToldFailure = status;
}

void WnApplication::AskToQuitUnsaved(status_t status)
{
	char* reason = FailureText(status);
	const char* format = B_TRANSLATE("The state could not be saved: %s.\n\nIf Wrennick quits now, "
	                                 "the changes made since the last save are lost.");
	int length = snprintf(NULL, 0, format, reason != NULL ? reason : "");
	char* text = length > 0 ? (char*)malloc(length + 1) : NULL;
	if (text != NULL)
		snprintf(text, length + 1, format, reason != NULL ? reason : "");
	free(reason);

	// Without the question the program keeps running: quitting stays the user's word.
	BAlert* alert = text == NULL
	                    ? NULL
	                    : new (std::nothrow)
	                          BAlert(B_TRANSLATE("Quit without saving?"), text,
	                                 B_TRANSLATE("Quit without saving"), B_TRANSLATE("Try again"),
	                                 NULL, B_WIDTH_AS_USUAL, B_STOP_ALERT);
	free(text);
	if (alert == NULL)
		return;
	BMessage* answer = new (std::nothrow) BMessage(kQuitAnswer);
	BInvoker* invoker = answer == NULL ? NULL : new (std::nothrow) BInvoker(answer, this);
	if (invoker == NULL) {
		delete answer;
		delete alert;
		return;
	}
	fAskingToQuit = true;
	alert->Go(invoker);
}

void WnApplication::ShowEntryWin()
{
	// While the state waits for its key, the unlock window stands for the main one.
	if (!fStateRead) {
		if (fUnlockMessenger.LockTarget()) {
			BLooper* looper = NULL;
			fUnlockMessenger.Target(&looper);
			BWindow* window = dynamic_cast<BWindow*>(looper);
			if (window != NULL)
				window->Activate(true);
			if (looper != NULL)
				looper->Unlock();
		}
		return;
	}
	if (fEntryWinMessenger.IsValid()) {
		// Locking keeps the window from going away while it is brought to the front.
		if (fEntryWinMessenger.LockTarget()) {
			BLooper* looper = NULL;
			fEntryWinMessenger.Target(&looper);
			BWindow* window = dynamic_cast<BWindow*>(looper);
			if (window != NULL)
				window->Activate(true);
			if (looper != NULL)
				looper->Unlock();
		}
		return;
	}

	WnEntryWindow* window = new (std::nothrow) WnEntryWindow(EntryWindowFrame());
	if (window == NULL)
		return;
	fEntryWinMessenger = BMessenger(window);
	window->Show();
}
