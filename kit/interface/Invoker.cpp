/*
 * Pairs an owned message with a messenger, and uses a separate flag to tell a target that was
 * never set, or was cleared, from one that was.
 */
#include <Invoker.h>

#include <Looper.h>
#include <Message.h>

BInvoker::BInvoker() : fMessage(NULL), fHasTarget(false) {}

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
    : fMessage(message), fHasTarget(false)
{
	SetTarget(handler, looper);
}

BInvoker::~BInvoker()
{
	delete fMessage;
}

status_t BInvoker::SetMessage(BMessage* message)
{
	// Setting the message already held must not delete it and then keep the dead pointer.
	if (message == fMessage)
		return B_OK;
	delete fMessage;
	fMessage = message;
	return B_OK;
}

BMessage* BInvoker::Message() const
{
	return fMessage;
}

uint32 BInvoker::Command() const
{
	return fMessage != NULL ? fMessage->what : 0;
}

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
	if (handler == NULL && looper == NULL) {
		fMessenger = BMessenger();
		fHasTarget = false;
		return B_OK;
	}
	status_t result = B_OK;
	fMessenger = BMessenger(handler, looper, &result);
	// Set even when the messenger reports an error, so Invoke() then returns what SendMessage()
	// says.
	fHasTarget = true;
	return result;
}

BHandler* BInvoker::Target(BLooper** looper) const
{
	if (!fHasTarget) {
		if (looper != NULL)
			*looper = NULL;
		return NULL;
	}
	return fMessenger.Target(looper);
}

status_t BInvoker::Invoke(BMessage* message)
{
	// A given message replaces the owned one for this call only, and is not deleted here.
	BMessage* sent = message != NULL ? message : fMessage;
	if (sent == NULL)
		return B_BAD_VALUE;
	if (!fHasTarget)
		return B_BAD_PORT_ID;
	return fMessenger.SendMessage(sent);
}
