// The application's windows: the open ones in creation order, and how many window objects are
// alive, which Run and the application's end wait on.

#include "WindowList.h"

#include <Window.h>

#include "LooperPrivate.h"
#include "WindowPrivate.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The mutex guards both the list and the count. They differ while a window is closing: with two
// windows, one of them quitting, open holds one and alive is still 2.
struct WindowListState
{
	std::mutex mutex;
	std::condition_variable changed;
	std::vector<BWindow*> open;
	int32 alive = 0;
};

WindowListState& TheList()
{
	// In storage of its own, never destroyed: nothing to allocate, nothing to fail.
	alignas(WindowListState) static unsigned char storage[sizeof(WindowListState)];
	// A local static is initialized once, even when two threads get here first together.
	static WindowListState* state = new (storage) WindowListState;
	return *state;
}

void Unlist(BWindow* window, BWindowPrivate* data)
{
	WindowListState& list = TheList();
	std::lock_guard<std::mutex> lock(list.mutex);
	// Quit and the destructor both come here. Without this check the second call would erase
	// end(), which is undefined.
	if (!data->fListed)
		return;
	data->fListed = false;
	list.open.erase(std::find(list.open.begin(), list.open.end(), window));
}

} // namespace

BWindow* window_list::OpenAt(int32 index)
{
	WindowListState& list = TheList();
	std::lock_guard<std::mutex> lock(list.mutex);
	if (index < 0 || index >= (int32)list.open.size())
		return NULL;
	return list.open[index];
}

std::vector<int32> window_list::OpenTokens()
{
	WindowListState& list = TheList();
	std::lock_guard<std::mutex> lock(list.mutex);
	// Tokens are handed out, not pointers, because a window may be deleted as soon as the lock is
	// released.
	std::vector<int32> tokens;
	for (BWindow* window : list.open)
		tokens.push_back(window->Private()->Token());
	return tokens;
}

bool window_list::IsOpen(const BLooper* looper, int32* token)
{
	WindowListState& list = TheList();
	std::lock_guard<std::mutex> lock(list.mutex);
	for (BWindow* window : list.open) {
		// Only addresses are compared; looper itself is never dereferenced, so a pointer to a
		// deleted one can be passed.
		if (static_cast<const BLooper*>(window) != looper)
			continue;
		if (token != NULL)
			*token = window->Private()->Token();
		return true;
	}
	return false;
}

bool window_list::WaitUntilNone(bigtime_t timeout)
{
	WindowListState& list = TheList();
	std::unique_lock<std::mutex> lock(list.mutex);
	// The condition is tested before waiting and after each wakeup, so with no windows alive this
	// returns true at once.
	return list.changed.wait_for(lock, std::chrono::microseconds(timeout),
	                             [&list] { return list.alive == 0; });
}

void window_list::Add(BWindow* window)
{
	WindowListState& list = TheList();
	std::lock_guard<std::mutex> lock(list.mutex);
	list.open.push_back(window);
	list.alive++;
	window->WindowPrivate()->fListed = true;
}

void window_list::Remove(BWindow* window)
{
	Unlist(window, window->WindowPrivate());
}

void window_list::Gone()
{
	WindowListState& list = TheList();
	std::lock_guard<std::mutex> lock(list.mutex);
	list.alive--;
	list.changed.notify_all();
}
