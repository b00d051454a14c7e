// The display's requests for menus: a menu bar's menus, their items and shortcuts.

#include "Display.h"
#include "Requests.h"

#include <QAction>
#include <QMenu>

namespace display {

namespace {

// A disabled menu disables what it holds, so that no shortcut reaches a hidden item either.
void FillMenu(QMenu* menu, const std::vector<MenuSpec>& items, int32 token, bool enabled)
{
	for (const MenuSpec& item : items) {
		if (item.separator) {
			menu->addSeparator();
			continue;
		}
		if (item.submenu) {
			QMenu* submenu = menu->addMenu(Literal(item.label));
			submenu->menuAction()->setEnabled(enabled && item.enabled);
			FillMenu(submenu, item.items, token, enabled && item.enabled);
			continue;
		}
		// A tab would split the label into text and shortcut.
		QAction* action =
		    menu->addAction(Literal(item.label).replace(QLatin1Char('\t'), QLatin1Char(' ')));
		action->setEnabled(enabled && item.enabled);
		QKeySequence shortcut = KeySequence((uint8)item.shortcut, item.modifiers);
		if (!shortcut.isEmpty()) {
			action->setShortcut(shortcut);
			action->setShortcutContext(Qt::WindowShortcut);
		}
		int32 id = item.id;
		QObject::connect(action, &QAction::triggered,
		                 [token, id] { PostEvent(token, KIT_MENU_ITEM, id); });
	}
}

} // namespace

void MenuBarSet(Peer* bar, const std::vector<MenuSpec>& menus)
{
	uint32 generation = ++bar->menuGeneration;
	CommandOn<QMenuBar>(bar, [bar, menus, generation](QMenuBar* widget) {
		// A later request is queued behind this one and shows what this one would, and more.
		if (generation != bar->menuGeneration)
			return;
		// Deleting the old menus takes their actions away from the window too.
		QWidget* window = widget->window();
		QList<QMenu*> old = widget->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
		widget->clear();
		qDeleteAll(old);
		for (const MenuSpec& menu : menus) {
			if (menu.separator)
				continue;
			// Alt and the title's first letter open it, the desktop's way to reach a menu.
			QString title = Literal(menu.label);
			if (!title.isEmpty() && title[0] != QLatin1Char('&'))
				title.prepend(QLatin1Char('&'));
			QMenu* qmenu = widget->addMenu(title);
			qmenu->menuAction()->setEnabled(menu.enabled);
			FillMenu(qmenu, menu.items, bar->token, menu.enabled);
			// Shortcuts live in the window too, so they work while no menu is open (Qt finds
			// a submenu's through the menu that holds it).
			for (QAction* action : qmenu->actions()) {
				if (!action->shortcut().isEmpty())
					window->addAction(action);
			}
		}
	});
}

} // namespace display
