#ifndef _INVOKER_H
#define _INVOKER_H

#include <Messenger.h>

class BHandler;
class BLooper;
class BMessage;

// Something that sends a message when invoked. It owns its message.
class BInvoker
{
public:
	BInvoker();
	BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = NULL);
	virtual ~BInvoker();

	// Takes ownership; the previous message is deleted.
	virtual status_t SetMessage(BMessage* message);
	BMessage* Message() const;
	uint32 Command() const;

	virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = NULL);
	BHandler* Target(BLooper** looper = NULL) const;

	// Posts a copy of the message (or of the given one) to the target; B_BAD_PORT_ID without
	// one. A control, a list or a menu item put in a window gets the window as its target,
	// unless the program set one.
	virtual status_t Invoke(BMessage* message = NULL);

private:
	BInvoker(const BInvoker&);
	BInvoker& operator=(const BInvoker&);

	BMessage* fMessage;
	BMessenger fMessenger;
	bool fHasTarget;
};

#endif
