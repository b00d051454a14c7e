/*
 * Moves a looper's port through its life in one direction: new, running, quitting, ended, with a
 * port that never ran going straight from new to ended. Changes are made under fStateMutex and
 * wake whoever waits for the end; the two queries only load fState.
 */
#include "LooperPort.h"

namespace {

bool Allowed(looper_state from, looper_state to)
{
	switch (from) {
	case LOOPER_NEW:
		return to == LOOPER_RUNNING || to == LOOPER_ENDED;
	case LOOPER_RUNNING:
		return to == LOOPER_QUITTING;
	case LOOPER_QUITTING:
		return to == LOOPER_ENDED;
	case LOOPER_ENDED:
		return false;
	}
	return false;
}

} // namespace

bool LooperPort::IsRegistered() const
{
	looper_state state = fState.load();
	return state == LOOPER_NEW || state == LOOPER_RUNNING;
}

bool LooperPort::HasLoop() const
{
	looper_state state = fState.load();
	return state == LOOPER_RUNNING || state == LOOPER_QUITTING;
}

bool LooperPort::Enter(looper_state to)
{
	std::lock_guard<std::mutex> guard(fStateMutex);
	return EnterLocked(to);
}

// True for just one caller: a second finds the port quitting or ended, so
// BLooperPrivate::Unregister removes the token and closes the queue once.
bool LooperPort::Leave()
{
	std::lock_guard<std::mutex> guard(fStateMutex);
	looper_state now = fState.load();
	if (now == LOOPER_RUNNING)
		return EnterLocked(LOOPER_QUITTING);
	if (now == LOOPER_NEW)
		return EnterLocked(LOOPER_ENDED);
	return false;
}

void LooperPort::WaitUntilEnded()
{
	std::unique_lock<std::mutex> guard(fStateMutex);
	fStateChanged.wait(guard, [this] { return fState.load() == LOOPER_ENDED; });
}

bool LooperPort::EnterLocked(looper_state to)
{
	if (!Allowed(fState.load(), to))
		return false;
	fState.store(to);
	fStateChanged.notify_all();
	return true;
}
