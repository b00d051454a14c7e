#ifndef _OS_H
#define _OS_H

#include <SupportDefs.h>

// Threads. A thread is made suspended by spawn_thread, runs from resume_thread on, and is
// waited for, exactly once, by wait_for_thread, which gives its function's status.
typedef status_t (*thread_func)(void* data);

enum
{
	B_LOW_PRIORITY = 5,
	B_NORMAL_PRIORITY = 10,
};

// A new thread's id (positive), or B_NO_MEMORY. The name is for a debugger; the priority is
// taken as a hint only.
thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data);
// Starts it: B_OK, B_NO_MEMORY when the system gives no thread (the thread is then waited for
// as one that returned that status), B_BAD_VALUE for an id that is not a suspended thread.
status_t resume_thread(thread_id thread);
// Waits until it ended and lets it go: B_OK with its status in *returnValue (when not NULL),
// B_BAD_VALUE for an id that is not a thread. A thread never resumed is let go unrun, with
// B_INTERRUPTED as its status.
status_t wait_for_thread(thread_id thread, status_t* returnValue);

#endif
