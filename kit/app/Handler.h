#ifndef _HANDLER_H
#define _HANDLER_H

#include <SupportDefs.h>

class BLooper;
class BMessage;

// Something that handles messages; it belongs to at most one looper.
class BHandler
{
public:
	BHandler(const char* name = NULL);
	virtual ~BHandler();

	virtual void MessageReceived(BMessage* message);

	BLooper* Looper() const;
	const char* Name() const;

private:
	friend class BLooper;
	friend class BLooperPrivate;

	BHandler(const BHandler&);
	BHandler& operator=(const BHandler&);

	char* fName;
	BLooper* fLooper;
};

#endif
