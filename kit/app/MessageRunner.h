#ifndef _MESSAGE_RUNNER_H
#define _MESSAGE_RUNNER_H

#include <Messenger.h>
#include <SupportDefs.h>

class BMessage;
struct RunnerTimer;

// Sends a copy of a message to a target every interval microseconds, the first one interval
// after it is made, count times (-1: until it is deleted). One kit thread sends for every
// runner; it never takes a looper's lock. Once the target is gone, or the last message is
// sent, the runner is done: it sends nothing more, and SetInterval, SetCount and GetInfo answer
// B_BAD_VALUE.
class BMessageRunner
{
public:
	BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
	               int32 count = -1);
	// Stops it at once, from any thread: no message of it is sent after this returns.
	virtual ~BMessageRunner();

	// B_BAD_VALUE for no message, an interval that is not positive, a count that is neither
	// positive nor -1, or a target that is not there.
	status_t InitCheck() const;

	// The next message goes interval microseconds from now, and the others each interval
	// after it: setting it again puts the next message off.
	status_t SetInterval(bigtime_t interval);
	// The number of messages still to send from now on (-1: until deleted); the next one is
	// still due when it was.
	status_t SetCount(int32 count);
	// The interval and the number of messages still to send; either may be NULL.
	status_t GetInfo(bigtime_t* interval, int32* count) const;

private:
	BMessageRunner(const BMessageRunner&);
	BMessageRunner& operator=(const BMessageRunner&);

	RunnerTimer* fTimer;
	status_t fCStatus;
};

#endif
