#include <Menu.h>

#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>

#include "ViewPrivate.h"

#include <cstdlib>
#include <functional>

BMenu::BMenu(const char* name, menu_layout layout)
    : BView(BRect(0, 0, 0, 0), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), fItems(NULL),
      fCount(0), fLayout(layout), fSuperitem(NULL)
{
}

BMenu::BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout,
             bool resizeToFit)
    : BView(frame, name, resizingMode, flags), fItems(NULL), fCount(0), fLayout(layout),
      fSuperitem(NULL)
{
	(void)resizeToFit; // the bar keeps the frame it is given
}

BMenu::~BMenu()
{
	for (int32 i = 0; i < fCount; i++) {
		fItems[i]->fSuper = NULL;
		delete fItems[i];
	}
	free(fItems);
}

bool BMenu::AddItem(BMenuItem* item)
{
	if (item == NULL || item->fSuper != NULL)
		return false;
	BMenuItem** items = (BMenuItem**)realloc(fItems, (fCount + 1) * sizeof(BMenuItem*));
	if (items == NULL)
		return false;
	fItems = items;
	fItems[fCount++] = item;
	item->fSuper = this;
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
	if (index < 0 || index >= fCount)
		return NULL;
	BMenuItem* item = fItems[index];
	for (int32 i = index + 1; i < fCount; i++)
		fItems[i - 1] = fItems[i];
	fCount--;
	item->fSuper = NULL;
	Mirror();
	return item;
}

bool BMenu::RemoveItem(BMenuItem* item)
{
	int32 index = IndexOf(item);
	if (index < 0)
		return false;
	return RemoveItem(index) != NULL;
}

int32 BMenu::IndexOf(const BMenuItem* item) const
{
	for (int32 i = 0; i < fCount; i++) {
		if (fItems[i] == item)
			return i;
	}
	return -1;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
	for (int32 i = 0; i < fCount; i++) {
		BMenuItem* item = fItems[i];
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

bool BMenu::IsEnabled() const
{
	return fSuperitem == NULL || fSuperitem->IsEnabled();
}

int32 BMenu::CountItems() const
{
	return fCount;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
	if (index < 0 || index >= fCount)
		return NULL;
	return fItems[index];
}

BMenuItem* BMenu::Superitem() const
{
	return fSuperitem;
}

menu_layout BMenu::Layout() const
{
	return fLayout;
}

void BMenu::Mirror()
{
	BMenu* root = this;
	while (root->fSuperitem != NULL && root->fSuperitem->fSuper != NULL)
		root = root->fSuperitem->fSuper;
	display::Peer* peer = root->Private()->fPeer;
	if (peer == NULL || dynamic_cast<BMenuBar*>(root) == NULL)
		return;
	std::function<std::vector<display::MenuSpec>(const BMenu*)> describe;
	describe = [&describe](const BMenu* menu) {
		std::vector<display::MenuSpec> specs;
		for (int32 i = 0; i < menu->fCount; i++) {
			BMenuItem* item = menu->fItems[i];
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
			specs.push_back(params);
		}
		return specs;
	};
	display::MenuBarSet(peer, describe(root));
}

BMenuItem* BMenu::ItemWithId(int32 id) const
{
	for (int32 i = 0; i < fCount; i++) {
		BMenuItem* item = fItems[i];
		if (item->fId == id)
			return item;
		if (item->fSubmenu != NULL) {
			if (BMenuItem* found = item->fSubmenu->ItemWithId(id))
				return found;
		}
	}
	return NULL;
}
