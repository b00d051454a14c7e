#ifndef WN_DISPLAY_SERVER_H
#define WN_DISPLAY_SERVER_H

// Kit-private, display side: the request queue and the thread that serves it.

#include <SupportDefs.h>

#include <functional>

class BMessage;

namespace display {

// Queues a request for the display thread and returns at once. Dropped when the display is
// not open.
void Command(std::function<void()> request);
// Queues a request and waits until the display thread has run it (and everything queued
// before it). Run in place on the display thread itself. Nothing runs when the display is
// not open: the caller's defaults stand.
void Query(const std::function<void()>& request);
bool OnDisplayThread();

// On the display thread, before work that makes many Qt objects: ends the process with its out
// of memory line when there is too little room left for Qt, which would crash on a failed
// allocation. The request loop checks every so many requests by itself.
void CheckHeadroom();

// On the display thread: a termination signal came while no application is there to quit. The
// notice on screen closes, and no other is shown: the process is on its way out.
void EndNotices();

// On the display thread, as it closes: takes a copied secret off the clipboard if it is still
// there, and forgets it.
void ClipboardForgetSecret();

// From the display thread: posts a kit message to a looper; harmless when it is gone.
void PostToLooper(int32 looperToken, BMessage* message);
void PostEvent(int32 looperToken, uint32 what, int32 id);

} // namespace display

#endif
