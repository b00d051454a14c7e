#ifndef _APPLICATION_H
#define _APPLICATION_H

#include <AppDefs.h>
#include <Looper.h>
#include <Messenger.h>
#include <Roster.h>

class BWindow;
class LaunchGuard;

// The program's application: registered under a signature, its loop runs on the thread that
// calls Run(). Constructing it starts the display; a display that cannot be opened ends the
// process with one line on standard error and exit status 1.
class BApplication : public BLooper
{
public:
	// The application's flags, which the platform reads from the executable's resources. With
	// B_SINGLE_LAUNCH, a start that finds a copy of the application running for the same user
	// and settings folder hands itself to that copy and ends the process with status 0 here,
	// before the display is opened.
	// The application's name is the signature's last part ("Name" in
	// "application/x-vnd.Vendor-Name"), as the platform shows it. appId is the name the desktop
	// knows the application by: its desktop entry, its icon and its Wayland app id
	// ("org.example.Name"), which the platform would read from the executable's resources;
	// NULL for none.
	BApplication(const char* signature, uint32 appFlags, const char* appId = NULL);
	virtual ~BApplication();

	// Runs the message loop on the calling thread; returns once a quit request was accepted
	// and every window is gone.
	virtual thread_id Run();
	virtual void Quit();
	// Asks each window, on that window's own thread, whether it may close; windows that agree
	// close. True when all agreed.
	virtual bool QuitRequested();
	virtual void AboutRequested();
	virtual void MessageReceived(BMessage* message);
	// B_SILENT_RELAUNCH (a second start of a single-launch application) brings the shown
	// windows to the front, un-minimized, the first-created one ending in front.
	virtual void DispatchMessage(BMessage* message, BHandler* handler);

	BWindow* WindowAt(int32 index) const;

private:
	char* fSignature;
	LaunchGuard* fLaunchGuard;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;

#endif
