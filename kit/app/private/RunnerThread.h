#ifndef _RUNNER_THREAD_H
#define _RUNNER_THREAD_H

// Kit-private: the one thread that sends the messages of every BMessageRunner. It waits on a
// condition variable for the earliest message due, never polls, and posts by messenger under
// its own mutex, so that a runner deleted from any thread sends nothing once its destructor
// has taken the mutex.

#include <Messenger.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

class BMessage;

typedef std::chrono::steady_clock::time_point runner_time;

// One runner's schedule; the runner owns it, the thread only reaches it while it is queued.
// Everything in it is guarded by the thread's mutex.
struct RunnerTimer
{
	BMessenger target;
	BMessage* message = NULL; // owned
	bigtime_t interval = 0;
	int32 count = 0; // still to send; -1 for ever, 0 when done
	runner_time due;
	bool queued = false;
	std::multimap<runner_time, RunnerTimer*>::iterator place;
};

class RunnerThread
{
public:
	// The one of the process; never destroyed.
	static RunnerThread& Default();

	// Queues the timer's first message, interval from now.
	status_t Add(RunnerTimer* timer);
	// Takes the timer out: nothing is sent for it once this returns.
	void Remove(RunnerTimer* timer);
	status_t SetInterval(RunnerTimer* timer, bigtime_t interval);
	status_t SetCount(RunnerTimer* timer, int32 count);
	status_t GetInfo(const RunnerTimer* timer, bigtime_t* interval, int32* count);

	// Ends the thread (the application is going); the runners that remain keep their
	// schedules and send again once a runner is made or changed.
	void Stop();
	bool IsRunning();

private:
	RunnerThread();

	status_t Start();
	void Queue(RunnerTimer* timer, runner_time due);
	void Unqueue(RunnerTimer* timer);
	void Loop();

	// Start and Stop, one at a time; the thread never takes it.
	std::mutex fLifeMutex;
	std::mutex fMutex;
	std::condition_variable fChanged;
	std::multimap<runner_time, RunnerTimer*> fQueue;
	bool fStopping;
	std::thread fThread;
};

#endif
