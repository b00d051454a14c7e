// The display server: one thread owns the QApplication and every widget. Loopers queue
// requests; the thread is woken through an eventfd, so no Qt call is made off its thread.

#include "Server.h"

#include "Display.h"
#include "DisplayHook.h"
#include "Widgets.h"

#include <AppDefs.h>
#include <Handler.h>
#include <LooperPrivate.h>
#include <Message.h>
#include <ProcessGuard.h>
#include <TerminationSignals.h>
#include <WindowList.h>

#include <QApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// The application's icon is compiled into the kit (AppIcon.qrc), so a window shows it wherever
// the executable runs from. Outside any namespace, as Qt's resource initializer is declared.
static void InitAppIconResource()
{
	Q_INIT_RESOURCE(AppIcon);
}

namespace display {

namespace {

// The one name the desktop entry, the AppStream metadata and the icon go by.
const char* const kAppId = "net.hollowfen.Wrennick";
const char* const kLostLine = "wrennick: the display connection was lost";

// How long the end after a lost display waits for the loopers to finish what they were doing.
const std::chrono::seconds kLostGrace(2);

// Posted to the application looper when the display is lost.
const uint32 KIT_DISPLAY_LOST = '_kDL';

// Qt's widgets are built without exceptions: where they find no memory they go on with a null
// pointer and crash. So the display thread checks, every so many requests, that this much more
// address space could still be had (more than a list of a million rows takes to grow once),
// and ends the process with its one line when it could not.
const size_t kHeadroom = 32 << 20;
const int kRequestsPerHeadroomCheck = 256;

struct ServerState
{
	std::mutex mutex;
	std::condition_variable served;
	std::deque<std::function<void()>> queue;
	bool open = false;  // requests are accepted
	bool ready = false; // the thread has started Qt
	// The connection to the display broke: nothing more is served, every waiter returns.
	bool lost = false;
	bool lostPosted = false; // the application looper has been told
	bool parked = false;     // the display thread stopped inside whatever it was running
	int busy = 0;            // the display thread runs a request (nested ones counted)
	std::chrono::steady_clock::time_point lostAt;
	int wakeFd = -1; // eventfd: "the queue has something"
	std::thread thread;
	std::atomic<std::thread::id> threadId{};
	std::atomic<int32> quitToken{0};
	std::atomic<int32> nextId{1};
	std::atomic<uint64> posted{0};
	std::atomic<uint64> requests{0};
};

ServerState gState;

std::atomic<bool> gStarting{false};

// Noise that Qt prints in our set-up and that says nothing to the user. (The timer warning
// comes from Qt's global pixmap cache when a second application object runs in the same
// process, as in the kit's tests: the cache keeps working, unflushed.)
bool IsNoise(const QString& text)
{
	return text.contains(QLatin1String("was not created in the main() thread")) ||
	       text.contains(QLatin1String("XDG_RUNTIME_DIR")) ||
	       text.contains(QLatin1String("propagateSizeHints")) ||
	       text.contains(QLatin1String("QTest::"));
}

// Warnings given while Qt starts are kept back: when the start fails, only our own line is
// printed.
std::string gHeldBack;

// What Qt's platform plugins print when the connection to the display breaks, just before they
// end the process themselves: exit() from the display thread would run the static destructors
// while the loopers' threads still run.
bool IsConnectionBroken(const QString& text)
{
	return text.startsWith(QLatin1String("The X11 connection broke")) ||
	       text.startsWith(QLatin1String("The Wayland connection broke")) ||
	       text.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

// The thread that Qt would end the process from goes no further; the loopers end it.
[[noreturn]] void Park()
{
	for (;;)
		pause();
}

void LoseDisplay();
std::string NoDisplayLine();

void MessageHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
	// What Qt's checked allocations say before they abort.
	if (type == QtFatalMsg && text.startsWith(QLatin1String("Out of memory")))
		process_guard::OutOfMemory();
	bool broken = IsConnectionBroken(text);
	if (type == QtFatalMsg || broken) {
		if (gStarting.load()) {
			fprintf(stderr, "%s\n", NoDisplayLine().c_str());
			fflush(stderr);
			// Joined first, so that no thread of the kit is left running at the exit.
			AwaitFonts();
			_exit(1);
		}
		bool first;
		{
			std::lock_guard<std::mutex> lock(gState.mutex);
			first = !gState.lost;
		}
		// A fatal message of another kind says what went wrong; it is the last thing Qt says.
		if (first && !broken) {
			fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
			fflush(stderr);
		}
		LoseDisplay();
		Park();
	}
	{
		// Once the display is lost the loopers' end says it all.
		std::lock_guard<std::mutex> lock(gState.mutex);
		if (gState.lost)
			return;
	}
	if (IsNoise(text))
		return;
	std::string line = text.toLocal8Bit().toStdString() + "\n";
	if (gStarting.load()) {
		gHeldBack += line;
		return;
	}
	fputs(line.c_str(), stderr);
}

// The displays Qt would try, from QT_QPA_PLATFORM ("xcb;wayland" when it is not set).
struct Platforms
{
	bool x11 = false;
	bool wayland = false;
	bool other = false; // one that needs no display server, such as offscreen
};

Platforms RequestedPlatforms()
{
	Platforms platforms;
	const char* requested = getenv("QT_QPA_PLATFORM");
	std::string names = requested != NULL && requested[0] != '\0' ? requested : "xcb;wayland";
	size_t start = 0;
	while (start <= names.size()) {
		size_t end = names.find(';', start);
		if (end == std::string::npos)
			end = names.size();
		std::string name = names.substr(start, end - start);
		name = name.substr(0, name.find(':'));
		if (name == "xcb")
			platforms.x11 = true;
		else if (name.compare(0, 7, "wayland") == 0)
			platforms.wayland = true;
		else if (!name.empty())
			platforms.other = true;
		start = end + 1;
	}
	return platforms;
}

bool IsSet(const char* variable)
{
	const char* value = getenv(variable);
	return value != NULL && value[0] != '\0';
}

// Whether one of the platforms Qt would try can work here. Qt's xcb plugin aborts the process
// by itself without DISPLAY; we say why instead.
bool PlatformAvailable()
{
	Platforms platforms = RequestedPlatforms();
	return platforms.other || (platforms.x11 && IsSet("DISPLAY")) ||
	       (platforms.wayland && IsSet("WAYLAND_DISPLAY"));
}

// One line that names the displays tried: "no X11 or Wayland display: DISPLAY and
// WAYLAND_DISPLAY are unset", or "cannot open an X11 display (DISPLAY=:5)".
std::string NoDisplayLine()
{
	Platforms platforms = RequestedPlatforms();
	if (!platforms.x11 && !platforms.wayland)
		return "wrennick: cannot open the display";
	std::vector<std::pair<const char*, const char*>> tried; // kind, variable
	if (platforms.x11)
		tried.push_back({"X11", "DISPLAY"});
	if (platforms.wayland)
		tried.push_back({"Wayland", "WAYLAND_DISPLAY"});
	std::string kinds = tried[0].first;
	bool anySet = false;
	for (size_t i = 1; i < tried.size(); i++)
		kinds += std::string(" or ") + tried[i].first;
	for (const auto& one : tried)
		anySet = anySet || IsSet(one.second);
	if (!anySet) {
		std::string line = "wrennick: no " + kinds + " display: " + tried[0].second;
		for (size_t i = 1; i < tried.size(); i++)
			line += std::string(" and ") + tried[i].second;
		return line + (tried.size() > 1 ? " are unset" : " is unset");
	}
	std::string line = std::string("wrennick: cannot open ") + (platforms.x11 ? "an " : "a ") +
	                   kinds + " display (";
	for (size_t i = 0; i < tried.size(); i++) {
		if (i > 0)
			line += ", ";
		line += tried[i].second;
		line += IsSet(tried[i].second) ? std::string("=") + getenv(tried[i].second)
		                               : std::string(" is unset");
	}
	return line + ")";
}

void Drain()
{
	static int sinceCheck = 0;
	for (;;) {
		std::function<void()> request;
		{
			std::lock_guard<std::mutex> lock(gState.mutex);
			if (gState.lost || gState.queue.empty())
				return;
			request = std::move(gState.queue.front());
			gState.queue.pop_front();
			gState.busy++;
		}
		if (++sinceCheck >= kRequestsPerHeadroomCheck) {
			sinceCheck = 0;
			CheckHeadroom();
		}
		request();
		std::lock_guard<std::mutex> lock(gState.mutex);
		gState.busy--;
		if (gState.lost)
			gState.served.notify_all();
	}
}

// A quit no one asked for in a window, so no one is there to answer a question about it.
void PostUnattendedQuit()
{
	int32 token = gState.quitToken.load();
	if (token == 0)
		return;
	BMessage* message = new BMessage(B_QUIT_REQUESTED);
	message->AddBool("_shutdown_", true);
	PostToLooper(token, message);
}

void ReadSignals()
{
	if (!termination_signals::Drain())
		return;
	// Before there is an application, nothing needs saving: what the display shows ends.
	if (gState.quitToken.load() == 0)
		EndNotices();
	PostUnattendedQuit();
}

// When the user last pressed a key, a mouse button or the wheel, or moved the mouse over one
// of the program's windows, in microseconds of the steady clock.
std::atomic<int64_t> gLastInput(0);

int64_t SteadyMicroseconds()
{
	return std::chrono::duration_cast<std::chrono::microseconds>(
	           std::chrono::steady_clock::now().time_since_epoch())
	    .count();
}

// Sees every event before its widget does, and keeps nothing but the time of input.
class InputWatch : public QObject
{
public:
	explicit InputWatch(QObject* parent) : QObject(parent) {}

	bool eventFilter(QObject* watched, QEvent* event) override
	{
		switch (event->type()) {
		case QEvent::KeyPress:
		case QEvent::MouseButtonPress:
		case QEvent::MouseMove:
		case QEvent::Wheel:
		case QEvent::TouchBegin:
			gLastInput.store(SteadyMicroseconds());
			break;
		default:
			break;
		}
		return QObject::eventFilter(watched, event);
	}
};

void ThreadMain()
{
	gState.threadId.store(std::this_thread::get_id());
	qInstallMessageHandler(MessageHandler);
	gStarting.store(true);
	static int argc = 1;
	static char name[] = "wrennick";
	static char* argv[] = {name, NULL};
	QApplication::setApplicationName("Wrennick");
	QApplication::setApplicationDisplayName("Wrennick");
	// The Wayland app id, and what a desktop matches against its entry.
	QApplication::setDesktopFileName(kAppId);
	QApplication* app = new QApplication(argc, argv);
	AwaitFonts();
	// Qt takes the user's locale for the whole process; numbers stay in the C form, so that
	// what printf writes strtod reads back whatever the user's decimal mark.
	setlocale(LC_NUMERIC, "C");
	gStarting.store(false);
	if (!gHeldBack.empty())
		fputs(gHeldBack.c_str(), stderr);
	gHeldBack.clear();

	app->setQuitOnLastWindowClosed(false);
	gLastInput.store(SteadyMicroseconds());
	app->installEventFilter(new InputWatch(app));
	SetUpLook(app);
	InitAppIconResource();
	app->setWindowIcon(AppIcon());

	QSocketNotifier* wake = new QSocketNotifier(gState.wakeFd, QSocketNotifier::Read);
	QObject::connect(wake, &QSocketNotifier::activated, [] {
		uint64_t count;
		ssize_t ignored = read(gState.wakeFd, &count, sizeof(count));
		(void)ignored;
		Drain();
	});
	QSocketNotifier* signalNotifier = NULL;
	if (termination_signals::ReadFd() >= 0) {
		signalNotifier = new QSocketNotifier(termination_signals::ReadFd(), QSocketNotifier::Read);
		QObject::connect(signalNotifier, &QSocketNotifier::activated, [] { ReadSignals(); });
	}
	// The desktop session ends: quit as if asked, so the state is saved.
	QObject::connect(app, &QGuiApplication::commitDataRequest,
	                 [](QSessionManager&) { PostUnattendedQuit(); });

	{
		std::lock_guard<std::mutex> lock(gState.mutex);
		gState.ready = true;
	}
	gState.served.notify_all();

	app->exec();

	// Whatever was queued before the close still runs, with Qt alive.
	Drain();
	delete signalNotifier;
	delete wake;
	delete app;
	qInstallMessageHandler(NULL);
}

void Wake()
{
	uint64_t one = 1;
	ssize_t ignored = write(gState.wakeFd, &one, sizeof(one));
	(void)ignored;
}

// Without running static destructors: they would tear down what the parked display thread
// and the other loopers still hold.
[[noreturn]] void EndForLostDisplay()
{
	fflush(stdout);
	fprintf(stderr, "%s\n", kLostLine);
	fflush(stderr);
	_exit(1);
}

// Handles the lost display on the application looper, so that everything queued there before
// it (a save of the state) has run.
class LostHandler : public BHandler
{
public:
	LostHandler() : BHandler("display lost") {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != KIT_DISPLAY_LOST)
			return;
		int32 token = gState.quitToken.load();
		std::chrono::steady_clock::time_point deadline;
		{
			std::lock_guard<std::mutex> lock(gState.mutex);
			deadline = gState.lostAt + kLostGrace;
		}
		// The windows finish what they were handling; what they pass on to the application
		// meanwhile runs before the end.
		for (int32 window : window_list::OpenTokens()) {
			auto left = std::chrono::duration_cast<std::chrono::microseconds>(
			    deadline - std::chrono::steady_clock::now());
			if (left.count() <= 0)
				break;
			BLooperPrivate::WaitUntilIdle(window, left.count());
		}
		if (token != 0 && BLooperPrivate::QueueLength(token) > 1 &&
		    std::chrono::steady_clock::now() < deadline) {
			BLooperPrivate::Post(token, new BMessage(KIT_DISPLAY_LOST), this);
			return;
		}
		EndForLostDisplay();
	}
};

// Never destroyed: it may be needed while the process ends.
LostHandler* gLostHandler = new LostHandler;

// Called with the state's mutex held.
void PostLostLocked()
{
	int32 token = gState.quitToken.load();
	if (gState.lostPosted || token == 0)
		return;
	if (BLooperPrivate::Post(token, new BMessage(KIT_DISPLAY_LOST), gLostHandler) == B_OK)
		gState.lostPosted = true;
}

// From whichever thread Qt noticed the break on: nothing more is queued or served, every
// waiter returns, and the application looper ends the process.
void LoseDisplay()
{
	std::lock_guard<std::mutex> lock(gState.mutex);
	if (!gState.lost) {
		gState.lost = true;
		gState.lostAt = std::chrono::steady_clock::now();
	}
	if (OnDisplayThread())
		gState.parked = true;
	PostLostLocked();
	gState.served.notify_all();
}

} // namespace

void CheckHeadroom()
{
	// Mapped and unmapped untouched: that costs no memory and little time, and fails where the
	// allocations it stands for would.
	void* probe = mmap(NULL, kHeadroom, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (probe == MAP_FAILED)
		process_guard::OutOfMemory();
	munmap(probe, kHeadroom);
}

bool OnDisplayThread()
{
	return gState.threadId.load() == std::this_thread::get_id();
}

void Command(std::function<void()> request)
{
	{
		std::lock_guard<std::mutex> lock(gState.mutex);
		if (!gState.open || gState.lost)
			return;
		gState.queue.push_back(std::move(request));
	}
	gState.requests.fetch_add(1, std::memory_order_relaxed);
	Wake();
}

void Query(const std::function<void()>& request)
{
	if (OnDisplayThread()) {
		request();
		return;
	}
	bool done = false;
	{
		std::lock_guard<std::mutex> lock(gState.mutex);
		if (!gState.open || gState.lost)
			return;
		gState.queue.push_back([&request, &done] {
			request();
			std::lock_guard<std::mutex> lock(gState.mutex);
			done = true;
			gState.served.notify_all();
		});
	}
	gState.requests.fetch_add(1, std::memory_order_relaxed);
	Wake();
	// A lost display serves nothing more. A request it is still running writes to this frame,
	// so the wait goes on until it ends, unless the display thread stopped inside it for good.
	std::unique_lock<std::mutex> lock(gState.mutex);
	gState.served.wait(
	    lock, [&done] { return done || (gState.lost && (gState.parked || gState.busy == 0)); });
}

void RunSync(const std::function<void()>& function)
{
	Query(function);
}

void PostToLooper(int32 looperToken, BMessage* message)
{
	gState.posted.fetch_add(1);
	BLooperPrivate::Post(looperToken, message);
}

uint64 PostedEvents()
{
	return gState.posted.load();
}

uint64 QueuedRequests()
{
	return gState.requests.load(std::memory_order_relaxed);
}

void PostEvent(int32 looperToken, uint32 what, int32 id)
{
	BMessage* message = new BMessage(what);
	message->AddInt32("id", id);
	PostToLooper(looperToken, message);
}

void Open()
{
	if (IsOpen())
		return;
	if (!PlatformAvailable()) {
		fprintf(stderr, "%s\n", NoDisplayLine().c_str());
		exit(1);
	}
	// Qt's own event loop rather than GLib's: GLib ends the process by itself when one of its
	// allocations fails, before the kit can say that memory ran out. Set before the display
	// thread starts, while no other thread of the kit reads the environment.
	setenv("QT_NO_GLIB", "1", 0);
	gState.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	termination_signals::Install();
	{
		std::lock_guard<std::mutex> lock(gState.mutex);
		gState.open = true;
		gState.ready = false;
	}
	StartFonts();
	gState.thread = std::thread(ThreadMain);
	std::unique_lock<std::mutex> lock(gState.mutex);
	gState.served.wait(lock, [] { return gState.ready; });
}

void Close()
{
	if (!IsOpen())
		return;
	{
		// The display thread cannot be joined: it is parked for good.
		std::lock_guard<std::mutex> lock(gState.mutex);
		if (gState.lost)
			EndForLostDisplay();
	}
	{
		// Last request: nothing can be queued behind it and go unserved. exit(), not quit():
		// Qt 6's quit() first closes every window and gives up when one refuses, as an open
		// alert or window does. A secret still on the clipboard goes first, while Qt can.
		std::lock_guard<std::mutex> lock(gState.mutex);
		gState.queue.push_back([] {
			ClipboardForgetSecret();
			QCoreApplication::exit(0);
		});
		gState.open = false;
	}
	Wake();
	gState.thread.join();
	gState.threadId.store(std::thread::id());
	{
		std::lock_guard<std::mutex> lock(gState.mutex);
		gState.queue.clear();
		gState.ready = false;
	}
	termination_signals::Remove();
	close(gState.wakeFd);
	gState.wakeFd = -1;
	gState.quitToken.store(0);
}

bool IsOpen()
{
	std::lock_guard<std::mutex> lock(gState.mutex);
	return gState.open;
}

void Fence()
{
	Query([] {});
}

void SetQuitTarget(int32 looperToken)
{
	std::lock_guard<std::mutex> lock(gState.mutex);
	gState.quitToken.store(looperToken);
	// Lost before there was an application looper to tell.
	if (gState.lost)
		PostLostLocked();
}

bool IsLost()
{
	std::lock_guard<std::mutex> lock(gState.mutex);
	return gState.lost;
}

int32 NewId()
{
	return gState.nextId.fetch_add(1);
}

int64_t IdleTime()
{
	int64_t last = gLastInput.load();
	if (last == 0)
		return 0;
	int64_t idle = SteadyMicroseconds() - last;
	return idle > 0 ? idle : 0;
}

} // namespace display
