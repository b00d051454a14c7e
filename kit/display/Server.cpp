// The display server: one thread owns the QApplication and every widget. Loopers queue
// requests; the thread is woken through an eventfd, so no Qt call is made off its thread.

#include "Server.h"
#include "ServerState.h"

#include "Display.h"
#include "DisplayHook.h"
#include "Widgets.h"

#include <AppDefs.h>
#include <Catalog.h>
#include <LooperPrivate.h>
#include <Message.h>
#include <ProcessGuard.h>
#include <TerminationSignals.h>

#include <QApplication>
#include <QEvent>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace display {

ServerState gState;

std::atomic<bool> gStarting{false};

namespace {

// Who the display stands for: set before the display thread starts, read on it.
std::string gName;
std::string gAppId;

// Qt's widgets are built without exceptions: where they find no memory they go on with a null
// pointer and crash. So the display thread checks, every so many requests, that this much more
// address space could still be had (more than a list of a million rows takes to grow once),
// and ends the process with its one line when it could not.
const size_t kHeadroom = 32 << 20;
const int kRequestsPerHeadroomCheck = 256;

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
	BMessage* message = new (std::nothrow) BMessage(B_QUIT_REQUESTED);
	if (message != NULL)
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

// Qt splits a large paint into pieces for its global thread pool and waits for every piece; a
// piece handed to a thread that could not be made (memory ran out) never runs, and the display
// would wait for ever. One pool thread, made at the start and never let go, does every piece.
void KeepPaintThreadReady()
{
	QThreadPool* pool = QThreadPool::globalInstance();
	pool->setExpiryTimeout(-1);
	pool->setMaxThreadCount(1);
	QSemaphore started;
	pool->start([&started] { started.release(); });
	// Without memory for even that thread the start ends soon enough on its own.
	started.tryAcquire(1, 2000);
}

// The layout follows the desktop's text size as it follows QT_SCALE_FACTOR, which Qt reads only
// when the application is made: for larger text the application is made again, scaled. The
// variable is put back afterwards, so that programs started from here do not inherit it.
QApplication* ScaledForDesktopText(QApplication* app, int& argc, char** argv)
{
	double scale = DesktopTextScale();
	if (scale <= 1)
		return app;
	delete app;
	const char* given = getenv("QT_SCALE_FACTOR");
	std::string kept = given != NULL ? given : "";
	double base = given != NULL ? atof(given) : 1;
	if (!(base > 0))
		base = 1;
	char factor[32];
	snprintf(factor, sizeof(factor), "%.4f", base * scale);
	setenv("QT_SCALE_FACTOR", factor, 1);
	app = new QApplication(argc, argv);
	if (given != NULL)
		setenv("QT_SCALE_FACTOR", kept.c_str(), 1);
	else
		unsetenv("QT_SCALE_FACTOR");
	return app;
}

void ThreadMain()
{
	gState.threadId.store(std::this_thread::get_id());
	qInstallMessageHandler(MessageHandler);
	gStarting.store(true);
	// Qt names the windows' X11 class after the name the program was started by.
	static int argc = 1;
	static char* argv[] = {const_cast<char*>(process_guard::ProgramName()), NULL};
	if (!gName.empty()) {
		QApplication::setApplicationName(QString::fromUtf8(gName.c_str()));
		QApplication::setApplicationDisplayName(QString::fromUtf8(gName.c_str()));
	}
	// The Wayland app id, and what a desktop matches against its entry.
	if (!gAppId.empty())
		QApplication::setDesktopFileName(QString::fromUtf8(gAppId.c_str()));
	QApplication* app = new QApplication(argc, argv);
	AwaitFonts();
	app = ScaledForDesktopText(app, argc, argv);
	KeepPaintThreadReady();
	// Qt takes the user's locale for the whole process; numbers stay in the C form, so that
	// what printf writes strtod reads back whatever the user's decimal mark.
	setlocale(LC_NUMERIC, "C");
	// The catalog settles the messages' locale here too, while the application's thread waits
	// for the display and no window thread asks for a text yet.
	be_catalog_for_translations();
	gStarting.store(false);
	ReleaseHeldBack();

	app->setQuitOnLastWindowClosed(false);
	gLastInput.store(SteadyMicroseconds());
	app->installEventFilter(new InputWatch(app));
	SetUpLook(app);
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
	BMessage* message = new (std::nothrow) BMessage(what);
	if (message != NULL)
		message->AddInt32("id", id);
	PostToLooper(looperToken, message);
}

void SetApplication(const char* name, const char* appId)
{
	gName = name != NULL ? name : "";
	gAppId = appId != NULL ? appId : "";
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
