#ifndef _LOOPER_PRIVATE_H
#define _LOOPER_PRIVATE_H

// Kit-private: the inside of a BLooper, and the registry (LooperList.h) through which messengers
// and the display reach loopers by token. Never included by program code.

#include <Locker.h>
#include <Looper.h>

#include <atomic>
#include <memory>
#include <thread>

class BHandler;
class BMessage;

struct LooperPort; // LooperPort.h
struct LooperEntry;

// One per looper, created by BLooper's constructor and deleted by its destructor.
//
// Rules that keep it free of deadlocks and dangling pointers:
// - Posting never takes the looper's lock: only the registry's and the queue's short mutexes.
//   The display thread posts through Post(token, ...) and never waits for a looper.
// - A looper is registered from construction until it starts to go (Quit, an agreed
//   PostQuitAndWait, or its destructor); see looper_state in LooperPort.h.
// - Code that may race with a looper's deletion locks it through LockLooper(token) (or
//   BMessenger::LockTarget); BLooper::Lock() on a kept pointer looks the looper up by address
//   first and fails once it is gone, never touching freed memory.
class BLooperPrivate
{
public:
	BLooperPrivate(BLooper* looper);
	~BLooperPrivate();

	BLooper* Looper() const { return fLooper; }
	// Unique over the whole run of the process; never reused.
	int32 Token() const { return fToken; }
	// The looper's recursive lock (BLooper::Lock and Unlock use it).
	BLocker& Locker() const;

	// Queues the message, taking ownership; wakes the loop. The message goes to handler, or to
	// the looper itself when handler is NULL. B_BAD_PORT_ID (and the message deleted) once the
	// looper is gone or going.
	status_t Post(BMessage* message, BHandler* handler = NULL);

	// Asks the looper, on its own thread, whether it may quit: posts B_QUIT_REQUESTED marked
	// as awaiting an answer and blocks until its thread has run QuitRequested() for it.
	// *agreed (may be NULL) is the answer. When it agreed, the looper is unregistered before
	// the answer is given, then quits and deletes itself on its own thread (this call may
	// return before the deletion has finished). Without a running thread, QuitRequested()
	// runs here under the looper's lock, and an agreeing looper is quit and deleted here.
	// Returns true when QuitRequested() ran for this request; false when the looper was gone
	// or went before it got to the request, *agreed being true then, since it is gone.
	// Called from the looper's own thread, it answers at once and the looper quits after the
	// current message. The caller must not hold the looper's lock while its thread runs: the
	// looper could not handle the request.
	bool PostQuitAndWait(bool* agreed);

	// Returns B_OK once every message posted before the call has been handled, B_TIMED_OUT
	// after timeout microseconds (negative: no limit). A looper without a running thread
	// counts as idle; a looper locked by someone else is not idle. On the looper's own thread:
	// B_WOULD_BLOCK.
	status_t WaitUntilIdle(bigtime_t timeout);

	// Runs the message loop on the calling thread (BApplication::Run). Like Run(), the caller
	// holds the lock and the loop releases it. Returns the loop's thread id once Quit() has
	// ended the loop; the looper is then unregistered but NOT deleted: its owner destroys it.
	thread_id RunHere();
	// Quit() ends the loop without deleting the looper (for a looper owned by someone else,
	// like the application object on main's stack). RunHere() sets it too.
	void KeepOnQuit() { fDeleteOnQuit = false; }

	// The message being dispatched on the looper's thread, NULL between messages.
	BMessage* CurrentMessage() const { return fCurrent; }
	thread_id Thread() const { return fThreadId.load(); }
	bool IsLoopThread() const;

	// Lets the kit attach a handler (a view) to its window's looper.
	static void SetHandlerLooper(BHandler* handler, BLooper* looper);

	// The registry, by token. All safe to call from any thread at any time.
	//
	// Locks the looper while it is registered, and returns it locked; NULL when it is gone, or
	// goes while the caller waits for the lock.
	static BLooper* LockLooper(int32 token);
	static bool IsAlive(int32 token);
	// The looper while it is registered, NULL otherwise. Not locked: only for identity, or
	// for callers that know the looper cannot go meanwhile.
	static BLooper* LooperFor(int32 token);
	// As Post() above, by token: B_BAD_PORT_ID (message deleted) when the looper is gone.
	static status_t Post(int32 token, BMessage* message, BHandler* handler = NULL);
	// As WaitUntilIdle() above, by token: B_BAD_PORT_ID when the looper is gone (or goes).
	static status_t WaitUntilIdle(int32 token, bigtime_t timeout);
	// As PostQuitAndWait() above, by token, safe against the looper going meanwhile: false
	// (and *agreed true) when it is gone or goes before it gets to the request.
	static bool PostQuitAndWait(int32 token, bool* agreed);
	// The number of messages queued or being handled (idle fences aside), so that nothing the
	// loop has taken but not yet finished is missed; 0 when the looper is gone.
	static int32 QueueLength(int32 token);

	// For BLooper's own members.
	thread_id Run();
	void Quit();
	void Unregister();

private:
	void Loop();
	void Dispatch(LooperEntry& entry);
	void EndOnLoopThread();
	void QuitFromOutside();
	static status_t WaitForFence(std::shared_ptr<LooperPort> port, bigtime_t timeout);

	BLooper* fLooper;
	int32 fToken;
	std::shared_ptr<LooperPort> fPort;
	std::thread fThread;
	std::atomic<thread_id> fThreadId;
	std::atomic<std::thread::id> fLoopThread;
	bool fDeleteOnQuit; // Quit() deletes the looper
	BMessage* fCurrent;
};

#endif
