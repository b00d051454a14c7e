// The requests of the display API: each runs on the display thread, commands queued and
// queries waited for.

#include "Display.h"
#include "DisplayHook.h"
#include "Server.h"
#include "Widgets.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace display {

namespace {

const char* const kModeProperty = "wnMode";
// The id of a window's shortcut, on the action that stands for it.
const char* const kShortcutProperty = "wnShortcut";
// The object name of a window's F10 shortcut.
const char* const kMenuKeyName = "wnMenuKey";

// Coordinates come from files and arithmetic as well as from code: one that is not a number, or
// lies beyond what a widget can have, is brought into range before it becomes an integer.
int Pixel(float coordinate)
{
	const float limit = QWIDGETSIZE_MAX;
	if (!(coordinate > -limit))
		return coordinate != coordinate ? 0 : -QWIDGETSIZE_MAX;
	if (coordinate > limit)
		return QWIDGETSIZE_MAX;
	return (int)std::floor(coordinate + 0.5f);
}

// An inclusive frame to the Qt rectangle of Width() + 1 by Height() + 1 pixels.
QRect ToQt(BRect frame)
{
	int left = Pixel(frame.left), top = Pixel(frame.top);
	return QRect(left, top, Pixel(frame.right) - left + 1, Pixel(frame.bottom) - top + 1);
}

BRect FromQt(const QRect& r)
{
	return BRect(r.x(), r.y(), r.x() + r.width() - 1, r.y() + r.height() - 1);
}

// A shortcut's key as Qt has it: a printable character with Ctrl (the command key) and the
// modifiers given; a key without a printable character with exactly the modifiers given.
// Empty for a key the kit does not know.
QKeySequence KeySequence(uint32 key, uint32 modifiers)
{
	int qtKey = 0;
	Qt::KeyboardModifiers qtModifiers;
	if (key == B_ESCAPE) {
		qtKey = Qt::Key_Escape;
	} else if (key == B_DELETE) {
		qtKey = Qt::Key_Delete;
	} else if (key > ' ' && key < 127) {
		qtKey = QChar::fromLatin1((char)key).toUpper().unicode();
		qtModifiers |= Qt::ControlModifier;
	} else {
		return QKeySequence();
	}
	if (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY))
		qtModifiers |= Qt::ControlModifier;
	if (modifiers & B_SHIFT_KEY)
		qtModifiers |= Qt::ShiftModifier;
	if (modifiers & B_OPTION_KEY)
		qtModifiers |= Qt::AltModifier;
	return QKeySequence(QKeyCombination(qtModifiers, Qt::Key(qtKey)));
}

QWidget* ParentWidget(Peer* parent)
{
	return parent != nullptr ? parent->widget.data() : nullptr;
}

void ApplyColor(QWidget* widget, rgb_color color)
{
	QPalette palette = widget->palette();
	palette.setColor(QPalette::Window, QColor(color.red, color.green, color.blue));
	widget->setPalette(palette);
	widget->setAutoFillBackground(true);
}

void ApplyLabel(Peer* peer, const std::string& label)
{
	QWidget* widget = peer->widget;
	if (widget == nullptr)
		return;
	switch (peer->kind) {
	case VIEW_BUTTON:
		static_cast<QPushButton*>(widget)->setText(Literal(label));
		break;
	case VIEW_STRING:
		static_cast<QLabel*>(widget)->setText(FromUtf8(label));
		break;
	case VIEW_TEXT_CONTROL:
		static_cast<TextControlWidget*>(widget)->SetLabel(FromUtf8(label));
		break;
	default:
		break;
	}
}

// The widget a screen reader meets for the view: a text control's edit field.
QWidget* AccessibleTarget(Peer* peer)
{
	QWidget* widget = peer->widget;
	if (widget != nullptr && peer->kind == VIEW_TEXT_CONTROL)
		return static_cast<TextControlWidget*>(widget)->Edit();
	return widget;
}

void ApplyAccessible(Peer* peer, const std::string& name, const std::string& toolTip)
{
	QWidget* target = AccessibleTarget(peer);
	if (target == nullptr)
		return;
	// An empty name lets Qt name the widget from what it shows (a button's text, a label's
	// text, a field's visible caption).
	target->setAccessibleName(FromUtf8(name));
	target->setToolTip(FromUtf8(toolTip));
	target->setAccessibleDescription(FromUtf8(toolTip));
}

QListWidget* ListOf(Peer* peer)
{
	if (peer == nullptr || peer->kind != VIEW_LIST)
		return nullptr;
	return static_cast<QListWidget*>(peer->widget.data());
}

QWidget* MakeWidget(Peer* peer, QWidget* parent, const ViewParams& params)
{
	int32 token = peer->token, id = params.id;
	switch (params.kind) {
	case VIEW_BUTTON: {
		QPushButton* button = new QPushButton(parent);
		button->setAutoDefault(false);
		QObject::connect(button, &QPushButton::clicked,
		                 [token, id] { PostEvent(token, KIT_INVOKED, id); });
		return button;
	}
	case VIEW_TEXT_CONTROL: {
		TextControlWidget* control = new TextControlWidget(parent);
		control->Edit()->setText(FromUtf8(params.text));
		control->SetDivider(params.divider);
		return control;
	}
	case VIEW_STRING: {
		QLabel* label = new QLabel(parent);
		label->setTextFormat(Qt::PlainText);
		label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
		label->setContentsMargins(0, 0, 0, 0);
		return label;
	}
	case VIEW_LIST: {
		QListWidget* list = new QListWidget(parent);
		list->setSelectionMode(QAbstractItemView::SingleSelection);
		list->setUniformItemSizes(true);
		list->setFrameStyle(QFrame::Box | QFrame::Plain);
		list->setLineWidth(1);
		QObject::connect(list, &QListWidget::itemSelectionChanged,
		                 [token, id] { PostEvent(token, KIT_SELECTION, id); });
		QObject::connect(list, &QListWidget::itemActivated,
		                 [token, id] { PostEvent(token, KIT_LIST_INVOKED, id); });
		return list;
	}
	case VIEW_SCROLL:
		return new ScrollFrame(parent);
	case VIEW_MENU_BAR: {
		QMenuBar* bar = new QMenuBar(parent);
		bar->setNativeMenuBar(false);
		return bar;
	}
	case VIEW_PLAIN:
	default:
		return new ContainerWidget(parent);
	}
}

// Whether a window can learn where it is on the screen. A Wayland client cannot: Qt reports
// the origin, which a saved frame must not take for the place the user left the window.
bool PositionKnown()
{
	return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// A window's frame as the program set it, whether or not its platform has taken it yet.
QRect CurrentFrame(Peer* window)
{
	if (window->heldFrame.isValid())
		return window->heldFrame;
	QRect frame = window->widget->geometry();
	if (!PositionKnown())
		frame.moveTo(window->placedAt);
	return frame;
}

// Gives the window that frame, on its platform window too: the widget passes no geometry on
// while hidden, and the platform's next report of its own frame would overwrite the widget's.
// What a minimized window's platform does not take is held, for Frame() and the restore.
void PlaceWindow(Peer* window, const QRect& frame)
{
	QWidget* widget = window->widget;
	window->placedAt = frame.topLeft();
	widget->setGeometry(frame);
	QRect placed = widget->geometry();
	QWindow* handle = widget->windowHandle();
	if (handle != nullptr && handle->geometry() != placed)
		handle->setGeometry(placed);
	bool taken = handle == nullptr || handle->geometry() == placed;
	window->heldFrame = taken || !widget->isMinimized() ? QRect() : placed;
}

void SetMinimized(Peer* window, bool minimize)
{
	QWidget* widget = window->widget;
	Qt::WindowStates state = widget->windowState();
	state = minimize ? (state | Qt::WindowMinimized) : (state & ~Qt::WindowMinimized);
	widget->setWindowState(state);
	// Restored, the platform puts back the frame it had: the one set since comes after.
	if (!minimize && window->heldFrame.isValid())
		PlaceWindow(window, window->heldFrame);
}

} // namespace

QWidget* WidgetOf(Peer* peer)
{
	return peer != nullptr ? peer->widget.data() : nullptr;
}

// Windows.

Peer* WindowCreate(const WindowParams& params)
{
	Peer* peer = new Peer;
	peer->isWindow = true;
	peer->token = params.looperToken;
	peer->resizable = !(params.flags & B_NOT_RESIZABLE);
	peer->dialog = !peer->resizable || params.feel == B_MODAL_APP_WINDOW_FEEL ||
	               params.look == B_MODAL_WINDOW_LOOK;
	Command([peer, params] {
		WindowWidget* window = new WindowWidget(peer);
		Qt::WindowFlags flags =
		    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
		if (!(params.flags & B_NOT_MINIMIZABLE))
			flags |= Qt::WindowMinimizeButtonHint;
		if (!(params.flags & B_NOT_ZOOMABLE) && peer->resizable)
			flags |= Qt::WindowMaximizeButtonHint;
		if (!(params.flags & B_NOT_CLOSABLE))
			flags |= Qt::WindowCloseButtonHint;
		if (params.feel == B_FLOATING_APP_WINDOW_FEEL)
			flags |= Qt::Tool;
		window->setWindowFlags(flags);
		if (params.feel == B_MODAL_APP_WINDOW_FEEL)
			window->setWindowModality(Qt::ApplicationModal);
		window->setWindowTitle(FromUtf8(params.title));
		QRect geometry = ToQt(params.frame);
		window->setGeometry(geometry);
		peer->placedAt = geometry.topLeft();
		if (!peer->resizable)
			window->setFixedSize(geometry.size());
		window->setProperty("wnLaidOut", QRect(QPoint(0, 0), geometry.size()));
		peer->widget = window;
	});
	return peer;
}

void WindowDestroy(Peer* window)
{
	Command([window] {
		delete window->widget.data();
		delete window;
	});
}

void WindowSetVisible(Peer* window, bool visible)
{
	Command([window, visible] {
		if (window->widget != nullptr)
			window->widget->setVisible(visible);
	});
}

void WindowActivate(Peer* window)
{
	Command([window] {
		QWidget* widget = window->widget;
		if (widget == nullptr || !widget->isVisible())
			return;
		if (widget->isMinimized())
			SetMinimized(window, false);
		widget->raise();
		widget->activateWindow();
	});
}

void WindowMinimize(Peer* window, bool minimize)
{
	Command([window, minimize] {
		if (window->widget != nullptr)
			SetMinimized(window, minimize);
	});
}

bool WindowIsMinimized(Peer* window, bool last)
{
	bool result = last;
	Query([window, &result] {
		if (window->widget != nullptr)
			result = window->widget->isMinimized();
	});
	return result;
}

bool WindowIsActive(Peer* window, bool last)
{
	bool result = last;
	Query([window, &result] {
		if (window->widget != nullptr)
			result = window->widget->isActiveWindow();
	});
	return result;
}

void WindowMoveTo(Peer* window, float x, float y)
{
	Command([window, x, y] {
		QWidget* widget = window->widget;
		if (widget == nullptr)
			return;
		QRect geometry = CurrentFrame(window);
		geometry.moveTo(Pixel(x), Pixel(y));
		PlaceWindow(window, geometry);
	});
}

void WindowResizeTo(Peer* window, float width, float height)
{
	Command([window, width, height] {
		QWidget* widget = window->widget;
		if (widget == nullptr)
			return;
		QSize size(Pixel(width) + 1, Pixel(height) + 1);
		if (!window->resizable)
			widget->setFixedSize(size);
		QRect geometry = CurrentFrame(window);
		geometry.setSize(size);
		PlaceWindow(window, geometry);
		FollowResize(widget);
	});
}

BRect WindowFrame(Peer* window, BRect last)
{
	BRect result = last;
	Query([window, &result] {
		if (window->widget != nullptr)
			result = FromQt(CurrentFrame(window));
	});
	return result;
}

void WindowSetTitle(Peer* window, const std::string& title)
{
	Command([window, title] {
		if (window->widget != nullptr)
			window->widget->setWindowTitle(FromUtf8(title));
	});
}

void WindowSetSizeLimits(Peer* window, float minWidth, float maxWidth, float minHeight,
                         float maxHeight)
{
	Command([=] {
		QWidget* widget = window->widget;
		if (widget == nullptr || !window->resizable)
			return;
		auto limit = [](float value) {
			if (value < 0)
				return 0;
			if (value >= QWIDGETSIZE_MAX - 1)
				return QWIDGETSIZE_MAX;
			return Pixel(value) + 1;
		};
		widget->setMinimumSize(limit(minWidth), limit(minHeight));
		widget->setMaximumSize(limit(maxWidth), limit(maxHeight));
		FollowResize(widget);
	});
}

void WindowSetDefaultButton(Peer* window, Peer* button)
{
	Command([window, button] {
		if (window->defaultButton != nullptr)
			window->defaultButton->setDefault(false);
		window->defaultButton = nullptr;
		if (button == nullptr || button->kind != VIEW_BUTTON || button->widget == nullptr)
			return;
		QPushButton* widget = static_cast<QPushButton*>(button->widget.data());
		widget->setDefault(true);
		window->defaultButton = widget;
	});
}

void WindowSetShortcut(Peer* window, int32 id, uint32 key, uint32 modifiers)
{
	Command([window, id, key, modifiers] {
		QWidget* widget = window->widget;
		if (widget == nullptr)
			return;
		for (QAction* action : widget->actions()) {
			if (action->property(kShortcutProperty).toInt() == id)
				delete action;
		}
		QKeySequence sequence = KeySequence(key, modifiers);
		if (sequence.isEmpty())
			return;
		QAction* action = new QAction(widget);
		action->setProperty(kShortcutProperty, id);
		action->setShortcut(sequence);
		action->setShortcutContext(Qt::WindowShortcut);
		int32 token = window->token;
		QObject::connect(action, &QAction::triggered,
		                 [token, id] { PostEvent(token, KIT_SHORTCUT, id); });
		widget->addAction(action);
	});
}

void WindowSetKeyMenuBar(Peer* window, Peer* bar)
{
	Command([window, bar] {
		QWidget* widget = window->widget;
		if (widget == nullptr)
			return;
		window->keyMenuBar = nullptr;
		if (bar != nullptr && bar->kind == VIEW_MENU_BAR)
			window->keyMenuBar = static_cast<QMenuBar*>(bar->widget.data());
		if (widget->findChild<QShortcut*>(kMenuKeyName, Qt::FindDirectChildrenOnly) != nullptr)
			return;
		// F10 drops the first menu down, as on the Linux desktops.
		QShortcut* shortcut = new QShortcut(QKeySequence(Qt::Key_F10), widget);
		shortcut->setObjectName(kMenuKeyName);
		shortcut->setContext(Qt::WindowShortcut);
		QObject::connect(shortcut, &QShortcut::activated, [window] {
			QMenuBar* bar = window->keyMenuBar;
			if (bar == nullptr || !bar->isVisible())
				return;
			for (QAction* title : bar->actions()) {
				if (title->menu() != nullptr && title->isEnabled() && title->isVisible()) {
					bar->setActiveAction(title);
					return;
				}
			}
		});
	});
}

// Views.

Peer* ViewCreate(Peer* parent, const ViewParams& params, std::vector<Row*>* rows)
{
	Peer* peer = new Peer;
	peer->kind = params.kind;
	peer->id = params.id;
	peer->token = parent->token;
	std::vector<Row*> newRows;
	for (size_t i = 0; i < params.rows.size(); i++)
		newRows.push_back(new Row);
	if (rows != nullptr)
		*rows = newRows;
	bool inScroll = parent->kind == VIEW_SCROLL && !parent->isWindow;
	if (params.kind == VIEW_LIST && inScroll) {
		peer->outsideRight = params.scrollVertical ? 1 + 14 : 1;
		peer->outsideBottom = params.scrollHorizontal ? 1 + 14 : 1;
	}
	Command([peer, parent, params, newRows, inScroll] {
		QWidget* parentWidget = ParentWidget(parent);
		if (parentWidget == nullptr)
			return;
		QWidget* widget = MakeWidget(peer, parentWidget, params);
		peer->widget = widget;
		QRect geometry = ToQt(params.frame);
		if (peer->outsideRight != 0 || peer->outsideBottom != 0) {
			// The list's frame line and scroll bars lie outside its own frame.
			geometry.adjust(-1, -1, peer->outsideRight, peer->outsideBottom);
			QListWidget* list = static_cast<QListWidget*>(widget);
			list->setHorizontalScrollBarPolicy(params.scrollHorizontal ? Qt::ScrollBarAlwaysOn
			                                                           : Qt::ScrollBarAlwaysOff);
			list->setVerticalScrollBarPolicy(params.scrollVertical ? Qt::ScrollBarAlwaysOn
			                                                       : Qt::ScrollBarAlwaysOff);
		}
		widget->setGeometry(geometry);
		SetExactFrame(widget, params.frame);
		if (widget->property("wnLaidOut").isValid())
			widget->setProperty("wnLaidOut", QRect(QPoint(0, 0), geometry.size()));
		// A scroll view's target always fills it.
		widget->setProperty(kModeProperty,
		                    inScroll ? (uint)B_FOLLOW_ALL_SIDES : (uint)params.resizingMode);
		if (params.hasColor)
			ApplyColor(widget, params.color);
		ApplyLabel(peer, params.label);
		ApplyAccessible(peer, params.accessibleName, params.toolTip);
		widget->setEnabled(params.enabled);
		if (QListWidget* list = ListOf(peer)) {
			for (size_t i = 0; i < params.rows.size(); i++) {
				QListWidgetItem* item = new QListWidgetItem(FromUtf8(params.rows[i]));
				list->addItem(item);
				newRows[i]->item = item;
				peer->rows.push_back(newRows[i]);
			}
		}
		widget->setHidden(params.hidden);
	});
	return peer;
}

void ViewDestroy(Peer* view)
{
	Command([view] {
		delete view->widget.data();
		for (Row* row : view->rows)
			delete row;
		delete view;
	});
}

void ViewSetFrame(Peer* view, BRect frame)
{
	Command([view, frame] {
		QWidget* widget = view->widget;
		if (widget == nullptr)
			return;
		QRect geometry = ToQt(frame);
		if (view->outsideRight != 0 || view->outsideBottom != 0)
			geometry.adjust(-1, -1, view->outsideRight, view->outsideBottom);
		widget->setGeometry(geometry);
		SetExactFrame(widget, frame);
		FollowResize(widget);
	});
}

BRect ViewFrame(Peer* view, BRect last)
{
	BRect result = last;
	Query([view, &result] {
		QWidget* widget = view->widget;
		if (widget == nullptr)
			return;
		if (ExactFrame(widget, &result))
			return;
		QRect geometry = widget->geometry();
		if (view->outsideRight != 0 || view->outsideBottom != 0)
			geometry.adjust(1, 1, -view->outsideRight, -view->outsideBottom);
		result = FromQt(geometry);
	});
	return result;
}

void ViewSetHidden(Peer* view, bool hidden)
{
	Command([view, hidden] {
		if (view->widget != nullptr)
			view->widget->setHidden(hidden);
	});
}

void ViewSetColor(Peer* view, rgb_color color)
{
	Command([view, color] {
		if (view->widget != nullptr)
			ApplyColor(view->widget, color);
	});
}

void ViewSetLabel(Peer* view, const std::string& label)
{
	Command([view, label] { ApplyLabel(view, label); });
}

void ViewSetAccessible(Peer* view, const std::string& name, const std::string& toolTip)
{
	Command([view, name, toolTip] { ApplyAccessible(view, name, toolTip); });
}

void ViewSetEnabled(Peer* view, bool enabled)
{
	Command([view, enabled] {
		if (view->widget != nullptr)
			view->widget->setEnabled(enabled);
	});
}

void ViewSetDefault(Peer* view, bool isDefault)
{
	Command([view, isDefault] {
		if (view->kind == VIEW_BUTTON && view->widget != nullptr)
			static_cast<QPushButton*>(view->widget.data())->setDefault(isDefault);
	});
}

// The widget that takes the focus for the view: a text control's edit field.
static QWidget* FocusTarget(Peer* view)
{
	QWidget* widget = view->widget;
	while (widget != nullptr && widget->focusProxy() != nullptr)
		widget = widget->focusProxy();
	return widget;
}

void ViewMakeFocus(Peer* view, bool focus)
{
	Command([view, focus] {
		QWidget* target = FocusTarget(view);
		if (target == nullptr)
			return;
		if (focus)
			target->setFocus(Qt::OtherFocusReason);
		else if (target->window()->focusWidget() == target)
			target->clearFocus();
	});
}

bool ViewIsFocus(Peer* view)
{
	bool result = false;
	Query([view, &result] {
		QWidget* target = FocusTarget(view);
		result = target != nullptr && target->window()->focusWidget() == target;
	});
	return result;
}

void TextSet(Peer* control, const std::string& text)
{
	// setText() also clears the edit's modified flag: what TextEdited() reads.
	Command([control, text] {
		if (control->kind == VIEW_TEXT_CONTROL && control->widget != nullptr)
			static_cast<TextControlWidget*>(control->widget.data())
			    ->Edit()
			    ->setText(FromUtf8(text));
	});
}

bool TextEdited(Peer* control, std::string* text)
{
	bool edited = false;
	Query([control, text, &edited] {
		if (control->kind != VIEW_TEXT_CONTROL || control->widget == nullptr)
			return;
		QLineEdit* edit = static_cast<TextControlWidget*>(control->widget.data())->Edit();
		// Qt sets the flag on every change the user makes and clears it on setText(): it is
		// the display's record of whether the shown text is still the one that was set.
		edited = edit->isModified();
		if (edited)
			*text = edit->text().toUtf8().toStdString();
	});
	return edited;
}

void TextSetDivider(Peer* control, float divider)
{
	Command([control, divider] {
		if (control->kind == VIEW_TEXT_CONTROL && control->widget != nullptr)
			static_cast<TextControlWidget*>(control->widget.data())->SetDivider(divider);
	});
}

// Lists.

Row* ListInsert(Peer* list, int32 index, const std::string& text)
{
	Row* row = new Row;
	Command([list, index, text, row] {
		QListWidget* widget = ListOf(list);
		if (widget == nullptr) {
			list->rows.insert(list->rows.begin() + index, row);
			return;
		}
		QListWidgetItem* item = new QListWidgetItem(FromUtf8(text));
		widget->insertItem(index, item);
		row->item = item;
		list->rows.insert(list->rows.begin() + index, row);
	});
	return row;
}

void ListRemove(Peer* list, int32 index, Row* row)
{
	Command([list, index, row] {
		QListWidget* widget = ListOf(list);
		if (widget != nullptr && index >= 0 && index < widget->count()) {
			// Qt would hand the selection on to a neighbour; the rows that were selected
			// stay so, and the selection goes with a removed row.
			QListWidgetItem* removed = widget->item(index);
			bool wasSelected = removed->isSelected();
			QList<QListWidgetItem*> selected = widget->selectedItems();
			selected.removeAll(removed);
			{
				QSignalBlocker blockList(widget);
				QSignalBlocker blockSelection(widget->selectionModel());
				delete widget->takeItem(index);
				widget->selectionModel()->clearSelection();
				for (QListWidgetItem* item : selected)
					item->setSelected(true);
			}
			widget->viewport()->update();
			if (wasSelected)
				PostEvent(list->token, KIT_SELECTION, list->id);
		}
		auto found = std::find(list->rows.begin(), list->rows.end(), row);
		if (found != list->rows.end())
			list->rows.erase(found);
		delete row;
	});
}

void RowSetText(Row* row, const std::string& text)
{
	Command([row, text] {
		if (row->item != nullptr)
			row->item->setText(FromUtf8(text));
	});
}

void ListSelect(Peer* list, int32 index, bool extend)
{
	Command([list, index, extend] {
		QListWidget* widget = ListOf(list);
		if (widget == nullptr || index < 0 || index >= widget->count())
			return;
		QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select;
		if (!extend || widget->selectionMode() == QAbstractItemView::SingleSelection)
			flags |= QItemSelectionModel::Clear;
		widget->setCurrentRow(index, flags);
	});
}

void ListDeselect(Peer* list, int32 index)
{
	Command([list, index] {
		QListWidget* widget = ListOf(list);
		if (widget == nullptr || index < 0 || index >= widget->count())
			return;
		widget->item(index)->setSelected(false);
	});
}

void ListDeselectAll(Peer* list)
{
	Command([list] {
		if (QListWidget* widget = ListOf(list))
			widget->clearSelection();
	});
}

int32 ListSelection(Peer* list, int32 n)
{
	int32 result = -1;
	Query([list, n, &result] {
		QListWidget* widget = ListOf(list);
		if (widget == nullptr || n < 0)
			return;
		QModelIndexList selected = widget->selectionModel()->selectedRows();
		std::vector<int> rows;
		for (const QModelIndex& index : selected)
			rows.push_back(index.row());
		std::sort(rows.begin(), rows.end());
		if (n < (int32)rows.size())
			result = rows[n];
	});
	return result;
}

bool RowIsSelected(Row* row)
{
	bool result = false;
	Query([row, &result] {
		if (row->item != nullptr)
			result = row->item->isSelected();
	});
	return result;
}

// Menus.

// A disabled menu disables what it holds, so that no shortcut reaches a hidden item either.
static void FillMenu(QMenu* menu, const std::vector<MenuSpec>& items, int32 token, bool enabled)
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

void MenuBarSet(Peer* bar, const std::vector<MenuSpec>& menus)
{
	uint32 generation = ++bar->menuGeneration;
	Command([bar, menus, generation] {
		if (bar->kind != VIEW_MENU_BAR || bar->widget == nullptr)
			return;
		// A later request is queued behind this one and shows what this one would, and more.
		if (generation != bar->menuGeneration)
			return;
		QMenuBar* widget = static_cast<QMenuBar*>(bar->widget.data());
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

// Text, screen, clipboard.

bool PaletteColor(color_which which, rgb_color* color)
{
	bool result = false;
	Query([which, color, &result] {
		QPalette::ColorRole role;
		switch (which) {
		case B_PANEL_BACKGROUND_COLOR:
			role = QPalette::Window;
			break;
		case B_PANEL_TEXT_COLOR:
			role = QPalette::WindowText;
			break;
		case B_DOCUMENT_BACKGROUND_COLOR:
		case B_CONTROL_BACKGROUND_COLOR:
			role = QPalette::Base;
			break;
		default:
			return;
		}
		QColor c = QApplication::palette().color(QPalette::Active, role);
		*color = {(uint8)c.red(), (uint8)c.green(), (uint8)c.blue(), 255};
		result = true;
	});
	return result;
}

float StringWidth(const char* text)
{
	float result = 0;
	if (text == nullptr)
		return 0;
	Query([text, &result] {
		result =
		    (float)QFontMetricsF(QApplication::font()).horizontalAdvance(QString::fromUtf8(text));
	});
	return result;
}

std::string TruncateEnd(const std::string& text, float width)
{
	std::string result = text;
	Query([&text, width, &result] {
		QFontMetricsF metrics(QApplication::font());
		QString full = FromUtf8(text);
		if (metrics.horizontalAdvance(full) <= width)
			return; // fits: the bytes stay exactly as they were
		result = metrics.elidedText(full, Qt::ElideRight, width).toUtf8().toStdString();
	});
	return result;
}

BRect ScreenFrame(Peer* window, BRect last)
{
	BRect result = last;
	Query([window, &result] {
		QScreen* screen = nullptr;
		if (window != nullptr && window->widget != nullptr)
			screen = window->widget->screen();
		if (screen == nullptr)
			screen = QGuiApplication::primaryScreen();
		if (screen != nullptr)
			result = FromQt(screen->geometry());
	});
	return result;
}

// A copied secret is taken off the clipboard again after a while, and when the display closes:
// at quit Qt would otherwise hand it to the desktop's clipboard manager. Only the bytes that
// were copied are taken off; what was copied since, here or elsewhere, stays.
namespace {

const int kSecretLifeMs = 30 * 1000;

struct Secret
{
	QByteArray bytes;
	bool held = false;
	QTimer* timer = nullptr;
};

Secret gSecret;

// WN_CLIPBOARD_CLEAR_MS shortens the delay, for tests only: they cannot wait half a minute.
int SecretLifeMs()
{
	const char* value = getenv("WN_CLIPBOARD_CLEAR_MS");
	if (value == nullptr || value[0] == '\0')
		return kSecretLifeMs;
	char* end = nullptr;
	long ms = strtol(value, &end, 10);
	if (*end != '\0' || ms < 0 || ms > kSecretLifeMs)
		return kSecretLifeMs;
	return (int)ms;
}

void ForgetSecret()
{
	if (!gSecret.held)
		return;
	gSecret.held = false;
	if (gSecret.timer != nullptr)
		gSecret.timer->stop();
	QClipboard* clipboard = QGuiApplication::clipboard();
	if (clipboard != nullptr) {
		const QMimeData* now = clipboard->mimeData(QClipboard::Clipboard);
		if (now != nullptr && now->hasFormat(QStringLiteral("text/plain")) &&
		    now->data(QStringLiteral("text/plain")) == gSecret.bytes)
			clipboard->clear(QClipboard::Clipboard);
	}
	gSecret.bytes.fill('\0');
	gSecret.bytes.clear();
}

} // namespace

bool ClipboardSetText(const std::string& bytes)
{
	bool result = false;
	Query([&bytes, &result] {
		QClipboard* clipboard = QGuiApplication::clipboard();
		if (clipboard == nullptr)
			return;
		QByteArray text(bytes.data(), (qsizetype)bytes.size());
		QMimeData* data = new QMimeData;
		// Raw bytes: a value that is not UTF-8 must arrive unchanged.
		data->setData(QStringLiteral("text/plain"), text);
		// Clipboard managers keep secrets out of their histories: KDE's Klipper and others
		// honour the first mark, CopyQ only its own.
		data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArray("secret"));
		data->setData(QStringLiteral("application/x-copyq-hidden"), QByteArray("1"));
		clipboard->setMimeData(data, QClipboard::Clipboard);
		if (gSecret.timer == nullptr) {
			gSecret.timer = new QTimer(qApp);
			gSecret.timer->setSingleShot(true);
			QObject::connect(gSecret.timer, &QTimer::timeout, [] { ForgetSecret(); });
			QObject::connect(qApp, &QObject::destroyed, [] { gSecret.timer = nullptr; });
		}
		gSecret.bytes = text;
		gSecret.held = true;
		gSecret.timer->start(SecretLifeMs());
		result = true;
	});
	return result;
}

void ClipboardForgetSecret()
{
	Query([] { ForgetSecret(); });
}

} // namespace display
