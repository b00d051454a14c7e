#ifndef _LOCKER_H
#define _LOCKER_H

#include <SupportDefs.h>

class BLockerPrivate;

// A recursive lock: the thread that holds it may lock it again, and must unlock it as often.
class BLocker
{
public:
	BLocker(const char* name = NULL);
	virtual ~BLocker();

	// B_OK, or B_NO_MEMORY for a lock that could not be made: it is never taken.
	status_t InitCheck() const;

	bool Lock();
	status_t LockWithTimeout(bigtime_t timeout); // microseconds; B_TIMED_OUT
	void Unlock();
	bool IsLocked() const; // held by the calling thread

private:
	BLocker(const BLocker&);
	BLocker& operator=(const BLocker&);

	BLockerPrivate* fPrivate;
};

#endif
