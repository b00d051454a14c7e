#include <Application.h>

#include <Clipboard.h>
#include <Message.h>
#include <Window.h>

#include "Display.h"
#include "LaunchGuard.h"
#include "LooperPrivate.h"
#include "NodeWatcher.h"
#include "ProcessGuard.h"
#include "RunnerThread.h"
#include "SessionWatcher.h"
#include "WindowList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

BApplication* be_app = NULL;
BMessenger be_app_messenger;

namespace {

// How long Run waits for the windows that agreed to quit to finish going.
const bigtime_t kWindowsGoneTimeout = 10 * 1000 * 1000;

// The application's name in its signature: what follows the type, the "x-vnd." and the vendor
// ("application/x-vnd.Vendor-Name" is "Name"); the program's own name when that leaves
// nothing.
std::string NameOf(const char* signature)
{
	std::string name = signature != NULL ? signature : "";
	name = name.substr(name.find('/') + 1);
	if (name.compare(0, 6, "x-vnd.") == 0) {
		name = name.substr(6);
		size_t dash = name.find('-');
		if (dash != std::string::npos)
			name = name.substr(dash + 1);
	}
	return !name.empty() ? name : process_guard::ProgramName();
}

} // namespace

BApplication::BApplication(const char* signature, uint32 appFlags, const char* appId)
    : BLooper("application"), fSignature(strdup(signature != NULL ? signature : "")),
      fLaunchGuard(NULL)
{
	process_guard::Install();
	// Said before anything can show: a second start's notice bears the name too.
	display::SetApplication(NameOf(signature).c_str(), appId);
	// A second start of a single-launch application ends here, before the display is opened.
	if ((appFlags & B_LAUNCH_MASK) != B_MULTIPLE_LAUNCH)
		fLaunchGuard = LaunchGuard::ClaimOrExit(fSignature, Private()->Token());
	// No display: one line on stderr and the process ends here.
	display::Open();
	Private()->KeepOnQuit();
	display::SetQuitTarget(Private()->Token());
	be_app = this;
	be_app_messenger = BMessenger(this);
	be_clipboard = new (std::nothrow) BClipboard("system");
}

BApplication::~BApplication()
{
	// Windows left open go with the application, before the display does.
	for (int32 token : window_list::OpenTokens()) {
		if (BLooper* window = BLooperPrivate::LockLooper(token))
			window->Quit();
	}
	window_list::WaitUntilNone(kWindowsGoneTimeout);
	// The kit's own threads end with the application they serve.
	NodeWatcher::Default().Stop();
	RunnerThread::Default().Stop();
	SessionWatcher::Default().Stop();
	display::SetQuitTarget(0);
	display::Close();
	delete be_clipboard;
	be_clipboard = NULL;
	if (be_app == this) {
		be_app = NULL;
		be_app_messenger = BMessenger();
	}
	delete fLaunchGuard;
	free(fSignature);
}

thread_id BApplication::Run()
{
	thread_id id = Private()->RunHere();
	// The windows that agreed are on their way out; the display serves their last requests.
	window_list::WaitUntilNone(kWindowsGoneTimeout);
	display::SetQuitTarget(0);
	display::Close();
	return id;
}

void BApplication::Quit()
{
	BLooper::Quit();
}

bool BApplication::QuitRequested()
{
	// Each window answers on its own thread, one after the other; new windows that appear
	// meanwhile are asked too.
	std::vector<int32> asked;
	for (;;) {
		bool askedAny = false;
		for (int32 token : window_list::OpenTokens()) {
			if (std::find(asked.begin(), asked.end(), token) != asked.end())
				continue;
			asked.push_back(token);
			askedAny = true;
			bool agreed = true;
			BLooperPrivate::PostQuitAndWait(token, &agreed);
			if (!agreed)
				return false;
		}
		if (!askedAny)
			return true;
	}
}

void BApplication::AboutRequested() {}

void BApplication::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message != NULL && handler == this) {
		switch (message->what) {
		case B_ABOUT_REQUESTED:
			AboutRequested();
			return;
		case B_SILENT_RELAUNCH:
			LaunchGuard::BringWindowsToFront(message);
			return;
		}
	}
	BLooper::DispatchMessage(message, handler);
}

BWindow* BApplication::WindowAt(int32 index) const
{
	return window_list::OpenAt(index);
}
