// The test driver's side for alerts: they belong to the display, not to a looper, so they are
// found by title among the top-level widgets and acted on through their own window, as the
// window system would deliver a user's clicks and keys.

#include "Driver.h"

#include "DisplayHook.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <thread>

namespace driver {

namespace {

// Set by the display on its alerts (AlertDialog.cpp).
const char* const kAlertProperty = "wnAlert";
const char* const kTextObjectName = "wnAlertText";

const auto kGiveUpAfter = std::chrono::seconds(30);

// On the display thread: the latest shown alert with that title.
QWidget* AlertTitled(const QString& title)
{
	QWidget* found = nullptr;
	uint latest = 0;
	for (QWidget* widget : QApplication::topLevelWidgets()) {
		QVariant serial = widget->property(kAlertProperty);
		if (!serial.isValid() || !widget->isVisible() || widget->windowTitle() != title)
			continue;
		if (found == nullptr || serial.toUInt() > latest) {
			found = widget;
			latest = serial.toUInt();
		}
	}
	return found;
}

// The buttons as they stand, left to right.
std::vector<QPushButton*> ButtonsOf(QWidget* alert)
{
	std::vector<QPushButton*> buttons;
	for (QPushButton* button : alert->findChildren<QPushButton*>()) {
		if (button->isVisible())
			buttons.push_back(button);
	}
	std::sort(buttons.begin(), buttons.end(), [alert](QPushButton* a, QPushButton* b) {
		return a->mapTo(alert, QPoint(0, 0)).x() < b->mapTo(alert, QPoint(0, 0)).x();
	});
	return buttons;
}

// Another modal window (a later alert) takes the user's input in its place.
bool Blocked(QWidget* alert)
{
	QWidget* modal = QApplication::activeModalWidget();
	return modal != nullptr && modal != alert;
}

QString Plain(QString text)
{
	return text.replace(QLatin1String("&&"), QLatin1String("&"));
}

// Runs the function on the display thread with the alert; false when none is shown.
bool WithAlert(const char* title, const std::function<void(QWidget*)>& function)
{
	if (title == NULL)
		return false;
	QString wanted = QString::fromUtf8(title);
	bool found = false;
	display::RunSync([&wanted, &function, &found] {
		QWidget* alert = AlertTitled(wanted);
		if (alert == nullptr)
			return;
		found = true;
		function(alert);
	});
	return found;
}

} // namespace

bool WaitForAlert(const char* title)
{
	auto deadline = std::chrono::steady_clock::now() + kGiveUpAfter;
	while (std::chrono::steady_clock::now() < deadline) {
		if (AlertShown(title))
			return true;
		if (!display::IsOpen())
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return false;
}

bool AlertShown(const char* title)
{
	return WithAlert(title, [](QWidget*) {});
}

std::string AlertText(const char* title)
{
	std::string text;
	WithAlert(title, [&text](QWidget* alert) {
		QLabel* label = alert->findChild<QLabel*>(QLatin1String(kTextObjectName));
		if (label != nullptr)
			text = label->text().toUtf8().toStdString();
	});
	return text;
}

std::vector<std::string> AlertButtons(const char* title)
{
	std::vector<std::string> labels;
	WithAlert(title, [&labels](QWidget* alert) {
		for (QPushButton* button : ButtonsOf(alert))
			labels.push_back(Plain(button->text()).toUtf8().toStdString());
	});
	return labels;
}

bool ClickAlertButton(const char* title, const char* label)
{
	if (label == NULL)
		return false;
	QString wanted = QString::fromUtf8(label);
	bool done = false;
	WithAlert(title, [&wanted, &done](QWidget* alert) {
		QWindow* window = alert->windowHandle();
		if (window == nullptr)
			return;
		for (QPushButton* button : ButtonsOf(alert)) {
			if (Plain(button->text()) != wanted || !button->isEnabled())
				continue;
			QPoint at = button->mapTo(alert, button->rect().center());
			done = !Blocked(alert);
			QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
			return;
		}
	});
	display::Fence();
	return done;
}

bool PressAlertKey(const char* title, const char* key)
{
	if (key == NULL)
		return false;
	QKeySequence sequence(QString::fromUtf8(key));
	if (sequence.isEmpty())
		return false;
	QKeyCombination combination = sequence[0];
	bool done = false;
	WithAlert(title, [combination, &done](QWidget* alert) {
		QWindow* window = alert->windowHandle();
		if (window == nullptr)
			return;
		done = !Blocked(alert);
		QTest::keyClick(window, combination.key(), combination.keyboardModifiers());
	});
	display::Fence();
	return done;
}

bool PressAlertCloseBox(const char* title)
{
	bool done = false;
	WithAlert(title, [&done](QWidget* alert) {
		// Qt would drop the window manager's request for a blocked window; close() would not.
		if (Blocked(alert))
			return;
		alert->close();
		done = true;
	});
	display::Fence();
	return done;
}

bool AlertScreenshot(const char* title, const std::string& pngPath)
{
	bool saved = false;
	WithAlert(title, [&pngPath, &saved](QWidget* alert) {
		saved = alert->grab().save(QString::fromStdString(pngPath), "PNG");
	});
	return saved;
}

} // namespace driver
