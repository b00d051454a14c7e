// The test driver's side for file panels: the display's file dialogs are found among the
// top-level widgets and given keys through their own widgets, as a user's typing would reach
// them.

#include "Driver.h"

#include "DisplayHook.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <functional>
#include <thread>

namespace driver {

namespace {

// Set by the display on its panels (FilePanelDialog.cpp).
const char* const kFilePanelProperty = "wnFilePanel";

QFileDialog* ShownPanel()
{
	for (QWidget* widget : QApplication::topLevelWidgets()) {
		QFileDialog* dialog = qobject_cast<QFileDialog*>(widget);
		if (dialog != nullptr && dialog->property(kFilePanelProperty).isValid() &&
		    dialog->isVisible())
			return dialog;
	}
	return nullptr;
}

bool WithPanel(const std::function<void(QFileDialog*)>& function)
{
	bool found = false;
	display::RunSync([&] {
		QFileDialog* dialog = ShownPanel();
		if (dialog == nullptr)
			return;
		found = true;
		function(dialog);
	});
	return found;
}

} // namespace

bool WaitForFilePanel(bool shown)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (std::chrono::steady_clock::now() < deadline) {
		if (WithPanel([](QFileDialog*) {}) == shown)
			return true;
		if (!display::IsOpen())
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return false;
}

bool ChooseInFilePanel(const std::string& text)
{
	QString wanted = QString::fromStdString(text);
	// As a user would: type, look, and press Enter again while the panel stays open (a list of
	// completions takes an Enter; a panel still reading its folder may reset the field).
	for (int attempt = 0; attempt < 10; attempt++) {
		bool found = WithPanel([&](QFileDialog* dialog) {
			QLineEdit* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
			if (edit == nullptr)
				return;
			if (edit->text() != wanted) {
				edit->setFocus(Qt::OtherFocusReason);
				edit->selectAll();
				QTest::keyClick(edit, Qt::Key_Backspace);
				QTest::keyClicks(edit, wanted);
			}
			QCompleter* completer = edit->completer();
			if (completer != nullptr && completer->popup() != nullptr &&
			    completer->popup()->isVisible())
				completer->popup()->hide();
			if (edit->text() == wanted)
				QTest::keyClick(edit, Qt::Key_Return);
		});
		if (!found)
			return attempt > 0;
		auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
		while (std::chrono::steady_clock::now() < deadline) {
			if (!WithPanel([](QFileDialog*) {}))
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
	}
	return false;
}

bool CancelFilePanel()
{
	return WithPanel([](QFileDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
}

bool FilePanelSaves()
{
	bool saves = false;
	WithPanel(
	    [&](QFileDialog* dialog) { saves = dialog->acceptMode() == QFileDialog::AcceptSave; });
	return saves;
}

std::string FilePanelName()
{
	std::string name;
	WithPanel([&](QFileDialog* dialog) {
		QLineEdit* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
		if (edit != nullptr)
			name = edit->text().toStdString();
	});
	return name;
}

} // namespace driver
