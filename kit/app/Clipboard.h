#ifndef _CLIPBOARD_H
#define _CLIPBOARD_H

#include <Locker.h>

class BMessage;

// The desktop clipboard. It is changed between Lock() and Unlock(); Clear() empties the data
// message, Commit() publishes it. A "text/plain" item becomes the desktop's text, byte for byte,
// marked as a secret so that clipboard managers keep it out of their histories. A secret does
// not linger: 30 seconds after the commit, and when the application quits, the desktop's
// clipboard is cleared if it still holds those bytes; whatever was copied since is left alone.
class BClipboard
{
public:
	BClipboard(const char* name);
	virtual ~BClipboard();

	bool Lock();
	void Unlock();

	status_t Clear();
	status_t Commit();
	BMessage* Data() const;
	// Clears the desktop's clipboard now if it still holds the secret last committed, as the
	// delay would later (whatever was copied since, elsewhere, is left alone), and wipes and
	// empties the data message.
	void ForgetSecret();
	// How long a committed secret stays on the desktop's clipboard, in microseconds.
	static bigtime_t SecretLife();

private:
	BClipboard(const BClipboard&);
	BClipboard& operator=(const BClipboard&);

	BMessage* fData;
	BLocker fLock;
};

extern BClipboard* be_clipboard;

#endif
