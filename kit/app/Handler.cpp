/*
 * Keeps a handler's own copy of its name, freed with it; the default MessageReceived() ignores
 * every message.
 */
#include <Handler.h>

#include <stdlib.h>
#include <string.h>

BHandler::BHandler(const char* name) : fName(name != NULL ? strdup(name) : NULL), fLooper(NULL) {}

BHandler::~BHandler()
{
	free(fName);
}

void BHandler::MessageReceived(BMessage*) {}

BLooper* BHandler::Looper() const
{
	return fLooper;
}

const char* BHandler::Name() const
{
	return fName;
}
