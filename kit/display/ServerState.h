#ifndef WN_DISPLAY_SERVER_STATE_H
#define WN_DISPLAY_SERVER_STATE_H

// Kit-private, display side: what the display thread, Qt's message filter and the lost
// display's end share.

#include <SupportDefs.h>

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class QString;

namespace display {

struct ServerState
{
	std::mutex mutex;
	std::condition_variable served;
	std::deque<std::function<void()>> queue;
	bool open = false;  // requests are accepted
	bool ready = false; // the thread has started Qt
	// The connection to the display broke: nothing more is served, every waiter returns.
	bool lost = false;
	bool lostPosted = false; // the application looper has been told
	bool parked = false;     // the display thread stopped inside whatever it was running
	int busy = 0;            // the display thread runs a request (nested ones counted)
	std::chrono::steady_clock::time_point lostAt;
	int wakeFd = -1; // eventfd: "the queue has something"
	std::thread thread;
	std::atomic<std::thread::id> threadId{};
	std::atomic<int32> quitToken{0};
	std::atomic<int32> nextId{1};
	std::atomic<uint64> posted{0};
	// Requests queued since the start: what the tests count a change by.
	std::atomic<uint64> requests{0};
};

extern ServerState gState;

// True while the display thread starts Qt: a failure then is a display that cannot be opened.
extern std::atomic<bool> gStarting;

// Qt's messages, installed for the display thread's life (MessageFilter.cpp).
void MessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);
// Once Qt has started: says what it warned of meanwhile, now that the start did not fail.
void ReleaseHeldBack();

// Whether one of the platforms Qt would try can work here, and the one line that says why
// none could (Platforms.cpp).
bool PlatformAvailable();
std::string NoDisplayLine();

// From whichever thread Qt noticed the break on: nothing more is queued or served, every
// waiter returns, and the application looper ends the process (LostDisplay.cpp).
void LoseDisplay();
// Called with the state's mutex held: tells the application looper, once there is one.
void PostLostLocked();
// Ends the process with the lost display's line.
[[noreturn]] void EndForLostDisplay();

} // namespace display

#endif
