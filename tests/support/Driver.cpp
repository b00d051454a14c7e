// The test driver: acts on the real widgets through Qt's own event path, on the display
// thread, and waits until the loopers have handled what followed.

#include "Driver.h"

#include <Application.h>
#include <ListView.h>
#include <Looper.h>
#include <TextControl.h>
#include <View.h>
#include <Window.h>

#include "DisplayHook.h"
#include "LooperPrivate.h"
#include "Widgets.h"
#include "WindowList.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QTest>
#include <QToolTip>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace driver {

namespace {

// Generous: only a failing test waits this long, and a loaded machine must not fail a good one.
const bigtime_t kWaitTimeout = 30 * 1000 * 1000;
const auto kGiveUpAfter = std::chrono::seconds(30);

// The looper's token, without touching a window that may be gone.
bool TokenOf(BLooper* looper, int32* token)
{
	if (looper == NULL)
		return false;
	if (window_list::IsOpen(looper, token))
		return true;
	if (looper == be_app && be_app != NULL) {
		*token = be_app->Private()->Token();
		return true;
	}
	return false;
}

// One round: the display served everything, then the looper handled everything posted to it.
// Stable when nothing new was posted meanwhile.
bool Round(const std::vector<int32>& tokens, bool* stable)
{
	uint64 before = display::PostedEvents();
	display::Fence();
	for (int32 token : tokens) {
		status_t status = BLooperPrivate::WaitUntilIdle(token, kWaitTimeout);
		if (status == B_TIMED_OUT)
			return false;
	}
	display::Fence();
	*stable = display::PostedEvents() == before;
	if (getenv("WN_DRIVER_DEBUG")) {
		fprintf(stderr, "round: posted %llu -> %llu;", (unsigned long long)before,
		        (unsigned long long)display::PostedEvents());
		for (int32 token : tokens)
			fprintf(stderr, " %d:%d", token, BLooperPrivate::QueueLength(token));
		fprintf(stderr, "\n");
	}
	for (int32 token : tokens) {
		if (BLooperPrivate::QueueLength(token) != 0)
			*stable = false;
	}
	return true;
}

// A looper that is not running yet (its thread about to start) keeps its queue: give it time.
void Pause()
{
	std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool WaitForTokens(const std::vector<int32>& tokens)
{
	auto deadline = std::chrono::steady_clock::now() + kGiveUpAfter;
	while (std::chrono::steady_clock::now() < deadline) {
		bool stable = false;
		if (!Round(tokens, &stable))
			return false;
		if (stable)
			return true;
		Pause();
	}
	return false;
}

// Locks a window taken from the window list, which may have gone since: Lock() looks it up by
// its address before it touches it; the sanitizer's type check of the call would read it first.
__attribute__((no_sanitize("vptr"))) bool LockIfStillOpen(BWindow* window)
{
	return window->Lock();
}

QWidget* WindowWidget(BWindow* window)
{
	return display::WidgetOf(display::PeerOf(window));
}

bool ShownOnScreen(QWidget* widget)
{
	return widget != nullptr && widget->isVisible();
}

// A label without its mnemonic marker, with "&&" as "&".
QString Plain(const QString& text)
{
	QString plain;
	for (qsizetype i = 0; i < text.size(); i++) {
		if (text[i] == QLatin1Char('&') && i + 1 < text.size())
			i++;
		plain += text[i];
	}
	return plain;
}

// Makes the window the active one, as a click on it would; synchronous, so that no event
// loop runs inside a display request.
void MakeActive(QWidget* window)
{
	QT_WARNING_PUSH
	QT_WARNING_DISABLE_DEPRECATED
	QApplication::setActiveWindow(window);
	QT_WARNING_POP
}

} // namespace

bool WaitForLooper(BLooper* looper)
{
	int32 token = 0;
	if (!TokenOf(looper, &token)) {
		// Gone, or going: what it asked of the display is still served.
		display::Fence();
		return true;
	}
	return WaitForTokens({token});
}

bool Settle()
{
	auto deadline = std::chrono::steady_clock::now() + kGiveUpAfter;
	while (std::chrono::steady_clock::now() < deadline) {
		std::vector<int32> windows = window_list::OpenTokens();
		std::vector<int32> tokens = windows;
		if (be_app != NULL)
			tokens.push_back(be_app->Private()->Token());
		bool stable = false;
		if (!Round(tokens, &stable))
			return false;
		// No window came or went meanwhile either.
		if (stable && windows == window_list::OpenTokens())
			return true;
		Pause();
	}
	return false;
}

uint64 DisplayRequests()
{
	return display::QueuedRequests();
}

bool Click(BView* view)
{
	if (view == NULL || view->Window() == NULL)
		return false;
	BWindow* window = view->Window();
	bool done = false;
	display::RunSync([view, &done] {
		QWidget* widget = display::WidgetOf(display::PeerOf(view));
		if (!ShownOnScreen(widget) || !widget->isEnabled())
			return;
		MakeActive(widget->window());
		QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
		done = true;
	});
	return WaitForLooper(window) && done;
}

bool Click(BWindow* window, const char* viewName)
{
	if (window == NULL || !window->Lock())
		return false;
	BView* view = window->FindView(viewName);
	window->Unlock();
	return Click(view);
}

// Types the text into the focused control: after clearing it, or at the end of what it holds.
static bool TypeInto(BTextControl* control, const char* text, bool replace)
{
	if (control == NULL || control->Window() == NULL)
		return false;
	bool done = false;
	QString typed = QString::fromUtf8(text != NULL ? text : "");
	display::RunSync([control, typed, replace, &done] {
		QWidget* widget = display::WidgetOf(display::PeerOf(control));
		if (!ShownOnScreen(widget))
			return;
		QLineEdit* edit = static_cast<display::TextControlWidget*>(widget)->Edit();
		MakeActive(widget->window());
		edit->setFocus(Qt::MouseFocusReason);
		QString expected = typed;
		if (replace) {
			edit->selectAll();
			QTest::keyClick(edit, Qt::Key_Backspace);
		} else {
			QTest::keyClick(edit, Qt::Key_End);
			expected = edit->text() + typed;
		}
		for (QChar c : typed) {
			// QTest knows keys only for ASCII; other characters come as text, as from an
			// input method.
			if (c.unicode() < 128 && c.isPrint())
				QTest::keyClick(edit, c.toLatin1());
			else
				QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c),
				                    Qt::NoModifier);
		}
		done = edit->text() == expected;
	});
	return WaitForLooper(control->Window()) && done;
}

bool Type(BTextControl* control, const char* text)
{
	return TypeInto(control, text, true);
}

bool TypeAtEnd(BTextControl* control, const char* text)
{
	return TypeInto(control, text, false);
}

static bool ClickRowWith(BListView* list, int32 index, bool twice)
{
	if (list == NULL || list->Window() == NULL)
		return false;
	bool done = false;
	display::RunSync([list, index, twice, &done] {
		QWidget* widget = display::WidgetOf(display::PeerOf(list));
		if (!ShownOnScreen(widget))
			return;
		QListView* qlist = static_cast<QListView*>(widget);
		QModelIndex item = qlist->model()->index(index, 0);
		if (!item.isValid())
			return;
		MakeActive(widget->window());
		qlist->scrollTo(item);
		QPoint at = qlist->visualRect(item).center();
		if (twice) {
			// What a mouse sends for a double-click: press, release, double-click, release.
			QWidget* viewport = qlist->viewport();
			QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
			QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
			QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
			QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
		} else {
			QTest::mouseClick(qlist->viewport(), Qt::LeftButton, Qt::NoModifier, at);
		}
		done = true;
	});
	return WaitForLooper(list->Window()) && done;
}

std::string RowToolTip(BListView* list, int32 index)
{
	std::string tip;
	if (list == NULL || list->Window() == NULL || !WaitForLooper(list->Window()))
		return tip;
	// A tip hides after a short delay: the one of an earlier call must be gone first.
	for (int i = 0; i < 200; i++) {
		bool shown = true;
		display::RunSync([&shown] { shown = QToolTip::isVisible(); });
		if (!shown)
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	display::RunSync([list, index, &tip] {
		QListView* qlist = static_cast<QListView*>(display::WidgetOf(display::PeerOf(list)));
		if (!ShownOnScreen(qlist) || index < 0 || index >= qlist->model()->rowCount())
			return;
		QWidget* viewport = qlist->viewport();
		QRect rect = qlist->visualRect(qlist->model()->index(index, 0));
		QPoint at(qMin(rect.center().x(), viewport->width() / 2), rect.center().y());
		QHelpEvent event(QEvent::ToolTip, at, viewport->mapToGlobal(at));
		QApplication::sendEvent(viewport, &event);
		if (QToolTip::isVisible())
			tip = QToolTip::text().toStdString();
		QToolTip::hideText();
	});
	return tip;
}

bool ClickRow(BListView* list, int32 index)
{
	return ClickRowWith(list, index, false);
}

bool DoubleClickRow(BListView* list, int32 index)
{
	return ClickRowWith(list, index, true);
}

bool PressKey(BWindow* window, const char* key)
{
	if (window == NULL || key == NULL)
		return false;
	QKeySequence sequence(QString::fromUtf8(key));
	if (sequence.isEmpty())
		return false;
	QKeyCombination combination = sequence[0];
	bool done = false;
	display::RunSync([window, combination, &done] {
		QWidget* widget = WindowWidget(window);
		if (!ShownOnScreen(widget))
			return;
		MakeActive(widget);
		QWidget* target = widget->focusWidget() != nullptr ? widget->focusWidget() : widget;
		QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
		done = true;
	});
	return WaitForLooper(window) && done;
}

bool PressCloseBox(BWindow* window)
{
	if (window == NULL || !window_list::IsOpen(window))
		return false;
	bool done = false;
	display::RunSync([window, &done] {
		QWidget* widget = WindowWidget(window);
		if (!ShownOnScreen(widget))
			return;
		widget->close(); // the kit turns the close event into B_QUIT_REQUESTED
		done = true;
	});
	return WaitForLooper(window) && done;
}

bool ResizeByUser(BWindow* window, int width, int height)
{
	if (window == NULL)
		return false;
	bool done = false;
	display::RunSync([window, width, height, &done] {
		QWidget* widget = WindowWidget(window);
		if (widget == nullptr)
			return;
		// As a window manager does: the window gets a new size, and Qt's resize event makes
		// the layout follow.
		widget->resize(width, height);
		done = true;
	});
	return WaitForLooper(window) && done;
}

// The path to the first item with the label, depth first: the bar's title action, then each
// submenu's action, then the item itself.
static bool FindMenuPath(QMenu* menu, const QString& wanted, std::vector<QAction*>* path)
{
	for (QAction* item : menu->actions()) {
		if (item->isSeparator())
			continue;
		path->push_back(item);
		if (Plain(item->text()) == wanted)
			return true;
		if (item->menu() != nullptr && FindMenuPath(item->menu(), wanted, path))
			return true;
		path->pop_back();
	}
	return false;
}

static QMenuBar* MenuPath(QWidget* window, const QString& wanted, std::vector<QAction*>* path)
{
	for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
		for (QAction* title : bar->actions()) {
			if (title->menu() == nullptr)
				continue;
			path->assign(1, title);
			if (FindMenuPath(title->menu(), wanted, path))
				return bar;
		}
	}
	return nullptr;
}

bool ChooseMenuItem(BWindow* window, const char* label)
{
	if (window == NULL || label == NULL)
		return false;
	bool done = false;
	QString wanted = QString::fromUtf8(label);
	display::RunSync([window, wanted, &done] {
		QWidget* widget = WindowWidget(window);
		if (!ShownOnScreen(widget))
			return;
		MakeActive(widget);
		std::vector<QAction*> path;
		QMenuBar* bar = MenuPath(widget, wanted, &path);
		if (bar == nullptr)
			return;
		// Open the menu from the bar, each submenu through its item, then click the item.
		QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
		                  bar->actionGeometry(path[0]).center());
		for (size_t i = 1; i < path.size(); i++) {
			QMenu* menu = path[i - 1]->menu();
			if (menu == nullptr || !menu->isVisible())
				return;
			QPoint at = menu->actionGeometry(path[i]).center();
			if (path[i]->menu() == nullptr) {
				QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
				continue;
			}
			// A submenu opens after a delay under the pointer: go to it with Down and open it
			// at once with Right.
			for (int tries = 0; menu->activeAction() != path[i] && tries <= menu->actions().size();
			     tries++)
				QTest::keyClick(menu, Qt::Key_Down);
			if (menu->activeAction() != path[i])
				return;
			QTest::keyClick(menu, Qt::Key_Right);
		}
		done = true;
	});
	return WaitForLooper(window) && done;
}

MenuItemShown MenuItemState(BWindow* window, const char* label)
{
	MenuItemShown shown;
	if (window == NULL || label == NULL)
		return shown;
	// The window shows what changed in its menus once it is done with what it has queued.
	if (!WaitForLooper(window))
		return shown;
	QString wanted = QString::fromUtf8(label);
	display::RunSync([window, wanted, &shown] {
		QWidget* widget = WindowWidget(window);
		if (widget == nullptr)
			return;
		std::vector<QAction*> path;
		if (MenuPath(widget, wanted, &path) == nullptr || path.size() < 2)
			return;
		QAction* item = path.back();
		shown.found = true;
		shown.enabled = item->isEnabled();
		shown.shortcut = item->shortcut().toString(QKeySequence::PortableText).toStdString();
		if (item->menu() != nullptr) {
			for (QAction* sub : item->menu()->actions()) {
				if (!sub->isSeparator())
					shown.items.push_back(Plain(sub->text()).toStdString());
			}
		}
	});
	return shown;
}

std::string OpenMenuTitle(BWindow* window)
{
	std::string title;
	if (window == NULL)
		return title;
	display::Fence();
	display::RunSync([window, &title] {
		QWidget* widget = WindowWidget(window);
		if (widget == nullptr)
			return;
		for (QMenuBar* bar : widget->findChildren<QMenuBar*>()) {
			for (QAction* action : bar->actions()) {
				if (action->menu() != nullptr && action->menu()->isVisible())
					title = Plain(action->text()).toStdString();
			}
		}
	});
	return title;
}

bool CloseMenus(BWindow* window)
{
	if (window == NULL)
		return false;
	display::RunSync([] {
		while (QWidget* popup = QApplication::activePopupWidget())
			popup->close();
	});
	return WaitForLooper(window);
}

BView* FocusedView(BWindow* window)
{
	if (window == NULL || !window_list::IsOpen(window) || !window->Lock())
		return NULL;
	std::vector<std::pair<BView*, display::Peer*>> views;
	std::function<void(BView*)> collect = [&collect, &views](BView* view) {
		views.push_back({view, display::PeerOf(view)});
		for (int32 i = 0; i < view->CountChildren(); i++)
			collect(view->ChildAt(i));
	};
	for (int32 i = 0; i < window->CountChildren(); i++)
		collect(window->ChildAt(i));
	window->Unlock();

	BView* found = NULL;
	display::RunSync([window, &views, &found] {
		QWidget* widget = WindowWidget(window);
		QWidget* focus = widget != nullptr ? widget->focusWidget() : nullptr;
		if (focus == nullptr)
			return;
		for (const auto& view : views) {
			QWidget* viewWidget = display::WidgetOf(view.second);
			if (viewWidget != nullptr && (viewWidget == focus || viewWidget->focusProxy() == focus))
				found = view.first;
		}
	});
	return found;
}

BWindow* WindowTitled(const char* title)
{
	if (title == NULL)
		return NULL;
	QString wanted = QString::fromUtf8(title);
	for (int32 i = 0; BWindow* window = window_list::OpenAt(i); i++) {
		// Held while its widget is looked at: a window that closes on its own thread meanwhile
		// cannot be deleted under the look, and one that went is passed over.
		if (!LockIfStillOpen(window))
			continue;
		bool match = false;
		display::RunSync([window, &wanted, &match] {
			QWidget* widget = WindowWidget(window);
			match = widget != nullptr && widget->isVisible() && widget->windowTitle() == wanted;
		});
		window->Unlock();
		if (match)
			return window;
	}
	return NULL;
}

bool IsOpen(BWindow* window)
{
	return window_list::IsOpen(window);
}

bool Screenshot(BWindow* window, const std::string& pngPath)
{
	if (window == NULL || !window_list::IsOpen(window))
		return false;
	bool saved = false;
	display::RunSync([window, &pngPath, &saved] {
		QWidget* widget = WindowWidget(window);
		if (widget == nullptr)
			return;
		saved = widget->grab().save(QString::fromStdString(pngPath), "PNG");
	});
	return saved;
}

} // namespace driver
