#include <Locker.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <stdlib.h>
#include <string.h>
#include <thread>

// Owner and count are guarded by a plain mutex; waiters sleep on the condition variable until
// the count drops to zero, so a recursive lock with a timeout needs nothing more.
class BLockerPrivate
{
public:
	std::mutex fMutex;
	std::condition_variable fFree;
	std::thread::id fOwner;
	int32 fCount = 0;
	char* fName = NULL;
};

// Longer waits than this (about 31 years) are treated as waiting for ever, so that adding the
// timeout to the clock cannot overflow.
static const bigtime_t kForever = (bigtime_t)1000000 * 3600 * 24 * 365 * 31;

BLocker::BLocker(const char* name) : fPrivate(new (std::nothrow) BLockerPrivate)
{
	// The name is for reading only: a lock without one works the same.
	if (fPrivate != NULL && name != NULL)
		fPrivate->fName = strdup(name);
}

BLocker::~BLocker()
{
	if (fPrivate != NULL)
		free(fPrivate->fName);
	delete fPrivate;
}

status_t BLocker::InitCheck() const
{
	return fPrivate != NULL ? (status_t)B_OK : (status_t)B_NO_MEMORY;
}

bool BLocker::Lock()
{
	return LockWithTimeout(-1) == B_OK;
}

status_t BLocker::LockWithTimeout(bigtime_t timeout)
{
	if (fPrivate == NULL)
		return B_NO_MEMORY;
	std::thread::id self = std::this_thread::get_id();
	std::unique_lock<std::mutex> guard(fPrivate->fMutex);
	if (fPrivate->fCount > 0 && fPrivate->fOwner == self) {
		fPrivate->fCount++;
		return B_OK;
	}
	auto isFree = [this] { return fPrivate->fCount == 0; };
	if (timeout < 0 || timeout >= kForever)
		fPrivate->fFree.wait(guard, isFree);
	else if (!fPrivate->fFree.wait_for(guard, std::chrono::microseconds(timeout), isFree))
		return B_TIMED_OUT;
	fPrivate->fOwner = self;
	fPrivate->fCount = 1;
	return B_OK;
}

void BLocker::Unlock()
{
	if (fPrivate == NULL)
		return;
	std::lock_guard<std::mutex> guard(fPrivate->fMutex);
	// Only the holder may unlock; anyone else's call is a mistake that must not free the lock.
	if (fPrivate->fCount == 0 || fPrivate->fOwner != std::this_thread::get_id())
		return;
	if (--fPrivate->fCount > 0)
		return;
	fPrivate->fOwner = std::thread::id();
	fPrivate->fFree.notify_one();
}

bool BLocker::IsLocked() const
{
	if (fPrivate == NULL)
		return false;
	std::lock_guard<std::mutex> guard(fPrivate->fMutex);
	return fPrivate->fCount > 0 && fPrivate->fOwner == std::this_thread::get_id();
}
