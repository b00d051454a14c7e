#ifndef _WINDOW_LIST_H
#define _WINDOW_LIST_H

// Kit-private: the application's windows, for WindowAt and for Run's wait for their end.

#include <SupportDefs.h>

#include <vector>

class BLooper;
class BWindow;

namespace window_list {

// From the window itself: listed as it is constructed, off the open windows when it quits or
// is destroyed (whichever comes first), and gone once its object is.
void Add(BWindow* window);
void Remove(BWindow* window);
void Gone();

// Open windows (constructed, not yet quitting), in creation order.
BWindow* OpenAt(int32 index);
// The looper tokens of the open windows, in creation order.
std::vector<int32> OpenTokens();
// True while the window is among the open windows; its token through *token.
bool IsOpen(const BLooper* looper, int32* token = NULL);
// Waits until every window object has been destroyed; false after timeout microseconds.
bool WaitUntilNone(bigtime_t timeout);

} // namespace window_list

#endif
