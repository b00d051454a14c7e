#ifndef _SESSION_WATCHER_H
#define _SESSION_WATCHER_H

// Kit-private: the session lock's inside. One thread for the process runs a GLib main loop of
// its own, on which GIO's D-Bus delivers two signals: logind's Lock of this process's session
// (system bus) and the screen saver's ActiveChanged (session bus). Each becomes a
// B_SESSION_LOCKED message posted by messenger; the thread never takes a looper's lock.

#include <Messenger.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

class SessionWatcher
{
public:
	// The one of the process; never destroyed.
	static SessionWatcher& Default();

	status_t Watch(const BMessenger& target);
	status_t StopWatching(const BMessenger& target);

	// Ends the thread and forgets every watcher: the application is going.
	void Stop();
	bool IsRunning();
	// Waits until the thread listens on every bus it could reach (or gave up on it); false
	// after timeout microseconds. For the kit's tests, which signal only once it listens.
	bool WaitUntilListening(bigtime_t timeout);
	// The object path of the session whose Lock is listened to ("" when none), once listening.
	std::string SessionPath();

	// From the loop's signal handlers.
	void Locked(const char* source);

private:
	SessionWatcher();

	status_t Start();
	void Loop();

	// Start and Stop, one at a time; the thread never takes it.
	std::mutex fLifeMutex;
	std::mutex fMutex;
	std::condition_variable fChanged;
	std::vector<BMessenger> fTargets;
	bool fListening;
	std::string fSessionPath;
	GMainContext* fContext;
	GMainLoop* fLoop;
	std::thread fThread;
};

#endif
