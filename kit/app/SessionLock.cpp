/*
 * Forwards both calls to the one process-wide SessionWatcher, which holds the targets.
 */
#include "SessionLock.h"

#include "SessionWatcher.h"

status_t watch_session_lock(BMessenger target)
{
	return SessionWatcher::Default().Watch(target);
}

status_t stop_watching_session_lock(BMessenger target)
{
	return SessionWatcher::Default().StopWatching(target);
}
