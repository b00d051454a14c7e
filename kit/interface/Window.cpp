/*
 * Keeps a window's state on the looper side and mirrors it to a display peer. Title, size limits
 * and shortcuts are stored in BWindowPrivate and passed on, while frame, active and minimized
 * state are asked of the display, with the last remembered answer handed along. Views hang under a
 * root view that shares the window's peer. User actions come back as messages carrying an id,
 * which DispatchMessage resolves to a view, menu item or shortcut. The constructor lists the
 * window, the first Show starts its thread, and Quit or the destructor takes it off the list.
 */
#include <Window.h>

#include <CheckBox.h>

#include <Button.h>
#include <ListView.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <TextControl.h>

#include "Display.h"
#include "DisplayHook.h"
#include "LooperPrivate.h"
#include "ViewPrivate.h"
#include "WindowList.h"
#include "WindowPrivate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

display::Peer* display::PeerOf(const BWindow* window)
{
	return window != NULL ? window->WindowPrivate()->fPeer : NULL;
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                 uint32 workspace)
    : BLooper(title), fWindowPrivate(new BWindowPrivate)
{
	BWindowPrivate* data = fWindowPrivate;
	data->fTitle = title != NULL ? title : "";
	data->fLook = look;
	data->fFeel = feel;
	data->fFlags = flags;
	(void)workspace; // one workspace: the current one
	data->fFrame = frame;

	display::WindowParams params;
	params.looperToken = Private()->Token();
	params.frame = frame;
	params.title = data->fTitle;
	params.look = look;
	params.feel = feel;
	params.flags = flags;
	data->fPeer = display::WindowCreate(params);

	// The root covers the content area in its own coordinates: a frame of (100, 50, 499, 349)
	// gives (0, 0, 399, 299).
	data->fRoot =
	    new BView(BRect(0, 0, frame.Width(), frame.Height()), NULL, B_FOLLOW_ALL_SIDES, 0);
	BViewPrivate* root = data->fRoot->Private();
	root->fIsRoot = true;
	// The root borrows the window's peer, and has it before Attach, so children added later find a
	// parent that already has one.
	root->fPeer = data->fPeer;
	root->Attach(this);

	// Listed last, because other threads can find the window from here on and need its peer and
	// root in place.
	window_list::Add(this);
}

BWindow::~BWindow()
{
	BWindowPrivate* data = fWindowPrivate;
	// Does nothing when Quit has already unlisted the window. It has to come before data is
	// deleted, since fListed is read from there.
	window_list::Remove(this);
	data->fDefaultButton = NULL;
	for (BWindowPrivate::Shortcut& shortcut : data->fShortcuts)
		delete shortcut.message;
	// The views go before the window's peer, which the root shares and their widgets live in.
	delete data->fRoot; // every view, and with them their widgets
	display::WindowDestroy(data->fPeer);
	delete data;
	fWindowPrivate = NULL;

	// Counted down only after views and peer are gone, so a wait for the last window does not end
	// while they still exist.
	window_list::Gone();
}

void BWindow::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

bool BWindow::QuitRequested()
{
	return true;
}

void BWindow::Quit()
{
	// Off the list and off the screen at once; the object goes when the loop ends (or at
	// once, when it never ran).
	window_list::Remove(this);
	if (!fWindowPrivate->fHidden) {
		fWindowPrivate->fHidden = true;
		display::WindowSetVisible(fWindowPrivate->fPeer, false);
	}
	// Has to stay the last step: when the loop never ran, the object is deleted in here and no
	// member may be touched afterwards.
	BLooper::Quit();
}

// The kit's own messages end here and never reach MessageReceived; the rest take the normal looper
// path. Ids are resolved only now, so one that no longer leads to a view of the expected class is
// dropped, as the dynamic_cast then gives NULL.
void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	int32 id = 0;
	switch (message->what) {
	case display::KIT_INVOKED:
		if (message->FindInt32("id", &id) == B_OK) {
			BView* view = fWindowPrivate->fRoot->Private()->FindById(id);
			// The check box is tested before the general control, as it needs Clicked instead of a
			// plain Invoke.
			if (BCheckBox* box = dynamic_cast<BCheckBox*>(view))
				box->Clicked();
			else if (BControl* control = dynamic_cast<BControl*>(view))
				control->Invoke();
		}
		return;
	case display::KIT_SELECTION:
	case display::KIT_LIST_INVOKED:
		if (message->FindInt32("id", &id) == B_OK) {
			BListView* list =
			    dynamic_cast<BListView*>(fWindowPrivate->fRoot->Private()->FindById(id));
			if (list != NULL && message->what == display::KIT_SELECTION)
				list->SelectionChanged();
			else if (list != NULL)
				list->Invoked();
		}
		return;
	case display::KIT_MENU_ITEM:
		if (message->FindInt32("id", &id) == B_OK)
			MenuItemChosen(id);
		return;
	case display::KIT_SHORTCUT:
		if (message->FindInt32("id", &id) == B_OK)
			ShortcutPressed(id);
		return;
	case display::KIT_MODIFIED:
		if (message->FindInt32("id", &id) == B_OK) {
			BView* view = fWindowPrivate->fRoot->Private()->FindById(id);
			if (BTextControl* control = dynamic_cast<BTextControl*>(view))
				control->Modified();
		}
		return;
	case display::KIT_CONTEXT_ITEM:
		if (message->FindInt32("id", &id) == B_OK) {
			BView* view = fWindowPrivate->fRoot->Private()->FindById(id);
			if (BTextControl* control = dynamic_cast<BTextControl*>(view))
				control->ContextItemChosen();
		}
		return;
	case kMirrorMenus:
		MirrorMenus(fWindowPrivate->fRoot);
		return;
	}
	BLooper::DispatchMessage(message, handler);
}

void BWindow::MenuItemChosen(int32 id)
{
	// Depth first over the view tree, asking each menu for the id; the first hit ends the search.
	// A std::function is used because the lambda has to call itself.
	std::function<BMenuItem*(BView*)> find = [&find, id](BView* view) -> BMenuItem* {
		if (BMenu* menu = dynamic_cast<BMenu*>(view)) {
			if (BMenuItem* item = menu->ItemWithId(id))
				return item;
		}
		for (int32 i = 0; i < view->CountChildren(); i++) {
			if (BMenuItem* item = find(view->ChildAt(i)))
				return item;
		}
		return NULL;
	};
	BMenuItem* item = find(fWindowPrivate->fRoot);
	if (item != NULL && item->Message() != NULL)
		item->Invoke();
}

// Walks the whole tree, so a single kMirrorMenus message serves every menu that is pending at that
// moment.
void BWindow::MirrorMenus(BView* view)
{
	if (BMenu* menu = dynamic_cast<BMenu*>(view)) {
		if (menu->fMirrorPending)
			menu->MirrorNow();
	}
	for (BView* child : view->Private()->fChildren)
		MirrorMenus(child);
}

void BWindow::ShortcutPressed(int32 id)
{
	for (const BWindowPrivate::Shortcut& shortcut : fWindowPrivate->fShortcuts) {
		if (shortcut.id == id) {
			// The window keeps its message and posts a copy, so the same key works again next
			// time.
			PostMessage(shortcut.message);
			return;
		}
	}
}

void BWindow::Show()
{
	BWindowPrivate* data = fWindowPrivate;
	if (data->fHidden) {
		data->fHidden = false;
		display::WindowSetVisible(data->fPeer, true);
	}
	// fStarted is never reset, so Run is called once however often the window is hidden and shown.
	if (!data->fStarted) {
		data->fStarted = true;
		Run();
	}
}

void BWindow::Hide()
{
	if (fWindowPrivate->fHidden)
		return;
	fWindowPrivate->fHidden = true;
	display::WindowSetVisible(fWindowPrivate->fPeer, false);
}

bool BWindow::IsHidden() const
{
	return fWindowPrivate->fHidden;
}

void BWindow::Activate(bool active)
{
	if (active)
		display::WindowActivate(fWindowPrivate->fPeer);
}

bool BWindow::IsActive() const
{
	BWindowPrivate* data = fWindowPrivate;
	// The remembered value goes along as the answer to fall back on when the display is gone, and
	// the fresh answer replaces it. IsMinimized and Frame work the same way.
	bool active = display::WindowIsActive(data->fPeer, data->Last(data->fActive));
	data->Remember(data->fActive, active);
	return active;
}

void BWindow::Minimize(bool minimize)
{
	fWindowPrivate->Remember(fWindowPrivate->fMinimized, minimize);
	display::WindowMinimize(fWindowPrivate->fPeer, minimize);
}

bool BWindow::IsMinimized() const
{
	BWindowPrivate* data = fWindowPrivate;
	bool minimized = display::WindowIsMinimized(data->fPeer, data->Last(data->fMinimized));
	data->Remember(data->fMinimized, minimized);
	return minimized;
}

void BWindow::MoveTo(float x, float y)
{
	BWindowPrivate* data = fWindowPrivate;
	{
		// Locked by hand because the frame is changed in place. The lock is released before the
		// display is called, so other loopers asking for the frame don't wait for that.
		std::lock_guard<std::mutex> lock(data->fAnswerMutex);
		data->fFrame.OffsetTo(x, y);
	}
	display::WindowMoveTo(data->fPeer, x, y);
}

void BWindow::MoveTo(BPoint point)
{
	MoveTo(point.x, point.y);
}

void BWindow::ResizeTo(float width, float height)
{
	BWindowPrivate* data = fWindowPrivate;
	{
		std::lock_guard<std::mutex> lock(data->fAnswerMutex);
		// A width is right minus left: with left at 20, a width of 300 puts right at 320.
		data->fFrame.right = data->fFrame.left + width;
		data->fFrame.bottom = data->fFrame.top + height;
	}
	display::WindowResizeTo(data->fPeer, width, height);
}

BRect BWindow::Frame() const
{
	BWindowPrivate* data = fWindowPrivate;
	BRect frame = display::WindowFrame(data->fPeer, data->Last(data->fFrame));
	data->Remember(data->fFrame, frame);
	return frame;
}

BRect BWindow::Bounds() const
{
	// Asks for the frame once, so width and height come from the same answer.
	BRect frame = Frame();
	return BRect(0, 0, frame.Width(), frame.Height());
}

void BWindow::SetTitle(const char* title)
{
	fWindowPrivate->fTitle = title != NULL ? title : "";
	display::WindowSetTitle(fWindowPrivate->fPeer, fWindowPrivate->fTitle);
}

const char* BWindow::Title() const
{
	return fWindowPrivate->fTitle.c_str();
}

window_look BWindow::Look() const
{
	return fWindowPrivate->fLook;
}

window_feel BWindow::Feel() const
{
	return fWindowPrivate->fFeel;
}

uint32 BWindow::Flags() const
{
	return fWindowPrivate->fFlags;
}

void BWindow::AddChild(BView* child, BView* before)
{
	fWindowPrivate->fRoot->AddChild(child, before);
}

int32 BWindow::CountChildren() const
{
	return fWindowPrivate->fRoot->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
	return fWindowPrivate->fRoot->ChildAt(index);
}

BView* BWindow::FindView(const char* name) const
{
	return fWindowPrivate->fRoot->FindView(name);
}

status_t BWindow::AddToSubset(BWindow* window)
{
	if (window == NULL || window == this)
		return B_BAD_VALUE;
	display::WindowSetTransientFor(fWindowPrivate->fPeer, window->fWindowPrivate->fPeer);
	return B_OK;
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	BWindowPrivate* data = fWindowPrivate;
	data->fMinWidth = minWidth;
	data->fMaxWidth = maxWidth;
	data->fMinHeight = minHeight;
	data->fMaxHeight = maxHeight;
	display::WindowSetSizeLimits(data->fPeer, minWidth, maxWidth, minHeight, maxHeight);
}

void BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight,
                            float* maxHeight) const
{
	BWindowPrivate* data = fWindowPrivate;
	// Callers pass NULL for limits they don't need.
	if (minWidth != NULL)
		*minWidth = data->fMinWidth;
	if (maxWidth != NULL)
		*maxWidth = data->fMaxWidth;
	if (minHeight != NULL)
		*minHeight = data->fMinHeight;
	if (maxHeight != NULL)
		*maxHeight = data->fMaxHeight;
}

void BWindow::SetKeyMenuBar(BMenuBar* bar)
{
	fWindowPrivate->fKeyMenuBar = bar;
	// A bar not yet in the window gets its widget later and tells the display then.
	display::WindowSetKeyMenuBar(fWindowPrivate->fPeer, display::PeerOf(bar));
}

BMenuBar* BWindow::KeyMenuBar() const
{
	return fWindowPrivate->fKeyMenuBar;
}

void BWindow::SetDefaultButton(BButton* button)
{
	fWindowPrivate->fDefaultButton = button;
	display::WindowSetDefaultButton(fWindowPrivate->fPeer, display::PeerOf(button));
}

BButton* BWindow::DefaultButton() const
{
	return fWindowPrivate->fDefaultButton;
}

// Takes over the message. Letters are folded to upper case before the search, so 's' (115) and 'S'
// (83) meet in one entry.
void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message)
{
	if (message == NULL)
		return;
	// Ctrl+a and Ctrl+A are one key.
	if (key >= 'a' && key <= 'z')
		key -= 'a' - 'A';
	std::vector<BWindowPrivate::Shortcut>& shortcuts = fWindowPrivate->fShortcuts;
	for (BWindowPrivate::Shortcut& shortcut : shortcuts) {
		// A known key keeps its id and only the message changes, so the display need not be told.
		if (shortcut.key == key && shortcut.modifiers == modifiers) {
			delete shortcut.message;
			shortcut.message = message;
			return;
		}
	}
	int32 id = display::NewId();
	// Stored before the display learns the id, so ShortcutPressed finds the entry from the first
	// key press on.
	shortcuts.push_back({key, modifiers, id, message});
	display::WindowSetShortcut(fWindowPrivate->fPeer, id, key, modifiers);
}
