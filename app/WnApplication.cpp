#include "WnApplication.h"

#include <Window.h>

#include "WnEntryWindow.h"

#include <new>

const char* WnAppSig = "application/x-vnd.HFN-Wrennick";

WnApplication::WnApplication() : BApplication(WnAppSig, B_SINGLE_LAUNCH), fQuitting(false)
{
	ReadState();
	ShowEntryWin();
}

WnApplication::~WnApplication()
{
	fEntryWinMessenger = BMessenger();
}

void WnApplication::MessageReceived(BMessage* message)
{
	BApplication::MessageReceived(message);
}

bool WnApplication::QuitRequested()
{
	fQuitting = true;
	// A state that cannot be written does not keep the program from quitting.
	SaveState();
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

void WnApplication::ShowEntryWin()
{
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
