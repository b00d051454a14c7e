#ifndef _MENU_ITEM_H
#define _MENU_ITEM_H

#include <Invoker.h>

class BMenu;

// An item of a menu; it owns its message. Its shortcut works with the command key (Ctrl).
class BMenuItem : public BInvoker
{
public:
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	BMenuItem(BMenu* submenu, BMessage* message = NULL);
	virtual ~BMenuItem();

	const char* Label() const;
	char Shortcut(uint32* modifiers = NULL) const;
	BMenu* Submenu() const;
	BMenu* Menu() const;
	bool IsSeparator() const;

private:
	friend class BMenu;
	friend class BSeparatorItem;

	char* fLabel;
	char fShortcut;
	uint32 fModifiers;
	BMenu* fSubmenu;
	BMenu* fSuper;
	bool fSeparator;
	int32 fId; // kit-internal: what the display reports when the item is chosen
};

class BSeparatorItem : public BMenuItem
{
public:
	BSeparatorItem();
	virtual ~BSeparatorItem();
};

#endif
