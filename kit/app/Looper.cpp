#include <Looper.h>

#include <AppDefs.h>
#include <Message.h>

#include "LooperPrivate.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <new>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>

// Someone waiting for the loop to reach an entry: the sender of a quit request, or a fence.
struct LooperWaiter
{
	std::mutex fMutex;
	std::condition_variable fDone;
	bool fFinished = false;
	bool fRan = false;    // the loop got to the entry (rather than dropping it)
	bool fAgreed = false; // a quit request's answer
};

enum entry_kind
{
	ENTRY_MESSAGE,
	ENTRY_QUIT_AND_ANSWER,
	ENTRY_FENCE
};

struct LooperEntry
{
	entry_kind fKind = ENTRY_MESSAGE;
	BMessage* fMessage = NULL;
	BHandler* fHandler = NULL;
	std::shared_ptr<LooperWaiter> fWaiter;
};

struct LooperPort
{
	BLocker fLock;
	BLooper* fLooper = NULL;
	// Written only while fLock is held; see LooperPrivate.h.
	std::atomic<bool> fAlive{true};
	// A thread runs the loop (Run or RunHere) and has not finished it.
	std::atomic<bool> fRunning{false};

	std::mutex fQueueMutex;
	std::condition_variable fQueueChanged;
	std::deque<LooperEntry> fQueue;
	// The loop has taken a message and not finished handling it. Idle fences do not count.
	bool fInHand = false;
	bool fClosed = false;
	// For RunHere: set when the loop on the caller's thread has returned.
	bool fLoopEnded = false;
};

namespace {

struct Registry
{
	std::mutex fMutex;
	std::unordered_map<int32, std::shared_ptr<LooperPort>> fPorts;
	int32 fNextToken = 1;
};

// Never destroyed, so loopers and messengers that outlive static destruction stay safe.
Registry& TheRegistry()
{
	static Registry* registry = new Registry;
	return *registry;
}

std::shared_ptr<LooperPort> FindPort(int32 token)
{
	Registry& registry = TheRegistry();
	std::lock_guard<std::mutex> guard(registry.fMutex);
	auto found = registry.fPorts.find(token);
	if (found == registry.fPorts.end())
		return NULL;
	return found->second;
}

thread_id CurrentThreadId()
{
	return (thread_id)syscall(SYS_gettid);
}

void Finish(const std::shared_ptr<LooperWaiter>& waiter, bool ran, bool agreed)
{
	std::lock_guard<std::mutex> guard(waiter->fMutex);
	waiter->fFinished = true;
	waiter->fRan = ran;
	waiter->fAgreed = agreed;
	waiter->fDone.notify_all();
}

// An entry the loop will never handle: its message goes, and whoever waits for it is told the
// looper is gone (which, for a quit request, counts as agreeing).
void Discard(LooperEntry& entry)
{
	delete entry.fMessage;
	entry.fMessage = NULL;
	if (entry.fWaiter)
		Finish(entry.fWaiter, false, true);
}

// On failure the entry is left to the caller, to discard.
status_t Push(LooperPort& port, LooperEntry& entry)
{
	std::lock_guard<std::mutex> guard(port.fQueueMutex);
	if (port.fClosed)
		return B_BAD_PORT_ID;
	port.fQueue.push_back(std::move(entry));
	port.fQueueChanged.notify_one();
	return B_OK;
}

// Waits for the next entry; false once the queue is closed.
bool Pop(LooperPort& port, LooperEntry* entry)
{
	std::unique_lock<std::mutex> guard(port.fQueueMutex);
	// Back for the next one: whatever was taken before has been handled.
	port.fInHand = false;
	port.fQueueChanged.wait(guard, [&port] { return port.fClosed || !port.fQueue.empty(); });
	if (port.fClosed)
		return false;
	*entry = std::move(port.fQueue.front());
	port.fQueue.pop_front();
	port.fInHand = entry->fKind != ENTRY_FENCE;
	return true;
}

void Close(LooperPort& port)
{
	std::deque<LooperEntry> left;
	{
		std::lock_guard<std::mutex> guard(port.fQueueMutex);
		port.fClosed = true;
		left.swap(port.fQueue);
		port.fQueueChanged.notify_all();
	}
	for (LooperEntry& entry : left)
		Discard(entry);
}

status_t PostEntry(LooperPort& port, BMessage* message, BHandler* handler)
{
	if (message == NULL)
		return B_BAD_VALUE;
	LooperEntry entry;
	entry.fMessage = message;
	entry.fHandler = handler;
	status_t status = Push(port, entry);
	if (status != B_OK)
		Discard(entry);
	return status;
}

// Releases every hold the calling thread has on the lock; returns how many there were.
int32 ReleaseAll(BLocker& lock)
{
	int32 held = 0;
	while (lock.IsLocked()) {
		lock.Unlock();
		held++;
	}
	return held;
}

} // namespace

// #pragma mark - BLooperPrivate

BLooperPrivate::BLooperPrivate(BLooper* looper)
    : fLooper(looper), fToken(-1), fPort(std::make_shared<LooperPort>()), fThreadId(-1),
      fLoopThread(std::thread::id()), fHereLoop(false), fDeleteOnQuit(true), fEndLoop(false),
      fCurrent(NULL)
{
	fPort->fLooper = looper;
	Registry& registry = TheRegistry();
	std::lock_guard<std::mutex> guard(registry.fMutex);
	fToken = registry.fNextToken++;
	registry.fPorts[fToken] = fPort;
}

BLooperPrivate::~BLooperPrivate()
{
	Unregister();
	if (!fThread.joinable())
		return;
	if (IsLoopThread()) {
		fThread.detach();
		return;
	}
	// Deleted directly while its thread runs: the closed queue ends the loop; wait for it.
	int32 held = ReleaseAll(fPort->fLock);
	fThread.join();
	while (held-- > 0)
		fPort->fLock.Lock();
}

BLocker& BLooperPrivate::Locker() const
{
	return fPort->fLock;
}

bool BLooperPrivate::IsLoopThread() const
{
	return fLoopThread.load() == std::this_thread::get_id();
}

status_t BLooperPrivate::Post(BMessage* message, BHandler* handler)
{
	return PostEntry(*fPort, message, handler);
}

void BLooperPrivate::Unregister()
{
	LooperPort& port = *fPort;
	port.fLock.Lock();
	bool wasAlive = port.fAlive.exchange(false);
	if (wasAlive) {
		Registry& registry = TheRegistry();
		std::lock_guard<std::mutex> guard(registry.fMutex);
		registry.fPorts.erase(fToken);
	}
	port.fLock.Unlock();
	if (wasAlive)
		Close(port);
}

thread_id BLooperPrivate::Run()
{
	if (fPort->fRunning.load() || !fPort->fAlive.load())
		return B_BAD_VALUE;
	fPort->fRunning = true;
	std::promise<thread_id> started;
	std::future<thread_id> startedId = started.get_future();
	// The promise moves into the thread, so it is not destroyed while set_value runs.
	fThread = std::thread([this, started = std::move(started)]() mutable {
		fThreadId = CurrentThreadId();
		fLoopThread = std::this_thread::get_id();
		started.set_value(fThreadId.load());
		Loop();
	});
	thread_id id = startedId.get();
	// The loop waits for this before it handles anything.
	if (fPort->fLock.IsLocked())
		fPort->fLock.Unlock();
	return id;
}

thread_id BLooperPrivate::RunHere()
{
	if (fPort->fRunning.load() || !fPort->fAlive.load())
		return B_BAD_VALUE;
	fHereLoop = true;
	fDeleteOnQuit = false;
	fPort->fRunning = true;
	fThreadId = CurrentThreadId();
	fLoopThread = std::this_thread::get_id();
	if (fPort->fLock.IsLocked())
		fPort->fLock.Unlock();

	Loop();

	thread_id id = fThreadId.load();
	fLoopThread = std::thread::id();
	fPort->fRunning = false;
	std::lock_guard<std::mutex> guard(fPort->fQueueMutex);
	fPort->fLoopEnded = true;
	fPort->fQueueChanged.notify_all();
	return id;
}

void BLooperPrivate::Loop()
{
	LooperPort& port = *fPort;
	for (;;) {
		LooperEntry entry;
		if (!Pop(port, &entry))
			return;
		if (entry.fKind == ENTRY_FENCE) {
			// Everything queued before it has been handled: this thread did it, in order.
			Finish(entry.fWaiter, true, true);
			continue;
		}
		port.fLock.Lock();
		if (!port.fAlive.load()) {
			// Quit from another thread while this one waited for the lock.
			port.fLock.Unlock();
			Discard(entry);
			return;
		}
		Dispatch(entry);
		if (fEndLoop) {
			if (fDeleteOnQuit) {
				EndOnLoopThread();
				return;
			}
			ReleaseAll(port.fLock);
			return;
		}
		port.fLock.Unlock();
	}
}

void BLooperPrivate::Dispatch(LooperEntry& entry)
{
	BLooper* looper = fLooper;
	fCurrent = entry.fMessage;
	if (entry.fKind == ENTRY_QUIT_AND_ANSWER) {
		bool agreed = looper->QuitRequested();
		if (agreed) {
			// Gone for every messenger before the asker goes on.
			Unregister();
			Finish(entry.fWaiter, true, true);
			looper->Quit();
		} else {
			Finish(entry.fWaiter, true, false);
		}
	} else {
		looper->DispatchMessage(entry.fMessage, entry.fHandler != NULL ? entry.fHandler : looper);
	}
	fCurrent = NULL;
	delete entry.fMessage;
	entry.fMessage = NULL;
}

// The loop's own thread deletes its looper, under the lock, and ends.
void BLooperPrivate::EndOnLoopThread()
{
	std::shared_ptr<LooperPort> port = fPort;
	fThread.detach();
	port->fRunning = false;
	delete fLooper; // and with it this object
	ReleaseAll(port->fLock);
}

void BLooperPrivate::Quit()
{
	if (IsLoopThread()) {
		Unregister();
		fEndLoop = true;
		return;
	}
	QuitFromOutside();
}

void BLooperPrivate::QuitFromOutside()
{
	std::shared_ptr<LooperPort> port = fPort;
	Unregister();
	int32 held = ReleaseAll(port->fLock);
	if (port->fRunning.load()) {
		if (fHereLoop) {
			std::unique_lock<std::mutex> guard(port->fQueueMutex);
			port->fQueueChanged.wait(guard, [&port] { return port->fLoopEnded; });
		} else if (fThread.joinable()) {
			fThread.join();
			port->fRunning = false;
		}
	}
	if (!fDeleteOnQuit) {
		while (held-- > 0)
			port->fLock.Lock();
		return;
	}
	port->fLock.Lock();
	delete fLooper;
	ReleaseAll(port->fLock);
}

bool BLooperPrivate::PostQuitAndWait(bool* agreed)
{
	return PostQuitAndWait(fToken, agreed);
}

status_t BLooperPrivate::WaitUntilIdle(bigtime_t timeout)
{
	if (IsLoopThread())
		return B_WOULD_BLOCK;
	if (!fPort->fRunning.load())
		return B_OK;
	return WaitForFence(fPort, timeout);
}

status_t BLooperPrivate::WaitForFence(std::shared_ptr<LooperPort> port, bigtime_t timeout)
{
	LooperEntry entry;
	entry.fKind = ENTRY_FENCE;
	entry.fWaiter = std::make_shared<LooperWaiter>();
	std::shared_ptr<LooperWaiter> waiter = entry.fWaiter;
	if (Push(*port, entry) != B_OK)
		return B_BAD_PORT_ID;
	std::unique_lock<std::mutex> guard(waiter->fMutex);
	auto finished = [&waiter] { return waiter->fFinished; };
	if (timeout < 0)
		waiter->fDone.wait(guard, finished);
	else if (!waiter->fDone.wait_for(guard, std::chrono::microseconds(timeout), finished))
		return B_TIMED_OUT;
	return waiter->fRan ? (status_t)B_OK : (status_t)B_BAD_PORT_ID;
}

void BLooperPrivate::SetHandlerLooper(BHandler* handler, BLooper* looper)
{
	if (handler != NULL)
		handler->fLooper = looper;
}

BLooper* BLooperPrivate::LockLooper(int32 token)
{
	std::shared_ptr<LooperPort> port = FindPort(token);
	if (!port)
		return NULL;
	port->fLock.Lock();
	if (!port->fAlive.load()) {
		port->fLock.Unlock();
		return NULL;
	}
	return port->fLooper;
}

bool BLooperPrivate::IsAlive(int32 token)
{
	return FindPort(token) != NULL;
}

BLooper* BLooperPrivate::LooperFor(int32 token)
{
	std::shared_ptr<LooperPort> port = FindPort(token);
	return port ? port->fLooper : NULL;
}

status_t BLooperPrivate::Post(int32 token, BMessage* message, BHandler* handler)
{
	std::shared_ptr<LooperPort> port = FindPort(token);
	if (!port) {
		delete message;
		return B_BAD_PORT_ID;
	}
	return PostEntry(*port, message, handler);
}

status_t BLooperPrivate::WaitUntilIdle(int32 token, bigtime_t timeout)
{
	std::shared_ptr<LooperPort> port = FindPort(token);
	if (!port)
		return B_BAD_PORT_ID;
	if (!port->fRunning.load())
		return B_OK;
	return WaitForFence(port, timeout);
}

// #pragma mark - BLooper

BLooper::BLooper(const char* name) : BHandler(name), fPrivate(NULL)
{
	fLooper = this;
	fPrivate = new BLooperPrivate(this);
	// Created locked, as on the platform: Run() releases it.
	fPrivate->Locker().Lock();
}

BLooper::~BLooper()
{
	delete fPrivate;
}

thread_id BLooper::Run()
{
	return fPrivate->Run();
}

void BLooper::Quit()
{
	fPrivate->Quit();
}

bool BLooper::QuitRequested()
{
	return true;
}

status_t BLooper::PostMessage(uint32 command)
{
	BMessage* message = new (std::nothrow) BMessage(command);
	if (message == NULL)
		return B_NO_MEMORY;
	return fPrivate->Post(message);
}

status_t BLooper::PostMessage(BMessage* message)
{
	if (message == NULL)
		return B_BAD_VALUE;
	BMessage* copy = new (std::nothrow) BMessage(*message);
	if (copy == NULL)
		return B_NO_MEMORY;
	return fPrivate->Post(copy);
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message == NULL || handler == NULL)
		return;
	if (message->what == B_QUIT_REQUESTED && handler == this) {
		if (QuitRequested())
			Quit();
		return;
	}
	handler->MessageReceived(message);
}

BMessage* BLooper::CurrentMessage() const
{
	return fPrivate->CurrentMessage();
}

bool BLooper::Lock()
{
	return fPrivate->Locker().Lock();
}

void BLooper::Unlock()
{
	fPrivate->Locker().Unlock();
}

bool BLooper::IsLocked() const
{
	return fPrivate->Locker().IsLocked();
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
	return fPrivate->Locker().LockWithTimeout(timeout);
}

thread_id BLooper::Thread() const
{
	return fPrivate->Thread();
}

bool BLooperPrivate::PostQuitAndWait(int32 token, bool* agreed)
{
	bool answer = false;
	if (agreed == NULL)
		agreed = &answer;
	// Only locals from here on: the looper may be deleted while we wait.
	std::shared_ptr<LooperPort> port = FindPort(token);
	if (!port) {
		*agreed = true;
		return false;
	}
	port->fLock.Lock();
	if (!port->fAlive.load()) {
		port->fLock.Unlock();
		*agreed = true;
		return false;
	}
	// Alive under its lock: the looper stays until we let go.
	BLooper* looper = port->fLooper;
	if (looper->Private()->IsLoopThread() || !port->fRunning.load()) {
		// No other thread could answer: ask here. On the loop thread an agreeing looper ends
		// after the current message.
		*agreed = looper->QuitRequested();
		if (*agreed)
			looper->Quit();
		// Quit from here released everything and deleted the looper; in every other case
		// (refused, kept, on the loop thread) our own hold is still there.
		if (port->fLock.IsLocked())
			port->fLock.Unlock();
		return true;
	}
	port->fLock.Unlock();

	LooperEntry entry;
	entry.fKind = ENTRY_QUIT_AND_ANSWER;
	entry.fMessage = new BMessage(B_QUIT_REQUESTED);
	entry.fWaiter = std::make_shared<LooperWaiter>();
	std::shared_ptr<LooperWaiter> waiter = entry.fWaiter;
	if (Push(*port, entry) != B_OK) {
		Discard(entry);
		*agreed = true;
		return false;
	}
	std::unique_lock<std::mutex> guard(waiter->fMutex);
	waiter->fDone.wait(guard, [&waiter] { return waiter->fFinished; });
	*agreed = waiter->fAgreed;
	return waiter->fRan;
}

int32 BLooperPrivate::QueueLength(int32 token)
{
	std::shared_ptr<LooperPort> port = FindPort(token);
	if (!port)
		return 0;
	std::lock_guard<std::mutex> guard(port->fQueueMutex);
	int32 count = port->fInHand ? 1 : 0;
	for (const LooperEntry& entry : port->fQueue) {
		if (entry.fKind != ENTRY_FENCE)
			count++;
	}
	return count;
}
