#ifndef _LAUNCH_GUARD_H
#define _LAUNCH_GUARD_H

// Kit-private: one running copy of a single-launch application for each user and settings
// folder.
//
// The running copy holds an exclusive lock (flock) on a lock file and listens on a Unix socket
// beside it. Both live in a folder of the application's own that only the user can enter,
// inside $XDG_RUNTIME_DIR when that is the user's alone, else inside the user's cache folder;
// never in a folder another user could have made or could replace, and never through a link.
// Their names carry a hash of the signature and of the resolved settings folder, so two
// settings folders never meet. A later start that finds the lock held connects, asks for
// activation and waits for the answer. The kernel drops the lock of a process that died, so a
// socket left behind by a crash is taken over by the next start. A start that cannot take the
// lock in a private folder does not run: it could be a second copy.

#include <SupportDefs.h>

#include <string>
#include <thread>

class BMessage;

class LaunchGuard
{
public:
	enum outcome
	{
		LAUNCH_RUN,         // this start runs, holding the lock
		LAUNCH_HANDED_OVER, // the running copy took the activation request
		LAUNCH_NO_ANSWER,   // a copy holds the lock but did not answer in time
		LAUNCH_NO_LOCK,     // no private folder, or no lock in it: this start must not run
	};

	// The folder where the lock file and the socket of the signature go, made when missing and
	// opened (the caller closes the handle); its path through *path. -1 when no private folder
	// can be had.
	static int OpenFolder(const char* signature, std::string* path);

	// Takes the lock and starts listening, posting B_SILENT_RELAUNCH to the application looper
	// for each request; *guard is the guard then. Or hands the start over to the copy that
	// holds the lock. Every outcome but a hand-over is told on standard error, in one line.
	static outcome Claim(const char* signature, int32 applicationToken, LaunchGuard** guard);
	// For BApplication's constructor: Claim, and the process ends when the start was handed
	// over (status 0), or when it must not run (status 1): the user is told in a notice, which
	// closes by itself after a few seconds when the running copy did not answer.
	static LaunchGuard* ClaimOrExit(const char* signature, int32 applicationToken);

	// The running copy's side of a relaunch: un-minimizes and activates the application's
	// shown windows, the first-created one last, so that the main window ends in front.
	static void BringWindowsToFront(const BMessage* request);

	// Stops listening, removes the socket and releases the lock.
	~LaunchGuard();

private:
	LaunchGuard(int folderFd, int lockFd, int listenFd, const std::string& socketName,
	            int32 applicationToken);
	LaunchGuard(const LaunchGuard&) = delete;
	LaunchGuard& operator=(const LaunchGuard&) = delete;

	void Listen();
	void Answer(int connection);

	int fFolderFd; // the folder of the lock and the socket
	int fLockFd;
	int fListenFd;
	int fStopFd; // eventfd: the listener ends
	std::string fSocketName;
	int32 fApplicationToken;
	std::thread fListener;
};

#endif
