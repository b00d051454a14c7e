#include "RunnerThread.h"

#include <Message.h>
#include <new>

namespace {

// Far enough for any timer a program wants, near enough that the clock's nanoseconds cannot
// overflow however long the interval it is given.
const bigtime_t kLongestInterval = (bigtime_t)100 * 365 * 24 * 3600 * 1000000;

runner_time Later(runner_time from, bigtime_t interval)
{
	if (interval > kLongestInterval)
		interval = kLongestInterval;
	return from + std::chrono::microseconds(interval);
}

} // namespace

RunnerThread& RunnerThread::Default()
{
	// In storage of its own, never destroyed: nothing to allocate, nothing to fail.
	alignas(RunnerThread) static unsigned char storage[sizeof(RunnerThread)];
	static RunnerThread* thread = new (storage) RunnerThread;
	return *thread;
}

RunnerThread::RunnerThread() : fStopping(false) {}

status_t RunnerThread::Add(RunnerTimer* timer)
{
	status_t status = Start();
	if (status != B_OK)
		return status;
	std::lock_guard<std::mutex> guard(fMutex);
	Queue(timer, Later(std::chrono::steady_clock::now(), timer->interval));
	return B_OK;
}

void RunnerThread::Remove(RunnerTimer* timer)
{
	std::lock_guard<std::mutex> guard(fMutex);
	Unqueue(timer);
	timer->count = 0;
}

status_t RunnerThread::SetInterval(RunnerTimer* timer, bigtime_t interval)
{
	if (interval <= 0)
		return B_BAD_VALUE;
	status_t status = Start();
	if (status != B_OK)
		return status;
	std::lock_guard<std::mutex> guard(fMutex);
	if (timer->count == 0)
		return B_BAD_VALUE;
	timer->interval = interval;
	Unqueue(timer);
	Queue(timer, Later(std::chrono::steady_clock::now(), interval));
	return B_OK;
}

status_t RunnerThread::SetCount(RunnerTimer* timer, int32 count)
{
	if (count == 0 || count < -1)
		return B_BAD_VALUE;
	status_t status = Start();
	if (status != B_OK)
		return status;
	std::lock_guard<std::mutex> guard(fMutex);
	if (timer->count == 0)
		return B_BAD_VALUE;
	timer->count = count;
	return B_OK;
}

status_t RunnerThread::GetInfo(const RunnerTimer* timer, bigtime_t* interval, int32* count)
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (timer->count == 0)
		return B_BAD_VALUE;
	if (interval != NULL)
		*interval = timer->interval;
	if (count != NULL)
		*count = timer->count;
	return B_OK;
}

void RunnerThread::Queue(RunnerTimer* timer, runner_time due)
{
	timer->due = due;
	timer->place = fQueue.emplace(due, timer);
	timer->queued = true;
	// The thread may be waiting for a later message than this one.
	fChanged.notify_all();
}

void RunnerThread::Unqueue(RunnerTimer* timer)
{
	if (!timer->queued)
		return;
	fQueue.erase(timer->place);
	timer->queued = false;
}

status_t RunnerThread::Start()
{
	std::lock_guard<std::mutex> life(fLifeMutex);
	if (fThread.joinable())
		return B_OK;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fStopping = false;
	}
	fThread = std::thread([this] { Loop(); });
	return B_OK;
}

void RunnerThread::Stop()
{
	std::lock_guard<std::mutex> life(fLifeMutex);
	if (!fThread.joinable())
		return;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fStopping = true;
		fChanged.notify_all();
	}
	fThread.join();
}

bool RunnerThread::IsRunning()
{
	std::lock_guard<std::mutex> life(fLifeMutex);
	return fThread.joinable();
}

void RunnerThread::Loop()
{
	std::unique_lock<std::mutex> guard(fMutex);
	while (!fStopping) {
		if (fQueue.empty()) {
			fChanged.wait(guard);
			continue;
		}
		auto first = fQueue.begin();
		runner_time now = std::chrono::steady_clock::now();
		if (now < first->first) {
			// A copy: the wait reads it again after the mutex is back, and by then the timer
			// may be gone from the queue.
			runner_time due = first->first;
			fChanged.wait_until(guard, due);
			continue;
		}
		RunnerTimer* timer = first->second;
		fQueue.erase(first);
		timer->queued = false;
		// Posting takes only the target's queue; under this mutex, so that a runner being
		// deleted waits until its message is out, and none follows.
		if (timer->target.SendMessage(timer->message) == B_BAD_PORT_ID) {
			timer->count = 0;
			continue;
		}
		if (timer->count > 0)
			timer->count--;
		if (timer->count == 0)
			continue;
		// Each one an interval after the one before; one that is late does not bring a burst.
		runner_time next = Later(timer->due, timer->interval);
		if (next <= now)
			next = Later(now, timer->interval);
		Queue(timer, next);
	}
}
