/*
 * Passes entries from posting threads to the message loop in the order they were pushed. Closing
 * is final: Push then refuses, Pop returns false, and what was still queued is discarded.
 */
#include "MessageQueue.h"

#include <Message.h>

// The entry is moved from only on success; after a refusal the caller still owns its message.
status_t MessageQueue::Push(LooperEntry& entry)
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (fClosed)
		return B_BAD_PORT_ID;
	fEntries.push_back(std::move(entry));
	fChanged.notify_one();
	return B_OK;
}

bool MessageQueue::Pop(LooperEntry* entry)
{
	std::unique_lock<std::mutex> guard(fMutex);
	// Back for the next one: whatever was taken before has been handled.
	fInHand = false;
	fChanged.wait(guard, [this] { return fClosed || !fEntries.empty(); });
	if (fClosed)
		return false;
	*entry = std::move(fEntries.front());
	fEntries.pop_front();
	fInHand = entry->fKind != ENTRY_FENCE;
	return true;
}

void MessageQueue::Close()
{
	std::deque<LooperEntry> left;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fClosed = true;
		// Taken out first, so that messages are deleted and waiters answered without holding
		// fMutex.
		left.swap(fEntries);
		fChanged.notify_all();
	}
	for (LooperEntry& entry : left)
		Discard(entry);
}

int32 MessageQueue::CountMessages()
{
	std::lock_guard<std::mutex> guard(fMutex);
	int32 count = fInHand ? 1 : 0;
	for (const LooperEntry& entry : fEntries) {
		if (entry.fKind != ENTRY_FENCE)
			count++;
	}
	return count;
}

void MessageQueue::Finish(const std::shared_ptr<LooperWaiter>& waiter, bool ran, bool agreed)
{
	std::lock_guard<std::mutex> guard(waiter->fMutex);
	waiter->fFinished = true;
	waiter->fRan = ran;
	waiter->fAgreed = agreed;
	waiter->fDone.notify_all();
}

void MessageQueue::Discard(LooperEntry& entry)
{
	delete entry.fMessage;
	entry.fMessage = NULL;
	// Wakes the waiter with "did not run" but "agreed", since a looper that is gone has nothing
	// left to refuse.
	if (entry.fWaiter)
		Finish(entry.fWaiter, false, true);
}
