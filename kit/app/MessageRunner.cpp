/*
 * Checks a runner's arguments and builds its timer, then leaves the sending to the shared
 * RunnerThread. The later calls pass the timer to that thread, after returning the constructor's
 * error if there was one.
 */
#include <MessageRunner.h>

#include <Message.h>

#include "RunnerThread.h"

#include <new>

BMessageRunner::BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
                               int32 count)
    : fTimer(NULL), fCStatus(B_NO_INIT)
{
	if (message == NULL || interval <= 0 || count == 0 || count < -1 || !target.IsValid()) {
		fCStatus = B_BAD_VALUE;
		return;
	}
	RunnerTimer* timer = new (std::nothrow) RunnerTimer;
	if (timer == NULL) {
		fCStatus = B_NO_MEMORY;
		return;
	}
	// The timer has its own copy, so the caller may change or delete its message afterwards.
	timer->message = new (std::nothrow) BMessage(*message);
	if (timer->message == NULL || timer->message->InitCheck() != B_OK) {
		delete timer->message;
		delete timer;
		fCStatus = B_NO_MEMORY;
		return;
	}
	timer->target = target;
	timer->interval = interval;
	timer->count = count;
	fCStatus = RunnerThread::Default().Add(timer);
	// A timer that was not added still belongs to this object. fTimer stays NULL, so the
	// destructor does not free it again.
	if (fCStatus != B_OK) {
		delete timer->message;
		delete timer;
		return;
	}
	fTimer = timer;
}

BMessageRunner::~BMessageRunner()
{
	if (fTimer == NULL)
		return;
	// Must come before the deletes, because the thread uses the timer and its message until it is
	// removed.
	RunnerThread::Default().Remove(fTimer);
	delete fTimer->message;
	delete fTimer;
}

status_t BMessageRunner::InitCheck() const
{
	return fCStatus;
}

status_t BMessageRunner::SetInterval(bigtime_t interval)
{
	if (fCStatus != B_OK)
		return fCStatus;
	return RunnerThread::Default().SetInterval(fTimer, interval);
}

status_t BMessageRunner::SetCount(int32 count)
{
	if (fCStatus != B_OK)
		return fCStatus;
	return RunnerThread::Default().SetCount(fTimer, count);
}

status_t BMessageRunner::GetInfo(bigtime_t* interval, int32* count) const
{
	if (fCStatus != B_OK)
		return fCStatus;
	return RunnerThread::Default().GetInfo(fTimer, interval, count);
}
