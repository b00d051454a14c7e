#ifndef _LAUNCH_GUARD_H
#define _LAUNCH_GUARD_H

// Kit-private: one running copy of a single-launch application for each user and settings
// folder.
//
// The running copy holds an exclusive lock (flock) on a lock file and listens on a Unix socket
// beside it. Both live in a folder only the user can enter: $XDG_RUNTIME_DIR, or else
// /tmp/wrennick-<uid>; their names carry a hash of the signature and of the resolved settings
// folder, so two users or two settings folders never meet. A later start that finds the lock
// held connects, asks for activation and waits for the answer. The kernel drops the lock of a
// process that died, so a socket left behind by a crash is taken over by the next start.

#include <SupportDefs.h>

#include <string>
#include <thread>

class BMessage;

class LaunchGuard
{
public:
	enum outcome
	{
		LAUNCH_RUN,         // this start runs (guarded, or not when no private folder exists)
		LAUNCH_HANDED_OVER, // the running copy took the activation request
		LAUNCH_NO_ANSWER,   // a copy holds the lock but did not answer in time
	};

	// Where the lock file and the socket of the signature go. False when no private folder
	// with room for a socket name can be had.
	static bool PathsFor(const char* signature, std::string* lockPath, std::string* socketPath);

	// Takes the lock and starts listening, posting B_SILENT_RELAUNCH to the application looper
	// for each request; *guard is the guard then (NULL when this start runs unguarded). Or
	// hands the start over to the copy that holds the lock.
	static outcome Claim(const char* signature, int32 applicationToken, LaunchGuard** guard);
	// For BApplication's constructor: Claim, and the process ends when the start was handed
	// over (status 0) or the running copy does not answer (the user is told; status 1).
	static LaunchGuard* ClaimOrExit(const char* signature, int32 applicationToken);

	// The running copy's side of a relaunch: un-minimizes and activates the application's
	// shown windows, the first-created one last, so that the main window ends in front.
	static void BringWindowsToFront(const BMessage* request);

	// Stops listening, removes the socket and releases the lock.
	~LaunchGuard();

private:
	LaunchGuard(int lockFd, int listenFd, const std::string& socketPath, int32 applicationToken);
	LaunchGuard(const LaunchGuard&) = delete;
	LaunchGuard& operator=(const LaunchGuard&) = delete;

	void Listen();
	void Answer(int connection);

	int fLockFd;
	int fListenFd;
	int fStopFd; // eventfd: the listener ends
	std::string fSocketPath;
	int32 fApplicationToken;
	std::thread fListener;
};

#endif
