#include <Application.h>

#include <Clipboard.h>
#include <Message.h>
#include <Window.h>

#include "Display.h"
#include "LaunchGuard.h"
#include "LooperPrivate.h"
#include "ProcessGuard.h"
#include "WindowList.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

BApplication* be_app = NULL;
BMessenger be_app_messenger;

namespace {

// How long Run waits for the windows that agreed to quit to finish going.
const bigtime_t kWindowsGoneTimeout = 10 * 1000 * 1000;

// The process's arguments, as the platform hands them to the application. glibc calls the
// functions of .init_array with main's argc and argv. Made on first use: this file's own
// static initialization may run after KeepArguments.
std::vector<std::string>& Arguments()
{
	static std::vector<std::string> arguments;
	return arguments;
}

void KeepArguments(int argc, char** argv, char**)
{
	for (int i = 0; i < argc && argv != NULL && argv[i] != NULL; i++)
		Arguments().push_back(argv[i]);
}

typedef void (*InitFunction)(int, char**, char**);
__attribute__((section(".init_array"), used)) InitFunction gKeepArguments = KeepArguments;

void FillArgvMessage(BMessage* message)
{
	message->AddInt32("argc", (int32)Arguments().size());
	for (const std::string& argument : Arguments())
		message->AddString("argv", argument.c_str());
	char cwd[PATH_MAX];
	if (getcwd(cwd, sizeof(cwd)) != NULL)
		message->AddString("cwd", cwd);
}

// Calls ArgvReceived with the strings of the message; argv ends with a NULL.
void DeliverArgv(BApplication* application, BMessage* message)
{
	int32 argc = 0;
	if (message->FindInt32("argc", &argc) != B_OK || argc < 1)
		return;
	std::vector<char*> argv;
	for (int32 i = 0; i < argc; i++) {
		const char* argument = NULL;
		if (message->FindString("argv", i, &argument) != B_OK)
			break;
		argv.push_back(strdup(argument));
	}
	int32 count = (int32)argv.size();
	argv.push_back(NULL);
	if (count == argc)
		application->ArgvReceived(count, argv.data());
	for (char* argument : argv)
		free(argument);
}

} // namespace

BApplication::BApplication(const char* signature) : BApplication(signature, B_MULTIPLE_LAUNCH) {}

BApplication::BApplication(const char* signature, uint32 appFlags)
    : BLooper("application"), fSignature(strdup(signature != NULL ? signature : "")),
      fLaunchGuard(NULL)
{
	process_guard::Install();
	// A second start of a single-launch application ends here, before the display is opened.
	if ((appFlags & B_LAUNCH_MASK) != B_MULTIPLE_LAUNCH)
		fLaunchGuard = LaunchGuard::ClaimOrExit(fSignature, Private()->Token());
	// No display: one line on stderr and the process ends here.
	display::Open();
	Private()->KeepOnQuit();
	display::SetQuitTarget(Private()->Token());
	be_app = this;
	be_app_messenger = BMessenger(this);
	be_clipboard = new BClipboard("system");
}

BApplication::~BApplication()
{
	// Windows left open go with the application, before the display does.
	for (int32 token : window_list::OpenTokens()) {
		if (BLooper* window = BLooperPrivate::LockLooper(token))
			window->Quit();
	}
	window_list::WaitUntilNone(kWindowsGoneTimeout);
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
	if (Arguments().size() > 1) {
		BMessage arguments(B_ARGV_RECEIVED);
		FillArgvMessage(&arguments);
		PostMessage(&arguments);
	}
	PostMessage(B_READY_TO_RUN);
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

void BApplication::ArgvReceived(int32, char**) {}

void BApplication::ReadyToRun() {}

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
		case B_ARGV_RECEIVED:
			DeliverArgv(this, message);
			return;
		case B_READY_TO_RUN:
			ReadyToRun();
			return;
		case B_SILENT_RELAUNCH:
			LaunchGuard::BringWindowsToFront(message);
			return;
		}
	}
	BLooper::DispatchMessage(message, handler);
}

const char* BApplication::Signature() const
{
	return fSignature;
}

BWindow* BApplication::WindowAt(int32 index) const
{
	return window_list::OpenAt(index);
}

int32 BApplication::CountWindows() const
{
	return window_list::CountOpen();
}
