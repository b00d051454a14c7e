#ifndef WN_TEST_DRIVER_H
#define WN_TEST_DRIVER_H

#include <SupportDefs.h>

#include <string>
#include <vector>

class BApplication;
class BListView;
class BLooper;
class BTextControl;
class BView;
class BWindow;

// Acts on the real windows as a user would, through the display's own event path (mouse and
// key events delivered to the widgets), and waits for the effects. Every call is made from the
// test's thread, never from a looper's. All waits give up after a few seconds and return false.
namespace driver {

// Waits until the display has served every request made so far and the looper has handled
// every message posted to it before this call, and any it posted as a direct result of those
// (a click's message, a selection message).
bool WaitForLooper(BLooper* looper);
// WaitForLooper on the application and on every window, until nothing is left to handle.
bool Settle();
// How many requests the loopers (and this driver) have queued for the display so far.
uint64 DisplayRequests();

// A left click in the middle of the view (a button, a menu bar item...). False when the view is
// not on screen (hidden, or its window not shown).
bool Click(BView* view);
// A click on the named descendant of the window.
bool Click(BWindow* window, const char* viewName);
// Focuses the text control and types the text into it, replacing what it held.
bool Type(BTextControl* control, const char* text);
// Focuses the text control, moves to the end of its text and types the text there.
bool TypeAtEnd(BTextControl* control, const char* text);
// A click on the row, or a double-click.
bool ClickRow(BListView* list, int32 index);
bool DoubleClickRow(BListView* list, int32 index);
// The tool tip the row shows where the pointer rests on it (its visible part); empty for none.
std::string RowToolTip(BListView* list, int32 index);
// Presses a key in the window's focused widget. key is a Qt key name understood by
// QKeySequence ("Return", "Ctrl+Q", "Ctrl+A", "Escape").
bool PressKey(BWindow* window, const char* key);
// The close box: the window manager's close request.
bool PressCloseBox(BWindow* window);
// The user resizes the window's content area to width by height pixels.
bool ResizeByUser(BWindow* window, int width, int height);
// Triggers the menu item with that label as a user would (click its menu, then the item; an
// item of a submenu through the submenu's item). The first item with the label, depth first.
bool ChooseMenuItem(BWindow* window, const char* label);

// A menu item as the menu shows it, found as ChooseMenuItem finds it: a submenu's item too.
struct MenuItemShown
{
	bool found = false;
	bool enabled = false;
	std::string shortcut;           // as the menu writes it ("Ctrl+N", "Del"), empty for none
	std::vector<std::string> items; // a submenu's item labels
};
MenuItemShown MenuItemState(BWindow* window, const char* label);
// The title of the window's menu that is dropped down now ("File"), empty when none is.
std::string OpenMenuTitle(BWindow* window);
// Closes any menu that is dropped down, as Escape does.
bool CloseMenus(BWindow* window);

// The view of the window whose widget has the window's keyboard focus (for a text control, its
// edit field), as Qt sees it; NULL when no view of the window has it.
BView* FocusedView(BWindow* window);

// The window that is shown with that title, or NULL.
BWindow* WindowTitled(const char* title);
// True while the window is open (not yet deleted).
bool IsOpen(BWindow* window);
// Saves what the window shows as a PNG file.
bool Screenshot(BWindow* window, const std::string& pngPath);

// Alerts, found by their title among the shown ones (the latest, when several have it). The
// events go through the dialog's own window, so an alert that another modal window (a later
// alert) blocks takes none, as for a user; the actions return false then.
//
// Waits until an alert with that title is shown (Go() may be called on another thread).
bool WaitForAlert(const char* title);
bool AlertShown(const char* title);
// Its text, and its buttons' labels in the order they stand on screen, left to right; empty
// when no such alert is shown.
std::string AlertText(const char* title);
std::vector<std::string> AlertButtons(const char* title);
// A left click in the middle of the button with that label.
bool ClickAlertButton(const char* title, const char* label);
// Presses a key in the alert, where its focus is ("Return", "Escape", "Tab", "Space", "D").
bool PressAlertKey(const char* title, const char* key);
// The close box: the window manager's close request.
bool PressAlertCloseBox(const char* title);
// Saves what the alert shows as a PNG file.
bool AlertScreenshot(const char* title, const std::string& pngPath);

// File panels (Qt's own file dialog, shown by the display).
// Waits until a file panel is shown (true) or none is (false).
bool WaitForFilePanel(bool shown = true);
// Types text into the shown panel's name field, as a user would, and presses Enter.
bool ChooseInFilePanel(const std::string& text);
// Escape in the shown panel.
bool CancelFilePanel();
// Whether the shown panel saves, and the name it proposes.
bool FilePanelSaves();
std::string FilePanelName();

} // namespace driver

#endif
