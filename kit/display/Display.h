#ifndef WN_DISPLAY_H
#define WN_DISPLAY_H

// Kit-private: the display server, seen from the loopers. One thread owns every Qt object;
// loopers reach it through one FIFO queue. Commands return at once; queries wait for their
// answer and, being in the same queue, see every earlier command applied. The display never
// waits for a looper: what the user does comes back as messages posted by looper token.
//
// When the connection to the display breaks, nothing more is served: commands are dropped and
// queries return at once. The queries whose answers the program keeps (a window's frame and
// state, a view's frame, a text, a screen's frame) then answer `last`, the caller's last
// answer; the application looper ends the process (one line on stderr, exit status 1) once it
// has handled what was queued before.
//
// This header has no Qt type, so the kit's classes can use it without seeing Qt.

#include <Alert.h>
#include <InterfaceDefs.h>
#include <Rect.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace display {

// Opaque handles of display-side objects. A handle is made by the caller and filled in on the
// display thread, so a command for it can be queued at once.
struct Peer;
struct Row;

// Messages the display posts to a window's looper ("id": the view's or item's id).
enum
{
	KIT_INVOKED = '_kIV',      // a button was clicked
	KIT_SELECTION = '_kSL',    // a list's selection changed
	KIT_LIST_INVOKED = '_kLI', // a list row was double-clicked, or Enter pressed on it
	KIT_MENU_ITEM = '_kMI',    // a menu item was chosen (or its shortcut pressed)
	KIT_SHORTCUT = '_kSC',     // a window's shortcut was pressed ("id": the shortcut's id)
	KIT_MODIFIED = '_kMD',     // the user changed a text control's text
	KIT_CONTEXT_ITEM = '_kCI', // the program's item of a text control's context menu chosen
};

// Who the display stands for, said before Open: the application's name (the title of its
// notices, what the desktop shows for it) and its app id (the Wayland app id, and the desktop
// entry a desktop matches its windows against), "" for none.
void SetApplication(const char* name, const char* appId);
// Starts the display thread (once per application object) and returns when Qt is up. A
// display that cannot be opened ends the process: one line on stderr, exit status 1.
void Open();
// Stops the display thread and joins it; every Qt object is gone afterwards.
void Close();
bool IsOpen();
// The application looper that termination signals and the end of the session post
// B_QUIT_REQUESTED to; 0 for none.
void SetQuitTarget(int32 looperToken);

// A unique id for a view or a menu item, carried by the messages above.
int32 NewId();

// Windows.
struct WindowParams
{
	int32 looperToken;
	BRect frame;
	std::string title;
	window_look look;
	window_feel feel;
	uint32 flags;
};
Peer* WindowCreate(const WindowParams& params);
void WindowDestroy(Peer* window);
void WindowSetVisible(Peer* window, bool visible);
void WindowActivate(Peer* window);
void WindowMinimize(Peer* window, bool minimize);
bool WindowIsMinimized(Peer* window, bool last);
bool WindowIsActive(Peer* window, bool last);
void WindowMoveTo(Peer* window, float x, float y);
void WindowResizeTo(Peer* window, float width, float height);
BRect WindowFrame(Peer* window, BRect last);
void WindowSetTitle(Peer* window, const std::string& title);
void WindowSetSizeLimits(Peer* window, float minWidth, float maxWidth, float minHeight,
                         float maxHeight);
void WindowSetDefaultButton(Peer* window, Peer* button);
// Keeps the window above parent: transient for it (X11), its child (Wayland). Takes effect
// when the window is next shown.
void WindowSetTransientFor(Peer* window, Peer* parent);
// A key that, pressed anywhere in the window, posts KIT_SHORTCUT with the id. key is a
// printable character (taken with Ctrl, the command key) or B_ESCAPE or B_DELETE (taken with
// exactly the modifiers given); modifiers are the B_SHIFT_KEY... flags. Setting an id again
// replaces its key.
void WindowSetShortcut(Peer* window, int32 id, uint32 key, uint32 modifiers);
// The menu bar (a VIEW_MENU_BAR peer, or NULL) that F10 opens: its first menu drops down.
void WindowSetKeyMenuBar(Peer* window, Peer* bar);

// Views.
// A list's frame line, and the width of the scroll bars, the platform's: a scroll view holds
// them outside its target's frame.
const int kFrameLine = 1;
const int kScrollBarExtent = 14;

enum ViewKind
{
	VIEW_PLAIN,
	VIEW_BUTTON,
	VIEW_TEXT_CONTROL,
	VIEW_STRING,
	VIEW_LIST,
	VIEW_SCROLL,
	VIEW_MENU_BAR,
	VIEW_CHECK_BOX,
};

struct ViewParams
{
	ViewKind kind = VIEW_PLAIN;
	int32 id = 0;
	BRect frame;
	uint32 resizingMode = 0;
	bool hidden = false;
	bool hasColor = false;
	rgb_color color = {0, 0, 0, 255};
	std::string label; // button caption, string view text, text control label
	std::string text;  // text control text
	bool enabled = true;
	float divider = 0;
	bool hideTyping = false; // a text control's field shows bullets
	std::string contextItem; // a text control's own item atop its context menu; "" for none
	bool checked = false;    // a check box is ticked
	bool scrollHorizontal = false;
	bool scrollVertical = false;
	std::vector<std::string> rows; // a list's rows when it is created
	std::string accessibleName;    // empty: named from what the view shows
	std::string toolTip;           // also its accessible description
};

// Creates the view's widget in the parent (a window peer or a view peer). For a scroll
// view's target, the parent is the scroll view and the frame is the target's own.
Peer* ViewCreate(Peer* parent, const ViewParams& params, std::vector<Row*>* rows);
void ViewDestroy(Peer* view);
void ViewSetFrame(Peer* view, BRect frame);
BRect ViewFrame(Peer* view, BRect last);
void ViewSetHidden(Peer* view, bool hidden);
void ViewSetColor(Peer* view, rgb_color color);
void ViewSetLabel(Peer* view, const std::string& label);
void ViewSetEnabled(Peer* view, bool enabled);
void ViewSetChecked(Peer* view, bool checked);
// The name a screen reader gets for the view (empty: from what it shows, its label or text) and
// its tool tip, which is also its description.
void ViewSetAccessible(Peer* view, const std::string& name, const std::string& toolTip);
// Gives the view the keyboard focus of its window (a text control: its edit field), or takes
// it away when the view holds it. It shows when the window is or becomes active.
void ViewMakeFocus(Peer* view, bool focus);
// Whether the view (a text control: its edit field) has the focus of its window.
bool ViewIsFocus(Peer* view);
// The item the program puts atop a text control's context menu ("": none).
void TextSetContextItem(Peer* control, const std::string& label);

// Shows the text (UTF-8; bytes that are not are shown as replacement characters) and marks
// the field as not edited by the user. The field takes text of any length.
void TextSet(Peer* control, const std::string& text);
// True, with the field's text in UTF-8, when the user has edited the field since its text was
// last set; false when it still holds what was set, whose bytes only the caller has.
bool TextEdited(Peer* control, std::string* text);
void TextSetDivider(Peer* control, float divider);
// Shows the field's characters as bullets and keeps its text from screen readers and the
// clipboard (hidden), or shows the text again.
void TextSetHidden(Peer* control, bool hidden);

Row* ListInsert(Peer* list, int32 index, const std::string& text);
// Many rows at once, one request: their handles, in order, in *rows.
void ListInsertRows(Peer* list, int32 index, std::vector<std::string>&& texts,
                    std::vector<Row*>* rows);
void ListRemove(Peer* list, int32 index, Row* row);
// Every row goes, in one request; the selection with them.
void ListClear(Peer* list);
// Rows next to each other, from index on, taken out in one change of the widget's model.
void ListRemoveMany(Peer* list, int32 index, const std::vector<Row*>& rows);
void RowSetText(Row* row, const std::string& text);
void ListSelect(Peer* list, int32 index, bool extend);
void ListDeselectAll(Peer* list);
// Index of the n-th selected row (in row order), or -1.
int32 ListSelection(Peer* list, int32 n);
bool RowIsSelected(Row* row);

struct MenuSpec
{
	std::string label;
	char shortcut = 0;    // as a window shortcut's key (WindowSetShortcut)
	uint32 modifiers = 0; // B_SHIFT_KEY...
	int32 id = 0;
	bool separator = false;
	bool enabled = true;
	bool submenu = false;
	std::vector<MenuSpec> items; // a submenu's items
};
// Replaces the bar's menus. Each top-level menu opens with Alt and the first letter of its
// title as well.
void MenuBarSet(Peer* bar, const std::vector<MenuSpec>& menus);

// The desktop's colour for that use (its palette, from the Qt platform theme); false, with the
// colour unchanged, when the display is not open.
bool PaletteColor(color_which which, rgb_color* color);

// Text in the plain font.
float StringWidth(const char* text);
// The text shortened at its end, with "…", so that it fits; unchanged when it fits.
std::string TruncateEnd(const std::string& text, float width);

// The frame of the screen that holds the window (the primary screen for NULL).
BRect ScreenFrame(Peer* window, BRect last);

// Publishes bytes as the desktop clipboard's "text/plain", marked as a secret for clipboard
// managers. 30 seconds later, and when the display closes, the clipboard is cleared if it still
// holds those bytes.
bool ClipboardSetText(const std::string& bytes);
// How long a published secret stays there, in milliseconds.
int ClipboardSecretLifeMs();
// Microseconds since the user's last input to any of the program's windows (0 before the
// display is open).
int64_t IdleTime();
// Takes the secret last published off the clipboard now, if the clipboard still holds it.
void ClipboardForgetSecretNow();

// A single-launch application started again: un-minimizes, raises and activates the shown
// window, handing the desktop the second start's launch tokens when it has them
// (XDG_ACTIVATION_TOKEN on Wayland, DESKTOP_STARTUP_ID on X11; empty for none).
void WindowRelaunchActivate(Peer* window, const std::string& activationToken,
                            const std::string& startupId);
// Shows a warning with the text and an OK button, titled with the application's name, which
// also stands for every "%1" of the text; returns once it was dismissed, or after the
// milliseconds when they are more than 0, or at once once a termination signal has come in.
void ShowNotice(const std::string& text, int milliseconds);
// Alerts: modal dialogs of the display's own, not windows of a looper.
struct AlertParams
{
	std::string title;
	std::string text;
	std::vector<std::string> buttons; // in index order, shown left to right
	std::vector<char> shortcuts;      // one per button: a character, B_ESCAPE, or 0
	button_width width = B_WIDTH_AS_USUAL;
	alert_type type = B_INFO_ALERT;
};
// Shows the alert and returns at once. answer runs exactly once: on the display thread with
// the index of the button pressed, or -1 when the display closes first; or, when there is no
// display to show it, with -1 on the calling thread before AlertShow returns false. It runs
// on the display thread, so it must not block or wait for a looper.
bool AlertShow(const AlertParams& params, std::function<void(int32)> answer);

// File panels: Qt's own file dialog (never the desktop's, so that it is the same everywhere),
// owned by the display. id is the panel's, from NewId().
struct FilePanelParams
{
	bool save = false;
	bool folders = false; // an open panel that chooses folders
	bool multiple = false;
	bool modal = false;
	bool hideWhenDone = true;
	std::string directory; // where it opens; empty: the working directory
	std::string saveText;  // the name a save panel proposes
};
// Shows the panel, or brings it to the front when it is shown already. answer runs on the
// display thread for each choice: true with the absolute paths chosen (a save panel's one), or
// false when the panel was closed without one. It never runs after FilePanelClose.
void FilePanelShow(int32 id, const FilePanelParams& params,
                   std::function<void(bool, const std::vector<std::string>&)> answer);
// Closes the panel without an answer.
void FilePanelClose(int32 id);
bool FilePanelShowing(int32 id);

} // namespace display

#endif
