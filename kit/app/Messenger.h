#ifndef _MESSENGER_H
#define _MESSENGER_H

#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

// A reference to a looper that can be tested safely after the looper is gone.
class BMessenger
{
public:
	BMessenger();
	BMessenger(const BHandler* handler, const BLooper* looper = NULL, status_t* result = NULL);
	BMessenger(const BMessenger& other);
	~BMessenger();

	BMessenger& operator=(const BMessenger& other);
	// The same target: the same handler of the same looper.
	bool operator==(const BMessenger& other) const;
	bool operator!=(const BMessenger& other) const { return !(*this == other); }

	// True while the target looper exists.
	bool IsValid() const;
	// The target handler and its looper while it lives; NULL afterwards.
	BHandler* Target(BLooper** looper) const;
	bool LockTarget() const;

	status_t SendMessage(uint32 command) const;
	status_t SendMessage(BMessage* message) const;

private:
	BHandler* fHandler;
	int32 fLooperToken;
};

#endif
