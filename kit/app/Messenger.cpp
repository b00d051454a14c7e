/*
 * Addresses a looper by token rather than by pointer, so a messenger may outlive its target. Each
 * use looks the token up again through BLooperPrivate, and a looper that has quit is simply not
 * found.
 */
#include <Messenger.h>

#include <Looper.h>
#include <Message.h>

#include "LooperPrivate.h"

#include <new>

BMessenger::BMessenger() : fHandler(NULL), fLooperToken(-1) {}

BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
    : fHandler(NULL), fLooperToken(-1)
{
	status_t status = B_OK;
	// A given looper takes precedence; otherwise the handler's own looper is used, and a handler
	// without one cannot be a target.
	const BLooper* target = looper != NULL ? looper : (handler != NULL ? handler->Looper() : NULL);
	if (handler == NULL && looper == NULL)
		status = B_BAD_VALUE;
	else if (target == NULL)
		status = B_BAD_HANDLER;
	else if (handler != NULL && looper != NULL && handler->Looper() != looper)
		status = B_MISMATCHED_VALUES;
	else {
		// Stays NULL when only a looper was given; the loop then dispatches to the looper itself.
		fHandler = const_cast<BHandler*>(handler);
		fLooperToken = target->Private()->Token();
	}
	if (result != NULL)
		*result = status;
}

BMessenger::BMessenger(const BMessenger& other)
    : fHandler(other.fHandler), fLooperToken(other.fLooperToken)
{
}

BMessenger::~BMessenger() {}

BMessenger& BMessenger::operator=(const BMessenger& other)
{
	fHandler = other.fHandler;
	fLooperToken = other.fLooperToken;
	return *this;
}

bool BMessenger::operator==(const BMessenger& other) const
{
	return fHandler == other.fHandler && fLooperToken == other.fLooperToken;
}

bool BMessenger::IsValid() const
{
	return fLooperToken >= 0 && BLooperPrivate::IsAlive(fLooperToken);
}

BHandler* BMessenger::Target(BLooper** looper) const
{
	BLooper* target = fLooperToken >= 0 ? BLooperPrivate::LooperFor(fLooperToken) : NULL;
	if (looper != NULL)
		*looper = target;
	// NULL can also mean that the looper itself is the target; the looper argument tells the two
	// apart.
	return target != NULL ? fHandler : NULL;
}

bool BMessenger::LockTarget() const
{
	// On true the looper is left locked, and the caller has to unlock it.
	return fLooperToken >= 0 && BLooperPrivate::LockLooper(fLooperToken) != NULL;
}

status_t BMessenger::SendMessage(uint32 command) const
{
	if (fLooperToken < 0)
		return B_BAD_PORT_ID;
	BMessage* message = new (std::nothrow) BMessage(command);
	if (message == NULL || message->InitCheck() != B_OK) {
		delete message;
		return B_NO_MEMORY;
	}
	return BLooperPrivate::Post(fLooperToken, message, fHandler);
}

status_t BMessenger::SendMessage(BMessage* message) const
{
	if (message == NULL)
		return B_BAD_VALUE;
	if (fLooperToken < 0)
		return B_BAD_PORT_ID;
	BMessage* copy = new (std::nothrow) BMessage(*message);
	if (copy == NULL || copy->InitCheck() != B_OK) {
		delete copy;
		return B_NO_MEMORY;
	}
	// Post takes over the copy and deletes it if the looper is gone, so nothing is freed here.
	return BLooperPrivate::Post(fLooperToken, copy, fHandler);
}
