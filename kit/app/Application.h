#ifndef _APPLICATION_H
#define _APPLICATION_H

#include <AppDefs.h>
#include <Looper.h>
#include <Messenger.h>

class BWindow;

// The program's application: registered under a signature, its loop runs on the thread that
// calls Run(). Constructing it starts the display; a display that cannot be opened ends the
// process with one line on standard error and exit status 1.
class BApplication : public BLooper
{
public:
	BApplication(const char* signature);
	virtual ~BApplication();

	// Runs the message loop on the calling thread; returns once a quit request was accepted
	// and every window is gone.
	virtual thread_id Run();
	virtual void Quit();
	// Asks each window, on that window's own thread, whether it may close; windows that agree
	// close. True when all agreed.
	virtual bool QuitRequested();
	virtual void ReadyToRun();
	virtual void AboutRequested();
	virtual void MessageReceived(BMessage* message);
	virtual void DispatchMessage(BMessage* message, BHandler* handler);

	const char* Signature() const;
	BWindow* WindowAt(int32 index) const;
	int32 CountWindows() const;

private:
	char* fSignature;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;

#endif
