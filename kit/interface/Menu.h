#ifndef _MENU_H
#define _MENU_H

#include <View.h>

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
	// False when the item is not in this menu.
	bool RemoveItem(BMenuItem* item);
	int32 CountItems() const;
	BMenuItem* ItemAt(int32 index) const;
	int32 IndexOf(const BMenuItem* item) const;
	// The first item, in this menu or its submenus depth first, whose message has that code;
	// NULL when none has.
	BMenuItem* FindItem(uint32 command) const;
	BMenuItem* Superitem() const;
	menu_layout Layout() const;

	// Enables or disables the item that stands for this menu in its supermenu.
	void SetEnabled(bool enabled);
	bool IsEnabled() const;

protected:
	// Shows the current items in the menu bar's widget, when there is one.
	void Mirror();

	BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout,
	      bool resizeToFit);

private:
	friend class BMenuItem;
	friend class BWindow;

	BMenuItem* ItemWithId(int32 id) const;

	BMenuItem** fItems;
	int32 fCount;
	menu_layout fLayout;
	BMenuItem* fSuperitem;
};

#endif
