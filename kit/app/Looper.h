#ifndef _LOOPER_H
#define _LOOPER_H

#include <Handler.h>

class BMessage;
class BLooperPrivate;

// A message queue with a thread of its own that handles its messages one at a time, in the
// order they were posted, under the looper's recursive lock.
class BLooper : public BHandler
{
public:
	BLooper(const char* name = NULL);
	virtual ~BLooper();

	// Starts the looper's thread. The looper must be locked by the caller, as after
	// construction; Run unlocks it.
	virtual thread_id Run();

	// Stops the looper and deletes it. Called with the looper locked: from its own thread it
	// returns only as far as the message loop; from another thread it waits for the loop to end.
	virtual void Quit();
	virtual bool QuitRequested();

	// Queues a copy of the message, or a message with that code, and returns at once.
	status_t PostMessage(uint32 command);
	status_t PostMessage(BMessage* message);

	// Hands a message to its handler: B_QUIT_REQUESTED to QuitRequested (and Quit when it
	// agrees), everything else to MessageReceived.
	virtual void DispatchMessage(BMessage* message, BHandler* handler);

	BMessage* CurrentMessage() const;

	// False, touching nothing of the object, when the looper is deleted or quits before or
	// while the caller waits: a pointer kept from WindowAt() may be asked safely.
	bool Lock();
	void Unlock();

	// Kit-internal: what the kit's own classes need of a looper.
	BLooperPrivate* Private() const { return fPrivate; }

private:
	BLooperPrivate* fPrivate;
};

#endif
