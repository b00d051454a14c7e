#include <Clipboard.h>

#include <Message.h>

#include "Display.h"

#include <cstdlib>
#include <cstring>
#include <string>

BClipboard* be_clipboard = NULL;

BClipboard::BClipboard(const char* name)
    : fName(strdup(name != NULL ? name : "")), fData(new BMessage), fLock("clipboard")
{
}

BClipboard::~BClipboard()
{
	delete fData;
	free(fName);
}

bool BClipboard::Lock()
{
	return fLock.Lock();
}

void BClipboard::Unlock()
{
	fLock.Unlock();
}

bool BClipboard::IsLocked() const
{
	return fLock.IsLocked();
}

status_t BClipboard::Clear()
{
	if (!fLock.IsLocked())
		return B_NOT_ALLOWED;
	return fData->MakeEmpty();
}

status_t BClipboard::Commit()
{
	if (!fLock.IsLocked())
		return B_NOT_ALLOWED;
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

const char* BClipboard::Name() const
{
	return fName;
}
