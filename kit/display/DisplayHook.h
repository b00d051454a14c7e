#ifndef WN_DISPLAY_HOOK_H
#define WN_DISPLAY_HOOK_H

// Kit-private hook for the test driver: reaching the real widgets on the display thread, so
// that a test can act on them as a user would, through Qt's own event path.

#include <Display.h>

#include <functional>

class BListItem;
class BView;
class BWindow;
class QWidget;

namespace display {

// Runs the function on the display thread after every request queued before it; waits.
void RunSync(const std::function<void()>& function);
// Returns once every request queued before it has been served.
void Fence();
// The connection to the display broke; the process is about to end.
bool IsLost();

// The handles of a window, a view (for a scroll view's target: its list) and a row. NULL
// when the object has none (a view not added to a window).
Peer* PeerOf(const BWindow* window);
Peer* PeerOf(const BView* view);

// How many events the display has posted to loopers so far.
uint64 PostedEvents();
// How many requests loopers have queued for the display so far (commands and queries).
uint64 QueuedRequests();

// On the display thread only: the widget behind a handle, NULL when it is gone.
QWidget* WidgetOf(Peer* peer);

} // namespace display

#endif
