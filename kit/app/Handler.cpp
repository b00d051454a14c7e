#include <Handler.h>

#include <stdlib.h>
#include <string.h>

BHandler::BHandler(const char* name) : fName(NULL), fLooper(NULL)
{
	SetName(name);
}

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

void BHandler::SetName(const char* name)
{
	char* copy = name != NULL ? strdup(name) : NULL;
	free(fName);
	fName = copy;
}
