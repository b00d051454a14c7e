// The display's side of single launch: bringing a window to the front for a second start, and
// the notice shown when the running copy cannot be reached.

#include "Display.h"
#include "DisplayHook.h"
#include "Server.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QString>
#include <QWidget>

namespace display {

void WindowRelaunchActivate(Peer* window, const std::string& activationToken,
                            const std::string& startupId)
{
	// Only the minimized state is taken back: a maximized window stays maximized.
	WindowMinimize(window, false);
	Command([window, activationToken, startupId] {
		QWidget* widget = WidgetOf(window);
		if (widget == nullptr || !widget->isVisible())
			return;
		// Qt's Wayland shell hands XDG_ACTIVATION_TOKEN to the compositor with the next
		// activation, then clears it.
		if (!activationToken.empty() &&
		    QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
			qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
		widget->raise();
		widget->activateWindow();
		(void)startupId;
	});
}

void ShowNotice(const std::string& text)
{
	Query([&text] {
		QMessageBox box(QMessageBox::Warning, QStringLiteral("Wrennick"),
		                QString::fromUtf8(text.data(), (int)text.size()), QMessageBox::Ok);
		box.exec();
	});
}

} // namespace display
