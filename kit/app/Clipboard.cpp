#include <Clipboard.h>

#include <Message.h>

#include "Display.h"

#include <new>
#include <string.h>
#include <string>

BClipboard* be_clipboard = NULL;

// There is one clipboard here, the desktop's, whatever its name.
// A clipboard without its data message (no memory) takes nothing: Data() is NULL and Clear()
// and Commit() report B_NO_MEMORY.
BClipboard::BClipboard(const char*) : fData(new (std::nothrow) BMessage), fLock("clipboard") {}

BClipboard::~BClipboard()
{
	delete fData;
}

bool BClipboard::Lock()
{
	return fLock.Lock();
}

void BClipboard::Unlock()
{
	fLock.Unlock();
}

status_t BClipboard::Clear()
{
	if (!fLock.IsLocked())
		return B_NOT_ALLOWED;
	if (fData == NULL)
		return B_NO_MEMORY;
	return fData->MakeEmpty();
}

status_t BClipboard::Commit()
{
	if (!fLock.IsLocked())
		return B_NOT_ALLOWED;
	if (fData == NULL)
		return B_NO_MEMORY;
	const void* bytes = NULL;
	ssize_t length = 0;
	if (fData->FindData("text/plain", B_MIME_TYPE, &bytes, &length) != B_OK)
		return B_OK; // nothing the desktop clipboard can hold
	// Exactly the item's bytes: no terminating zero is added, none is stripped.
	std::string text(static_cast<const char*>(bytes), (size_t)length);
	return display::ClipboardSetText(text) ? B_OK : B_ERROR;
}

BMessage* BClipboard::Data() const
{
	return fData;
}

bigtime_t BClipboard::SecretLife()
{
	return display::ClipboardSecretLifeMs() * (bigtime_t)1000;
}

void BClipboard::ForgetSecret()
{
	// The copy kept here goes too, wiped: nothing else of the secret is left in the process.
	if (fData != NULL && fLock.Lock()) {
		const void* bytes = NULL;
		ssize_t length = 0;
		if (fData->FindData("text/plain", B_MIME_TYPE, &bytes, &length) == B_OK && length > 0)
			memset(const_cast<void*>(bytes), 0, (size_t)length);
		fData->MakeEmpty();
		fLock.Unlock();
	}
	display::ClipboardForgetSecretNow();
}
