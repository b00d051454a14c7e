#ifndef _MESSAGE_QUEUE_H
#define _MESSAGE_QUEUE_H

// Kit-private: a looper's queue. Posting takes only its short mutex, never the looper's lock.

#include <SupportDefs.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class BHandler;
class BMessage;

// Someone waiting for the loop to reach an entry: the sender of a quit request, or a fence.
struct LooperWaiter
{
	std::mutex fMutex;
	std::condition_variable fDone;
	bool fFinished = false;
	bool fRan = false;    // the loop got to the entry (rather than dropping it)
	bool fAgreed = false; // a quit request's answer
};

enum entry_kind
{
	ENTRY_MESSAGE,
	ENTRY_QUIT_AND_ANSWER,
	ENTRY_FENCE
};

// One queued item: a message, a quit request awaiting its answer, or an idle fence.
struct LooperEntry
{
	entry_kind fKind = ENTRY_MESSAGE;
	BMessage* fMessage = NULL;
	BHandler* fHandler = NULL;
	std::shared_ptr<LooperWaiter> fWaiter;
};

class MessageQueue
{
public:
	// B_BAD_PORT_ID once closed; the entry is then left to the caller, to discard.
	status_t Push(LooperEntry& entry);
	// Waits for the next entry; false once the queue is closed.
	bool Pop(LooperEntry* entry);
	// Refuses every later push and discards what is still queued.
	void Close();
	// The messages queued or being handled (idle fences aside), so that nothing the loop has
	// taken but not yet finished is missed.
	int32 CountMessages();

	static void Finish(const std::shared_ptr<LooperWaiter>& waiter, bool ran, bool agreed);
	// An entry the loop will never handle: its message goes, and whoever waits for it is told
	// the looper is gone (which, for a quit request, counts as agreeing).
	static void Discard(LooperEntry& entry);

private:
	std::mutex fMutex;
	std::condition_variable fChanged;
	std::deque<LooperEntry> fEntries;
	// The loop has taken a message and not finished handling it. Idle fences do not count.
	bool fInHand = false;
	bool fClosed = false;
};

#endif
