// The end after a lost display: the windows finish what they were handling, the application
// looper runs what was queued before, then the process ends with one line and status 1.

#include "Display.h"
#include "Server.h"
#include "ServerState.h"

#include <Handler.h>
#include <LooperPrivate.h>
#include <Message.h>
#include <ProcessGuard.h>
#include <WindowList.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <new>
#include <unistd.h>

namespace display {

namespace {

// How long the end after a lost display waits for the loopers to finish what they were doing.
const std::chrono::seconds kLostGrace(2);

// Posted to the application looper when the display is lost.
const uint32 KIT_DISPLAY_LOST = '_kDL';

} // namespace

// Without running static destructors: they would tear down what the parked display thread
// and the other loopers still hold.
[[noreturn]] void EndForLostDisplay()
{
	fflush(stdout);
	fprintf(stderr, "%s: the display connection was lost\n", process_guard::ProgramName());
	fflush(stderr);
	_exit(1);
}

namespace {

// Handles the lost display on the application looper, so that everything queued there before
// it (a save of the state) has run.
class LostHandler : public BHandler
{
public:
	LostHandler() : BHandler("display lost") {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != KIT_DISPLAY_LOST)
			return;
		int32 token = gState.quitToken.load();
		std::chrono::steady_clock::time_point deadline;
		{
			std::lock_guard<std::mutex> lock(gState.mutex);
			deadline = gState.lostAt + kLostGrace;
		}
		// The windows finish what they were handling; what they pass on to the application
		// meanwhile runs before the end.
		for (int32 window : window_list::OpenTokens()) {
			auto left = std::chrono::duration_cast<std::chrono::microseconds>(
			    deadline - std::chrono::steady_clock::now());
			if (left.count() <= 0)
				break;
			BLooperPrivate::WaitUntilIdle(window, left.count());
		}
		if (token != 0 && BLooperPrivate::QueueLength(token) > 1 &&
		    std::chrono::steady_clock::now() < deadline) {
			BLooperPrivate::Post(token, new (std::nothrow) BMessage(KIT_DISPLAY_LOST), this);
			return;
		}
		EndForLostDisplay();
	}
};

// In storage of its own and never destroyed: it may be needed while the process ends.
alignas(LostHandler) unsigned char gLostHandlerStorage[sizeof(LostHandler)];
LostHandler* gLostHandler = new (gLostHandlerStorage) LostHandler;

} // namespace

void PostLostLocked()
{
	int32 token = gState.quitToken.load();
	if (gState.lostPosted || token == 0)
		return;
	if (BLooperPrivate::Post(token, new (std::nothrow) BMessage(KIT_DISPLAY_LOST), gLostHandler) ==
	    B_OK)
		gState.lostPosted = true;
}

void LoseDisplay()
{
	std::lock_guard<std::mutex> lock(gState.mutex);
	if (!gState.lost) {
		gState.lost = true;
		gState.lostAt = std::chrono::steady_clock::now();
	}
	if (OnDisplayThread())
		gState.parked = true;
	PostLostLocked();
	gState.served.notify_all();
}

} // namespace display
