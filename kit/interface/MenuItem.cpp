/*
 * Holds one menu entry's label, shortcut, state and submenu, with an id for the display. A changed
 * label or state goes to the owning menu's Mirror() and so to the bar; an item in no menu only
 * stores it until it is added. Deleting an item deletes its submenu.
 */
#include <MenuItem.h>

#include <Menu.h>
#include <Message.h>

#include "Display.h"

#include <cstdlib>
#include <cstring>

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : BInvoker(message, NULL), fLabel(label != NULL ? strdup(label) : NULL), fShortcut(shortcut),
      fModifiers(modifiers), fSubmenu(NULL), fSuper(NULL), fSeparator(false), fEnabled(true),
      fId(display::NewId())
{
}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
    : BInvoker(message, NULL),
      fLabel(submenu != NULL && submenu->Name() != NULL ? strdup(submenu->Name()) : NULL),
      fShortcut(0), fModifiers(0), fSubmenu(submenu), fSuper(NULL), fSeparator(false),
      fEnabled(true), fId(display::NewId())
{
	if (submenu != NULL)
		submenu->fSuperitem = this;
}

BMenuItem::~BMenuItem()
{
	delete fSubmenu;
	free(fLabel);
}

const char* BMenuItem::Label() const
{
	return fLabel;
}

void BMenuItem::SetLabel(const char* label)
{
	if (fLabel != NULL && label != NULL && strcmp(fLabel, label) == 0)
		return;
	// Copied before the old label is freed, so a failed copy leaves the label as it was and the
	// argument may point into the old one.
	char* copy = label != NULL ? strdup(label) : NULL;
	if (label != NULL && copy == NULL)
		return;
	free(fLabel);
	fLabel = copy;
	if (fSuper != NULL)
		fSuper->Mirror();
}

void BMenuItem::SetEnabled(bool enabled)
{
	if (fEnabled == enabled)
		return;
	fEnabled = enabled;
	if (fSuper != NULL)
		fSuper->Mirror();
}

bool BMenuItem::IsEnabled() const
{
	return fEnabled;
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
	if (modifiers != NULL)
		*modifiers = fModifiers;
	return fShortcut;
}

BMenu* BMenuItem::Submenu() const
{
	return fSubmenu;
}

bool BMenuItem::IsSeparator() const
{
	return fSeparator;
}

// The cast picks the label constructor, as a bare NULL would fit the submenu one too.
BSeparatorItem::BSeparatorItem() : BMenuItem((const char*)NULL, NULL)
{
	fSeparator = true;
}

BSeparatorItem::~BSeparatorItem() {}
