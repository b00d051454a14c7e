#include <Looper.h>

#include <AppDefs.h>
#include <Message.h>

#include "LooperList.h"
#include "LooperPort.h"
#include "LooperPrivate.h"
#include "MessageQueue.h"

#include <chrono>
#include <future>
#include <new>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

thread_id CurrentThreadId()
{
	return (thread_id)syscall(SYS_gettid);
}

status_t PostEntry(LooperPort& port, BMessage* message, BHandler* handler)
{
	if (message == NULL)
		return B_BAD_VALUE;
	LooperEntry entry;
	entry.fMessage = message;
	entry.fHandler = handler;
	status_t status = port.fQueue.Push(entry);
	if (status != B_OK)
		MessageQueue::Discard(entry);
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
      fLoopThread(std::thread::id()), fDeleteOnQuit(true), fCurrent(NULL)
{
	fPort->fLooper = looper;
	fToken = looper_list::Add(fPort);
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
	bool left = port.Leave();
	if (left)
		looper_list::Remove(fToken);
	port.fLock.Unlock();
	if (left)
		port.fQueue.Close();
}

thread_id BLooperPrivate::Run()
{
	if (!fPort->Enter(LOOPER_RUNNING))
		return B_BAD_VALUE;
	std::promise<thread_id> started;
	std::future<thread_id> startedId = started.get_future();
	// The promise moves into the thread, so it is not destroyed while set_value runs. The port
	// is the thread's own: the loop may delete the looper, and this object with it.
	fThread = std::thread([this, port = fPort, started = std::move(started)]() mutable {
		fThreadId = CurrentThreadId();
		fLoopThread = std::this_thread::get_id();
		started.set_value(fThreadId.load());
		Loop();
		port->Enter(LOOPER_ENDED);
	});
	thread_id id = startedId.get();
	// The loop waits for this before it handles anything.
	if (fPort->fLock.IsLocked())
		fPort->fLock.Unlock();
	return id;
}

thread_id BLooperPrivate::RunHere()
{
	if (!fPort->Enter(LOOPER_RUNNING))
		return B_BAD_VALUE;
	fDeleteOnQuit = false;
	fThreadId = CurrentThreadId();
	fLoopThread = std::this_thread::get_id();
	if (fPort->fLock.IsLocked())
		fPort->fLock.Unlock();

	Loop();

	thread_id id = fThreadId.load();
	fLoopThread = std::thread::id();
	fPort->Enter(LOOPER_ENDED);
	return id;
}

void BLooperPrivate::Loop()
{
	LooperPort& port = *fPort;
	for (;;) {
		LooperEntry entry;
		if (!port.fQueue.Pop(&entry))
			return;
		if (entry.fKind == ENTRY_FENCE) {
			// Everything queued before it has been handled: this thread did it, in order.
			MessageQueue::Finish(entry.fWaiter, true, true);
			continue;
		}
		port.fLock.Lock();
		if (!port.IsRegistered()) {
			// Quit from another thread while this one waited for the lock.
			port.fLock.Unlock();
			MessageQueue::Discard(entry);
			return;
		}
		Dispatch(entry);
		// Only this thread, under the lock, can have quit it meanwhile: end after this message.
		if (!port.IsRegistered()) {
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
			MessageQueue::Finish(entry.fWaiter, true, true);
			looper->Quit();
		} else {
			MessageQueue::Finish(entry.fWaiter, true, false);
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
	delete fLooper; // and with it this object
	ReleaseAll(port->fLock);
}

void BLooperPrivate::Quit()
{
	if (IsLoopThread()) {
		// The loop sees the looper unregistered after this message, and ends.
		Unregister();
		return;
	}
	QuitFromOutside();
}

void BLooperPrivate::QuitFromOutside()
{
	std::shared_ptr<LooperPort> port = fPort;
	Unregister();
	int32 held = ReleaseAll(port->fLock);
	// The closed queue ends the loop, on its own thread or on the one in RunHere.
	if (fThread.joinable())
		fThread.join();
	port->WaitUntilEnded();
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
	if (!fPort->HasLoop())
		return B_OK;
	return WaitForFence(fPort, timeout);
}

status_t BLooperPrivate::WaitForFence(std::shared_ptr<LooperPort> port, bigtime_t timeout)
{
	LooperEntry entry;
	entry.fKind = ENTRY_FENCE;
	entry.fWaiter = std::make_shared<LooperWaiter>();
	std::shared_ptr<LooperWaiter> waiter = entry.fWaiter;
	if (port->fQueue.Push(entry) != B_OK)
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
	std::shared_ptr<LooperPort> port = looper_list::Find(token);
	if (!port)
		return NULL;
	port->fLock.Lock();
	if (!port->IsRegistered()) {
		port->fLock.Unlock();
		return NULL;
	}
	return port->fLooper;
}

bool BLooperPrivate::IsAlive(int32 token)
{
	return looper_list::Find(token) != NULL;
}

BLooper* BLooperPrivate::LooperFor(int32 token)
{
	std::shared_ptr<LooperPort> port = looper_list::Find(token);
	return port ? port->fLooper : NULL;
}

status_t BLooperPrivate::Post(int32 token, BMessage* message, BHandler* handler)
{
	std::shared_ptr<LooperPort> port = looper_list::Find(token);
	if (!port) {
		delete message;
		return B_BAD_PORT_ID;
	}
	return PostEntry(*port, message, handler);
}

status_t BLooperPrivate::WaitUntilIdle(int32 token, bigtime_t timeout)
{
	std::shared_ptr<LooperPort> port = looper_list::Find(token);
	if (!port)
		return B_BAD_PORT_ID;
	if (!port->HasLoop())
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
	if (message == NULL || message->InitCheck() != B_OK) {
		delete message;
		return B_NO_MEMORY;
	}
	return fPrivate->Post(message);
}

status_t BLooper::PostMessage(BMessage* message)
{
	if (message == NULL)
		return B_BAD_VALUE;
	BMessage* copy = new (std::nothrow) BMessage(*message);
	if (copy == NULL || copy->InitCheck() != B_OK) {
		delete copy;
		return B_NO_MEMORY;
	}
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
	// The caller's pointer may outlive the looper: it is looked up, never followed, until the
	// looper is known to be registered and is held.
	std::shared_ptr<LooperPort> port = looper_list::FindLooper(this);
	if (!port)
		return false;
	port->fLock.Lock();
	// Quit, or deleted, while this thread waited.
	if (!port->IsRegistered() || port->fLooper != this) {
		port->fLock.Unlock();
		return false;
	}
	return true;
}

void BLooper::Unlock()
{
	fPrivate->Locker().Unlock();
}

bool BLooperPrivate::PostQuitAndWait(int32 token, bool* agreed)
{
	bool answer = false;
	if (agreed == NULL)
		agreed = &answer;
	// Only locals from here on: the looper may be deleted while we wait.
	std::shared_ptr<LooperPort> port = looper_list::Find(token);
	if (!port) {
		*agreed = true;
		return false;
	}
	port->fLock.Lock();
	if (!port->IsRegistered()) {
		port->fLock.Unlock();
		*agreed = true;
		return false;
	}
	// Alive under its lock: the looper stays until we let go.
	BLooper* looper = port->fLooper;
	if (looper->Private()->IsLoopThread() || !port->HasLoop()) {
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
	entry.fMessage = new (std::nothrow) BMessage(B_QUIT_REQUESTED);
	if (entry.fMessage == NULL) {
		*agreed = false;
		return false;
	}
	entry.fWaiter = std::make_shared<LooperWaiter>();
	std::shared_ptr<LooperWaiter> waiter = entry.fWaiter;
	if (port->fQueue.Push(entry) != B_OK) {
		MessageQueue::Discard(entry);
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
	std::shared_ptr<LooperPort> port = looper_list::Find(token);
	if (!port)
		return 0;
	return port->fQueue.CountMessages();
}
