/*
 * Asks the display for a screen's frame once, when a BScreen is made, and passes the last known
 * frame along as the fallback. The answer is remembered for the next call, per window or, without
 * a window, in a global behind a mutex.
 */
#include <Screen.h>

#include <Window.h>

#include "Display.h"
#include "DisplayHook.h"
#include "WindowPrivate.h"

#include <mutex>

namespace {

// The main screen's last frame, for when the display is gone.
std::mutex gMainMutex;
BRect gMainFrame(0, 0, 1023, 767);

BRect MainFrame()
{
	BRect last;
	{
		std::lock_guard<std::mutex> lock(gMainMutex);
		last = gMainFrame;
	}
	// Asked without holding the lock, so other threads do not wait on the display call.
	BRect frame = display::ScreenFrame(NULL, last);
	std::lock_guard<std::mutex> lock(gMainMutex);
	gMainFrame = frame;
	return frame;
}

BRect FrameFor(const BWindow* window)
{
	if (window == NULL)
		return MainFrame();
	BWindowPrivate* data = window->WindowPrivate();
	BRect frame = display::ScreenFrame(data->fPeer, data->Last(data->fScreenFrame));
	data->Remember(data->fScreenFrame, frame);
	return frame;
}

} // namespace

BScreen::BScreen() : fFrame(MainFrame()) {}

BScreen::BScreen(const BWindow* window) : fFrame(FrameFor(window)) {}

BScreen::~BScreen() {}

BRect BScreen::Frame() const
{
	return fFrame;
}
