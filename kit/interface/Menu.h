#ifndef _MENU_H
#define _MENU_H

#include <View.h>

#include <vector>

class BMenuItem;

// A menu: a list of items, each a command or a submenu. It owns its items.
class BMenu : public BView
{
public:
	BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
	virtual ~BMenu();

	bool AddItem(BMenuItem* item);
	// Adds an item for the submenu, which it then owns; false, with the submenu still the
	// caller's, when it cannot be added.
	bool AddItem(BMenu* submenu);
	bool AddSeparatorItem();
	// Takes the item out of the menu and hands it back (the caller deletes it); NULL when
	// there is no item at that index.
	BMenuItem* RemoveItem(int32 index);
	int32 CountItems() const;
	BMenuItem* ItemAt(int32 index) const;
	// The first item, in this menu or its submenus depth first, whose message has that code;
	// NULL when none has.
	BMenuItem* FindItem(uint32 command) const;
	menu_layout Layout() const;

	// Enables or disables the item that stands for this menu in its supermenu.
	void SetEnabled(bool enabled);

protected:
	// The menu bar's widget is to show the current items. Changes made together are shown
	// together, once: the window shows them as soon as it is done with the message it handles
	// (or, changed from another thread, with what it has queued).
	void Mirror();
	// Shows the current items in the menu bar's widget now, when there is one.
	void MirrorNow();

	BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout,
	      bool resizeToFit);

private:
	friend class BMenuItem;
	friend class BWindow;

	// Items without a target of their own, here and in the submenus, send to the window.
	virtual void AttachedToWindow();
	void TargetWindow(BMenuItem* item, BWindow* window);
	// The menu at the top of this one's tree: a bar, or this menu when it is in none.
	BMenu* Root();
	BMenuItem* ItemWithId(int32 id) const;

	std::vector<BMenuItem*> fItems;
	menu_layout fLayout;
	BMenuItem* fSuperitem;
	bool fMirrorPending; // the root's: a mirror is posted to the window
};

#endif
