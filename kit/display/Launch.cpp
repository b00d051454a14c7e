// The display's side of single launch: bringing a window to the front for a second start, and
// the notice shown when a start cannot run.

#include "Display.h"
#include "Requests.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace display {

namespace {

// On the display thread: the notice on screen, and whether a termination signal ended them.
QPointer<QMessageBox> gNotice;
bool gNoticesEnded = false;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
	xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
	    connection, xcb_intern_atom(connection, 0, (uint16_t)strlen(name), name), NULL);
	xcb_atom_t atom = reply != NULL ? reply->atom : (xcb_atom_t)XCB_ATOM_NONE;
	free(reply);
	return atom;
}

// The X11 side of a relaunch from a launcher (the startup notification rules): ends the
// launcher's busy feedback for the second start, and asks for the activation again with the
// time of the user's launch, which a window manager that prevents focus stealing accepts.
void FinishStartup(QWidget* widget, const std::string& startupId)
{
	auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
	if (x11 == nullptr || x11->connection() == nullptr)
		return;
	xcb_connection_t* connection = x11->connection();
	xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
	if (screen == nullptr)
		return;
	xcb_window_t window = (xcb_window_t)widget->winId();

	// "remove: ID=<id>", the value escaped, sent in pieces of 20 bytes with its final NUL.
	std::string message = "remove: ID=";
	for (char c : startupId) {
		if (c == '"' || c == '\\')
			message += '\\';
		message += c;
	}
	message += '\0';
	xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
	xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");
	for (size_t sent = 0; sent < message.size(); sent += 20) {
		xcb_client_message_event_t event;
		memset(&event, 0, sizeof(event));
		event.response_type = XCB_CLIENT_MESSAGE;
		event.format = 8;
		event.window = window;
		event.type = sent == 0 ? begin : more;
		memcpy(event.data.data8, message.data() + sent,
		       std::min<size_t>(20, message.size() - sent));
		xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE,
		               (const char*)&event);
	}

	size_t mark = startupId.rfind("_TIME");
	unsigned long time =
	    mark != std::string::npos ? strtoul(startupId.c_str() + mark + 5, NULL, 10) : 0;
	if (time != 0) {
		xcb_client_message_event_t event;
		memset(&event, 0, sizeof(event));
		event.response_type = XCB_CLIENT_MESSAGE;
		event.format = 32;
		event.window = window;
		event.type = Atom(connection, "_NET_ACTIVE_WINDOW");
		event.data.data32[0] = 1; // from an application
		event.data.data32[1] = (uint32_t)time;
		xcb_send_event(connection, 0, screen->root,
		               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
		               (const char*)&event);
	}
	xcb_flush(connection);
}

} // namespace

void WindowRelaunchActivate(Peer* window, const std::string& activationToken,
                            const std::string& startupId)
{
	// Only the minimized state is taken back: a maximized window stays maximized.
	WindowMinimize(window, false);
	CommandOn(window, [activationToken, startupId](QWidget* widget) {
		if (!widget->isVisible())
			return;
		// Qt's Wayland shell hands XDG_ACTIVATION_TOKEN to the compositor with the next
		// activation, then clears it.
		if (!activationToken.empty() &&
		    QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
			qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
		widget->raise();
		widget->activateWindow();
		if (!startupId.empty() && QGuiApplication::platformName() == QLatin1String("xcb"))
			FinishStartup(widget, startupId);
	});
}

void ShowNotice(const std::string& text, int milliseconds)
{
	Query([&text, milliseconds] {
		if (gNoticesEnded)
			return;
		QString name = QGuiApplication::applicationDisplayName();
		QString message = QString::fromUtf8(text.data(), (int)text.size());
		message.replace(QLatin1String("%1"), name);
		QMessageBox box(QMessageBox::Warning, name, message, QMessageBox::Ok);
		if (milliseconds > 0)
			QTimer::singleShot(milliseconds, &box, [&box] { box.done(QMessageBox::Ok); });
		gNotice = &box;
		box.exec();
		gNotice = nullptr;
	});
}

void EndNotices()
{
	gNoticesEnded = true;
	if (gNotice != nullptr)
		gNotice->done(QMessageBox::Ok);
}

} // namespace display
