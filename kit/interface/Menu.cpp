/*
 * Keeps a tree of menus, items and submenus, and has the bar at its root describe the whole tree
 * to the display. Menus link downward through an item's fSubmenu and upward through fSuperitem and
 * fSuper, which Root() climbs. A change calls Mirror(), which posts one pending message to the
 * window or, if that fails, runs MirrorNow() at once. Items without a target get the window when
 * they are added, or later in AttachedToWindow() if the tree has none yet.
 */
#include <Menu.h>

#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Window.h>

#include "ViewPrivate.h"
#include "WindowPrivate.h"

#include <functional>
#include <new>

BMenu::BMenu(const char* name, menu_layout layout)
    : BView(BRect(0, 0, 0, 0), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), fLayout(layout),
      fSuperitem(NULL), fMirrorPending(false)
{
}

BMenu::BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout,
             bool resizeToFit)
    : BView(frame, name, resizingMode, flags), fLayout(layout), fSuperitem(NULL),
      fMirrorPending(false)
{
	(void)resizeToFit; // the bar keeps the frame it is given
}

BMenu::~BMenu()
{
	// Deleting an item also deletes its submenu, so the whole tree below goes with this menu.
	for (BMenuItem* item : fItems) {
		item->fSuper = NULL;
		delete item;
	}
}

// Fails for NULL, for an item already in a menu, and when the list cannot grow; the caller then
// still owns the item.
bool BMenu::AddItem(BMenuItem* item)
{
	if (item == NULL || item->fSuper != NULL)
		return false;
	try {
		fItems.push_back(item);
	} catch (const std::bad_alloc&) {
		return false;
	}
	item->fSuper = this;
	// Asks the root, since a submenu is not added as a child view and so gets no window of its own
	// here.
	if (BWindow* window = Root()->Window())
		TargetWindow(item, window);
	Mirror();
	return true;
}

// Adds an item the menu made itself; one that could not be made or added is not kept.
static bool AddMadeItem(BMenu* menu, BMenuItem* item)
{
	if (item == NULL)
		return false;
	if (!menu->AddItem(item)) {
		delete item;
		return false;
	}
	return true;
}

bool BMenu::AddItem(BMenu* submenu)
{
	if (submenu == NULL)
		return false;
	BMenuItem* item = new (std::nothrow) BMenuItem(submenu);
	if (item == NULL)
		return false;
	if (!AddItem(item)) {
		// The submenu stays the caller's: the item must not take it along.
		item->fSubmenu = NULL;
		// Otherwise the submenu would point at the deleted item, and Root() would follow it.
		submenu->fSuperitem = NULL;
		delete item;
		return false;
	}
	return true;
}

bool BMenu::AddSeparatorItem()
{
	return AddMadeItem(this, new (std::nothrow) BSeparatorItem);
}

BMenuItem* BMenu::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return NULL;
	BMenuItem* item = fItems[index];
	fItems.erase(fItems.begin() + index);
	item->fSuper = NULL;
	Mirror();
	return item;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
	for (BMenuItem* item : fItems) {
		if (item->Message() != NULL && item->Message()->what == command)
			return item;
		if (item->fSubmenu != NULL) {
			if (BMenuItem* found = item->fSubmenu->FindItem(command))
				return found;
		}
	}
	return NULL;
}

void BMenu::SetEnabled(bool enabled)
{
	if (fSuperitem != NULL)
		fSuperitem->SetEnabled(enabled);
}

int32 BMenu::CountItems() const
{
	return (int32)fItems.size();
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return NULL;
	return fItems[index];
}

menu_layout BMenu::Layout() const
{
	return fLayout;
}

void BMenu::AttachedToWindow()
{
	for (BMenuItem* item : fItems)
		TargetWindow(item, Window());
}

void BMenu::TargetWindow(BMenuItem* item, BWindow* window)
{
	if (item->Target(NULL) == NULL)
		item->SetTarget(window);
	if (item->fSubmenu != NULL) {
		for (BMenuItem* subitem : item->fSubmenu->fItems)
			TargetWindow(subitem, window);
	}
}

// A menu whose item was taken out of its supermenu is a root of its own, as the item's fSuper is
// then NULL.
BMenu* BMenu::Root()
{
	BMenu* root = this;
	while (root->fSuperitem != NULL && root->fSuperitem->fSuper != NULL)
		root = root->fSuperitem->fSuper;
	return root;
}

void BMenu::Mirror()
{
	BMenu* root = Root();
	// When three items are added in a row, the first posts the message and the other two return
	// here; one MirrorNow() shows all three.
	if (root->fMirrorPending)
		return;
	// Without a peer nothing is lost: the bar mirrors every item when its widget is created.
	BWindow* window = root->Window();
	if (root->Private()->fPeer == NULL || window == NULL || dynamic_cast<BMenuBar*>(root) == NULL)
		return;
	// Adding many items one by one describes the whole bar once, not once per item.
	root->fMirrorPending = window->PostMessage(kMirrorMenus) == B_OK;
	if (!root->fMirrorPending)
		root->MirrorNow();
}

void BMenu::MirrorNow()
{
	BMenu* root = Root();
	// Cleared before the tree is read, so a change made after this posts again.
	root->fMirrorPending = false;
	display::Peer* peer = root->Private()->fPeer;
	if (peer == NULL || dynamic_cast<BMenuBar*>(root) == NULL)
		return;
	// A std::function captured by reference lets the lambda call itself for submenus at any depth.
	std::function<std::vector<display::MenuSpec>(const BMenu*)> describe;
	describe = [&describe](const BMenu* menu) {
		std::vector<display::MenuSpec> specs;
		specs.reserve(menu->fItems.size());
		for (BMenuItem* item : menu->fItems) {
			display::MenuSpec params;
			params.separator = item->fSeparator;
			params.label = item->fLabel != NULL ? item->fLabel : "";
			params.shortcut = item->fShortcut;
			params.modifiers = item->fModifiers;
			params.id = item->fId;
			params.enabled = item->fEnabled;
			if (item->fSubmenu != NULL) {
				params.submenu = true;
				params.items = describe(item->fSubmenu);
			}
			specs.push_back(std::move(params));
		}
		return specs;
	};
	display::MenuBarSet(peer, describe(root));
}

BMenuItem* BMenu::ItemWithId(int32 id) const
{
	for (BMenuItem* item : fItems) {
		if (item->fId == id)
			return item;
		if (item->fSubmenu != NULL) {
			if (BMenuItem* found = item->fSubmenu->ItemWithId(id))
				return found;
		}
	}
	return NULL;
}
