// The display's requests for windows: made, shown, placed, minimized, and the keys they take.

#include "Display.h"
#include "Requests.h"

#include <QAction>
#include <QGuiApplication>
#include <QShortcut>
#include <QWindow>

namespace display {

namespace {

// The id of a window's shortcut, on the action that stands for it.
const char* const kShortcutProperty = "wnShortcut";
// The object name of a window's F10 shortcut.
const char* const kMenuKeyName = "wnMenuKey";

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
		peer->widget = window;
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
		peer->laidOut = geometry.size();
	});
	return peer;
}

void WindowDestroy(Peer* window)
{
	Command([window] {
		delete window->widget.data();
		for (Peer* child : window->children)
			child->parent = nullptr;
		delete window;
	});
}

void WindowSetVisible(Peer* window, bool visible)
{
	CommandOn(window, [visible](QWidget* widget) { widget->setVisible(visible); });
}

void WindowActivate(Peer* window)
{
	CommandOn(window, [window](QWidget* widget) {
		if (!widget->isVisible())
			return;
		if (widget->isMinimized())
			SetMinimized(window, false);
		widget->raise();
		widget->activateWindow();
	});
}

void WindowMinimize(Peer* window, bool minimize)
{
	CommandOn(window, [window, minimize](QWidget*) { SetMinimized(window, minimize); });
}

bool WindowIsMinimized(Peer* window, bool last)
{
	return QueryOn(window, last, [](QWidget* widget) { return widget->isMinimized(); });
}

bool WindowIsActive(Peer* window, bool last)
{
	return QueryOn(window, last, [](QWidget* widget) { return widget->isActiveWindow(); });
}

void WindowMoveTo(Peer* window, float x, float y)
{
	CommandOn(window, [window, x, y](QWidget*) {
		QRect geometry = CurrentFrame(window);
		geometry.moveTo(Pixel(x), Pixel(y));
		PlaceWindow(window, geometry);
	});
}

void WindowResizeTo(Peer* window, float width, float height)
{
	CommandOn(window, [window, width, height](QWidget* widget) {
		QSize size(Pixel(width) + 1, Pixel(height) + 1);
		if (!window->resizable)
			widget->setFixedSize(size);
		QRect geometry = CurrentFrame(window);
		geometry.setSize(size);
		PlaceWindow(window, geometry);
		FollowResize(window);
	});
}

BRect WindowFrame(Peer* window, BRect last)
{
	return QueryOn(window, last, [window](QWidget*) { return FromQt(CurrentFrame(window)); });
}

void WindowSetTitle(Peer* window, const std::string& title)
{
	CommandOn(window, [title](QWidget* widget) { widget->setWindowTitle(FromUtf8(title)); });
}

void WindowSetSizeLimits(Peer* window, float minWidth, float maxWidth, float minHeight,
                         float maxHeight)
{
	CommandOn(window, [=](QWidget* widget) {
		if (!window->resizable)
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
		FollowResize(window);
	});
}

void WindowSetDefaultButton(Peer* window, Peer* button)
{
	Command([window, button] {
		if (window->defaultButton != nullptr)
			window->defaultButton->setDefault(false);
		window->defaultButton = nullptr;
		QPushButton* widget = WidgetAs<QPushButton>(button);
		if (widget == nullptr)
			return;
		widget->setDefault(true);
		window->defaultButton = widget;
	});
}

void WindowSetTransientFor(Peer* window, Peer* parent)
{
	CommandOn(window, [window, parent](QWidget* widget) {
		QWidget* parentWidget = WidgetAs(parent);
		if (parentWidget == nullptr)
			return;
		// A window kept above another is its dialog, to a screen reader too; X11 window
		// managers take the link only from a dialog.
		window->dialog = true;
		widget->setWindowFlags((widget->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
		// Both need their platform windows for the link; the child's is made now, before it
		// is mapped, so the window manager sees the link from the start.
		widget->winId();
		parentWidget->winId();
		QWindow* handle = widget->windowHandle();
		QWindow* parentHandle = parentWidget->windowHandle();
		if (handle != nullptr && parentHandle != nullptr)
			handle->setTransientParent(parentHandle);
	});
}

void WindowSetShortcut(Peer* window, int32 id, uint32 key, uint32 modifiers)
{
	CommandOn(window, [window, id, key, modifiers](QWidget* widget) {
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
	CommandOn(window, [window, bar](QWidget* widget) {
		window->keyMenuBar = WidgetAs<QMenuBar>(bar);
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

} // namespace display
