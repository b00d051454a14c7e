#include "SessionWatcher.h"

#include <Message.h>
#include <SessionLock.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// GIO's declarations give the types of the functions looked up below; GLib itself is linked,
// GIO is loaded by the first watch so that a start does not pay for it.
#include <gio/gio.h>

namespace {

const char* LOGIN_NAME = "org.freedesktop.login1";
const char* LOGIN_PATH = "/org/freedesktop/login1";
const char* LOGIN_MANAGER = "org.freedesktop.login1.Manager";
const char* LOGIN_SESSION = "org.freedesktop.login1.Session";
const char* LOGIN_SESSION_PATH = "/org/freedesktop/login1/session/";
const char* SCREEN_SAVER = "org.freedesktop.ScreenSaver";
// logind answers at once when it is there; a bus without it answers at once that it is not.
const gint kCallMilliseconds = 2000;

struct GioFunctions
{
	decltype(&g_bus_get_sync) busGetSync = NULL;
	decltype(&g_dbus_connection_set_exit_on_close) setExitOnClose = NULL;
	decltype(&g_dbus_connection_signal_subscribe) subscribe = NULL;
	decltype(&g_dbus_connection_signal_unsubscribe) unsubscribe = NULL;
	decltype(&g_dbus_connection_call_sync) callSync = NULL;
	decltype(&g_object_unref) objectUnref = NULL;
	bool loaded = false;
};

template <class F> bool find(void* library, const char* name, F* function)
{
	*function = (F)dlsym(library, name);
	return *function != NULL;
}

// Loaded once for the process and never closed (GObject types stay registered). NULL when GIO
// or one of its functions cannot be had.
const GioFunctions* gio_functions()
{
	static const GioFunctions functions = [] {
		GioFunctions found;
		void* gio = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
		if (gio == NULL)
			return found;
		found.loaded = find(gio, "g_bus_get_sync", &found.busGetSync) &&
		               find(gio, "g_dbus_connection_set_exit_on_close", &found.setExitOnClose) &&
		               find(gio, "g_dbus_connection_signal_subscribe", &found.subscribe) &&
		               find(gio, "g_dbus_connection_signal_unsubscribe", &found.unsubscribe) &&
		               find(gio, "g_dbus_connection_call_sync", &found.callSync) &&
		               find(gio, "g_object_unref", &found.objectUnref);
		return found;
	}();
	return functions.loaded ? &functions : NULL;
}

// A session bus can be had without starting one: GIO would otherwise launch a bus of its own
// for a process that has none.
bool has_session_bus()
{
	const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
	if (address != NULL && address[0] != '\0')
		return true;
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime == NULL || runtime[0] != '/')
		return false;
	std::string socket = std::string(runtime) + "/bus";
	struct stat info;
	return stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// logind's object path of a session id: every byte but a letter, or a digit after the first,
// as "_" and two hexadecimal digits.
std::string session_object_path(const char* id)
{
	std::string path = LOGIN_SESSION_PATH;
	if (id[0] == '\0')
		return path + "_";
	for (const char* c = id; *c != '\0'; c++) {
		bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
		bool digit = *c >= '0' && *c <= '9';
		if (letter || (digit && c != id)) {
			path += *c;
		} else {
			char escaped[4];
			snprintf(escaped, sizeof(escaped), "_%02x", (unsigned char)*c);
			path += escaped;
		}
	}
	return path;
}

// The session this process belongs to: logind's own answer ("auto" is the caller's session,
// or the user's graphical one for a process outside any), else the id the session manager put
// in the environment. "" when there is none.
std::string find_session_path(const GioFunctions* gio, GDBusConnection* system)
{
	GError* error = NULL;
	GVariant* reply = gio->callSync(system, LOGIN_NAME, LOGIN_PATH, LOGIN_MANAGER, "GetSession",
	                                g_variant_new("(s)", "auto"), G_VARIANT_TYPE("(o)"),
	                                G_DBUS_CALL_FLAGS_NONE, kCallMilliseconds, NULL, &error);
	if (reply != NULL) {
		const char* path = NULL;
		g_variant_get(reply, "(&o)", &path);
		std::string found = path;
		g_variant_unref(reply);
		return found;
	}
	g_error_free(error);
	const char* id = getenv("XDG_SESSION_ID");
	if (id == NULL || id[0] == '\0')
		return "";
	return session_object_path(id);
}

void on_session_lock(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                     GVariant*, gpointer watcher)
{
	static_cast<SessionWatcher*>(watcher)->Locked("session");
}

void on_screen_saver(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                     GVariant* parameters, gpointer watcher)
{
	// Only its coming on locks; going off is the user back.
	gboolean active = FALSE;
	if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
		g_variant_get(parameters, "(b)", &active);
	if (active)
		static_cast<SessionWatcher*>(watcher)->Locked("screensaver");
}

gboolean quit_loop(gpointer loop)
{
	g_main_loop_quit(static_cast<GMainLoop*>(loop));
	return G_SOURCE_REMOVE;
}

// One bus and what this thread listens to on it.
struct Subscription
{
	GDBusConnection* bus = NULL;
	guint id = 0;
};

GDBusConnection* open_bus(const GioFunctions* gio, GBusType type)
{
	GError* error = NULL;
	GDBusConnection* bus = gio->busGetSync(type, NULL, &error);
	if (bus == NULL) {
		g_error_free(error);
		return NULL;
	}
	// The bus going away must not end the process, as GIO's shared connections otherwise do.
	gio->setExitOnClose(bus, FALSE);
	return bus;
}

void close_bus(const GioFunctions* gio, Subscription* subscription)
{
	if (subscription->bus == NULL)
		return;
	if (subscription->id != 0)
		gio->unsubscribe(subscription->bus, subscription->id);
	gio->objectUnref(subscription->bus);
	*subscription = Subscription();
}

} // namespace

SessionWatcher& SessionWatcher::Default()
{
	static SessionWatcher* watcher = new SessionWatcher();
	return *watcher;
}

SessionWatcher::SessionWatcher() : fListening(false), fContext(NULL), fLoop(NULL) {}

status_t SessionWatcher::Watch(const BMessenger& target)
{
	if (!target.IsValid())
		return B_BAD_VALUE;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		bool known = false;
		for (const BMessenger& watcher : fTargets)
			known = known || watcher == target;
		if (!known)
			fTargets.push_back(target);
	}
	return Start();
}

status_t SessionWatcher::StopWatching(const BMessenger& target)
{
	std::lock_guard<std::mutex> guard(fMutex);
	for (auto it = fTargets.begin(); it != fTargets.end(); ++it) {
		if (*it == target) {
			fTargets.erase(it);
			return B_OK;
		}
	}
	return B_BAD_VALUE;
}

status_t SessionWatcher::Start()
{
	std::lock_guard<std::mutex> life(fLifeMutex);
	if (fThread.joinable())
		return B_OK;
	fContext = g_main_context_new();
	fLoop = g_main_loop_new(fContext, FALSE);
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fListening = false;
		fSessionPath.clear();
	}
	fThread = std::thread([this] { Loop(); });
	return B_OK;
}

void SessionWatcher::Stop()
{
	std::lock_guard<std::mutex> life(fLifeMutex);
	if (!fThread.joinable())
		return;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fTargets.clear();
	}
	// A source rather than a direct quit: the loop may not be running yet, and a quit before
	// g_main_loop_run would be lost.
	GSource* source = g_idle_source_new();
	g_source_set_callback(source, quit_loop, fLoop, NULL);
	g_source_attach(source, fContext);
	g_source_unref(source);
	fThread.join();
	g_main_loop_unref(fLoop);
	fLoop = NULL;
	g_main_context_unref(fContext);
	fContext = NULL;
}

bool SessionWatcher::IsRunning()
{
	std::lock_guard<std::mutex> life(fLifeMutex);
	return fThread.joinable();
}

bool SessionWatcher::WaitUntilListening(bigtime_t timeout)
{
	std::unique_lock<std::mutex> guard(fMutex);
	return fChanged.wait_for(guard, std::chrono::microseconds(timeout),
	                         [this] { return fListening; });
}

std::string SessionWatcher::SessionPath()
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fSessionPath;
}

void SessionWatcher::Locked(const char* source)
{
	std::lock_guard<std::mutex> guard(fMutex);
	for (const BMessenger& target : fTargets) {
		BMessage message(B_SESSION_LOCKED);
		message.AddString("source", source);
		target.SendMessage(&message);
	}
}

void SessionWatcher::Loop()
{
	// Signals are delivered to the context that is the thread's default when they are
	// subscribed to: this loop's, never the display's.
	g_main_context_push_thread_default(fContext);
	const GioFunctions* gio = gio_functions();
	Subscription system;
	Subscription session;
	std::string sessionPath;
	if (gio != NULL) {
		system.bus = open_bus(gio, G_BUS_TYPE_SYSTEM);
		if (system.bus != NULL)
			sessionPath = find_session_path(gio, system.bus);
		// Any sender: a lock asked for by anyone else only asks for the passphrase again.
		if (!sessionPath.empty())
			system.id = gio->subscribe(system.bus, NULL, LOGIN_SESSION, "Lock", sessionPath.c_str(),
			                           NULL, G_DBUS_SIGNAL_FLAGS_NONE, on_session_lock, this, NULL);
		if (has_session_bus())
			session.bus = open_bus(gio, G_BUS_TYPE_SESSION);
		if (session.bus != NULL)
			session.id =
			    gio->subscribe(session.bus, NULL, SCREEN_SAVER, "ActiveChanged", NULL, NULL,
			                   G_DBUS_SIGNAL_FLAGS_NONE, on_screen_saver, this, NULL);
	}
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fListening = true;
		fSessionPath = sessionPath;
	}
	fChanged.notify_all();
	g_main_loop_run(fLoop);
	if (gio != NULL) {
		close_bus(gio, &session);
		close_bus(gio, &system);
	}
	g_main_context_pop_thread_default(fContext);
}
