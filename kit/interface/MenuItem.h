#ifndef _MENU_ITEM_H
#define _MENU_ITEM_H

#include <Invoker.h>

class BMenu;

// An item of a menu; it owns its message. A printable shortcut character works with the
// command key (Ctrl) and the modifiers given besides; a key without a printable character
// (B_DELETE, B_ESCAPE) works with exactly the modifiers given, 0 for the bare key. The menu
// shows the shortcut beside the label.
class BMenuItem : public BInvoker
{
public:
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	BMenuItem(BMenu* submenu, BMessage* message = NULL);
	virtual ~BMenuItem();

	const char* Label() const;
	// Copies the label; an item that stands for a submenu changes the submenu's title.
	void SetLabel(const char* label);
	char Shortcut(uint32* modifiers = NULL) const;
	BMenu* Submenu() const;
	bool IsSeparator() const;

	// A disabled item is shown greyed, cannot be chosen and its shortcut does nothing; a
	// disabled submenu item cannot be opened.
	void SetEnabled(bool enabled);
	bool IsEnabled() const;

private:
	friend class BMenu;
	friend class BSeparatorItem;

	char* fLabel;
	char fShortcut;
	uint32 fModifiers;
	BMenu* fSubmenu;
	BMenu* fSuper;
	bool fSeparator;
	bool fEnabled;
	int32 fId; // kit-internal: what the display reports when the item is chosen
};

class BSeparatorItem : public BMenuItem
{
public:
	BSeparatorItem();
	virtual ~BSeparatorItem();
};

#endif
