#ifndef _LOOPER_PORT_H
#define _LOOPER_PORT_H

// Kit-private: the part of a looper that may outlive it: its lock, its queue and its state.
// The looper list, messengers that are posting and threads that are waiting for the lock hold
// it by shared pointer, so none of them touches freed memory when the looper goes.

#include <Locker.h>

#include "MessageQueue.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

class BLooper;

// Where a looper is in its life. The only transitions:
//
//   from             to               by
//   LOOPER_NEW       LOOPER_RUNNING   Run, RunHere
//   LOOPER_NEW       LOOPER_ENDED     Quit or deletion before any loop ran
//   LOOPER_RUNNING   LOOPER_QUITTING  Quit, an agreed quit request, deletion
//   LOOPER_QUITTING  LOOPER_ENDED     the loop has returned
//
// NEW and RUNNING are registered: messengers reach the looper and posts are queued. Leaving
// them happens only under the looper's lock, so whoever holds the lock and sees the looper
// registered may use it until it unlocks. RUNNING and QUITTING have a loop on some thread.
enum looper_state
{
	LOOPER_NEW,
	LOOPER_RUNNING,
	LOOPER_QUITTING,
	LOOPER_ENDED
};

struct LooperPort
{
	BLocker fLock;
	BLooper* fLooper = NULL;
	MessageQueue fQueue;

	looper_state State() const { return fState.load(); }
	bool IsRegistered() const;
	bool HasLoop() const;

	// The one place the state changes: false, and nothing changed, when the table above does
	// not allow the step from the current state.
	bool Enter(looper_state to);
	// Unregistering: a running loop still has to return, a looper that never ran is over.
	// False when it had left already.
	bool Leave();
	void WaitUntilEnded();

private:
	bool EnterLocked(looper_state to);

	std::mutex fStateMutex;
	std::condition_variable fStateChanged;
	std::atomic<looper_state> fState{LOOPER_NEW};
};

#endif
