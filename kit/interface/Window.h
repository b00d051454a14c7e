#ifndef _WINDOW_H
#define _WINDOW_H

#include <InterfaceDefs.h>
#include <Looper.h>
#include <Rect.h>

class BButton;
class BMenuBar;
class BView;
class BWindowPrivate;

// A window: a looper whose thread starts with the first Show(). Frame() is the content area in
// screen coordinates, without the window manager's decorations. The close box, and a
// B_QUIT_REQUESTED message, call QuitRequested(); when it agrees the window closes and deletes
// itself.
class BWindow : public BLooper
{
public:
	BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
	        uint32 workspace = B_CURRENT_WORKSPACE);
	virtual ~BWindow();

	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();
	virtual void Quit();
	virtual void DispatchMessage(BMessage* message, BHandler* handler);

	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;
	virtual void Activate(bool active = true);
	bool IsActive() const;
	virtual void Minimize(bool minimize);
	bool IsMinimized() const;

	void MoveTo(float x, float y);
	void MoveTo(BPoint point);
	void ResizeTo(float width, float height);
	BRect Frame() const;
	BRect Bounds() const;

	void SetTitle(const char* title);
	const char* Title() const;
	window_look Look() const;
	window_feel Feel() const;
	uint32 Flags() const;

	void AddChild(BView* child, BView* before = NULL);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;

	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
	void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;

	// Keeps this window above the given one, as a dialog of it: on the desktop, a window
	// transient for it (on Wayland, its child). Made before the window is first shown.
	// B_BAD_VALUE for NULL or the window itself.
	status_t AddToSubset(BWindow* window);

	void SetKeyMenuBar(BMenuBar* bar);
	BMenuBar* KeyMenuBar() const;
	void SetDefaultButton(BButton* button);
	BButton* DefaultButton() const;

	// A key that, pressed anywhere in the window, posts a copy of the message to the window.
	// A printable character always comes with the command key (Ctrl), as a menu item's
	// shortcut does; B_ESCAPE, B_DELETE and the arrows come with exactly the modifiers given
	// (0: the bare key). The window owns the message; adding the same key and modifiers again replaces it.
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message);

	// Kit-internal.
	BWindowPrivate* WindowPrivate() const { return fWindowPrivate; }

private:
	void MenuItemChosen(int32 id);
	void ShortcutPressed(int32 id);
	void MirrorMenus(BView* view);

	BWindowPrivate* fWindowPrivate;
};

#endif
