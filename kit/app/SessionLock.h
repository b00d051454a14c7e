#ifndef _SESSION_LOCK_H
#define _SESSION_LOCK_H

#include <Messenger.h>
#include <SupportDefs.h>

// The code of the message sent to every watcher when the desktop session locks: the session
// manager locks the session, or the screen saver comes on. It carries the string "source":
// "session" or "screensaver".
enum
{
	B_SESSION_LOCKED = '_SLK',
};

// From now on target is sent a B_SESSION_LOCKED message each time the desktop session locks.
// The listening happens on a thread of the kit's, started by the first watch, so a caller never
// waits for the desktop's buses; a desktop without them sends nothing. Watching twice is
// watching once.
status_t watch_session_lock(BMessenger target);
// B_BAD_VALUE when target was not watching.
status_t stop_watching_session_lock(BMessenger target);

#endif
