// A lost display: once Qt's platform plugin reports that its connection broke (or a fatal
// error after the start), nothing more is served, every looper waiting for the display goes
// on with the last answers, and the application ends the process with one line and status 1
// after the work queued before. Each case runs in a child process (this executable again, in
// the role DisplayLostChild, the case named by WN_CHILD_ROLE) on the offscreen platform; the
// break is reported on the display thread, or on another thread, with the very words the
// plugins use.

#include <Application.h>
#include <Message.h>
#include <Screen.h>
#include <Window.h>

#include "DisplayHook.h"
#include "Server.h"
#include "TempHome.h"
#include "child_role.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Signed with the name the child was started by, as every line the kit writes.
const char* const kLostLine = "exe: the display connection was lost\n";

enum
{
	MSG_EARLY = 'erly', // queued for the application before the break
	MSG_SLOW = 'slow',  // a window busy when the display goes
	MSG_LATE = 'late',  // what that window passes on to the application afterwards
	// A window still busy when the application comes to end the process, and what it passes
	// on once done: the end waits for the window, then runs what it passed on.
	MSG_BUSY_AT_END = 'bend',
	MSG_PASSED_ON = 'pson',
};

struct LostCase
{
	const char* name;
	bool onDisplayThread; // else on a thread of its own, as Wayland's event reader would
	bool fatal;           // qFatal rather than the plugin's warning
	const char* text;
	const char* extraLine; // what stderr holds before our line, "" for nothing
};

const LostCase kCases[] = {
    {"X11BreakOnTheDisplayThread", true, false,
     "The X11 connection broke (error 1). Did the X11 server die?", ""},
    {"WaylandBreakOnAnotherThread", false, false,
     "The Wayland connection broke. Did the Wayland compositor die?", ""},
    {"WaylandFatalOnTheDisplayThread", true, true,
     "The Wayland connection experienced a fatal error: Broken pipe", ""},
    {"OtherFatalAfterTheStart", true, true, "QWidget: something impossible happened",
     "QWidget: something impossible happened\n"},
};

void PrintTo(const LostCase& c, std::ostream* out)
{
	*out << c.name;
}

std::string Describe(BRect r)
{
	char text[96];
	snprintf(text, sizeof(text), "%g,%g,%g,%g", r.left, r.top, r.right, r.bottom);
	return text;
}

class ChildApplication : public BApplication
{
public:
	ChildApplication() : BApplication("application/x-vnd.Wrennick-lost-child", B_MULTIPLE_LAUNCH) {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == MSG_EARLY)
			Report("early handled");
		else if (message->what == MSG_LATE)
			Report("late handled");
		else if (message->what == MSG_PASSED_ON)
			Report("passed on at the end handled");
		else
			BApplication::MessageReceived(message);
	}
};

class BusyWindow : public BWindow
{
public:
	BusyWindow(BRect frame) : BWindow(frame, "Lost", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0)
	{
	}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == MSG_SLOW) {
			std::this_thread::sleep_for(std::chrono::milliseconds(500));
			be_app->PostMessage(MSG_LATE);
		} else if (message->what == MSG_BUSY_AT_END) {
			std::this_thread::sleep_for(std::chrono::milliseconds(300));
			be_app->PostMessage(MSG_PASSED_ON);
		} else {
			BWindow::MessageReceived(message);
		}
	}
};

void Emit(const LostCase& c)
{
	if (c.fatal)
		qFatal("%s", c.text);
	else
		qWarning("%s", c.text);
}

// The child: sets up a window, has the display report the break while a request is being
// served and a looper waits behind it, checks what the kit answers then, and runs the
// application, which must end the process.
void RunChild(const LostCase& c)
{
	ChildApplication* app = new ChildApplication;
	BusyWindow* window = new BusyWindow(BRect(40, 30, 339, 229));
	window->Show();
	window->Lock();
	window->MoveTo(60, 50);
	BRect frame = window->Frame();
	window->Minimize(true);
	bool minimized = window->IsMinimized();
	BRect screen = BScreen(window).Frame();
	window->Unlock();
	Report("frame " + Describe(frame));
	Report(minimized ? "minimized" : "not minimized");

	app->PostMessage(MSG_EARLY);
	window->PostMessage(MSG_SLOW);

	// The display thread is held in a request; a looper's query waits behind it.
	std::atomic<bool> release{false};
	display::Command([&release, &c] {
		while (!release.load())
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		if (c.onDisplayThread)
			Emit(c);
	});
	std::atomic<bool> queryRan{false};
	std::future<void> waiter = std::async(
	    std::launch::async, [&queryRan] { display::Query([&queryRan] { queryRan.store(true); }); });
	if (!c.onDisplayThread) {
		std::thread([&c] { Emit(c); }).detach();
		for (int i = 0; i < 500 && !display::IsLost(); i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	release.store(true);
	bool woken = waiter.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
	Report(woken ? "waiter returned" : "waiter blocked");
	Report(queryRan.load() ? "queued query ran" : "queued query dropped");
	Report(display::IsLost() ? "lost" : "not lost");

	// From now on nothing is served: a query returns at once, a command never runs.
	auto start = std::chrono::steady_clock::now();
	std::atomic<bool> commandRan{false};
	display::Command([&commandRan] { commandRan.store(true); });
	display::Fence();
	window->Lock();
	BRect frameAfter = window->Frame();
	bool minimizedAfter = window->IsMinimized();
	BRect screenAfter = BScreen(window).Frame();
	window->Unlock();
	auto took = std::chrono::steady_clock::now() - start;
	Report(took < std::chrono::milliseconds(500) ? "answers at once" : "answers slowly");
	Report("frame after " + Describe(frameAfter));
	Report(minimizedAfter ? "minimized" : "not minimized");
	Report(screenAfter == screen ? "same screen" : "screen " + Describe(screenAfter));
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	Report(commandRan.load() ? "command ran" : "command dropped");

	// Nothing waits for this one before the application's end does.
	window->PostMessage(MSG_BUSY_AT_END);
	app->Run();
	Report("run returned");
	_exit(0);
}

WN_ROLE(DisplayLostChild)
{
	const char* role = getenv("WN_CHILD_ROLE");
	for (const LostCase& c : kCases) {
		if (role != NULL && strcmp(role, c.name) == 0)
			RunChild(c);
	}
	return 99;
}

struct ChildResult
{
	int status = -1; // exit status, 128 + signal, or -1 when it did not end
	std::string report;
	std::string errors;
};

ChildResult RunRole(const char* role)
{
	ChildResult result;
	// The child is on the offscreen platform and knows only the role given here.
	Environment env = CurrentEnvironment();
	for (auto it = env.begin(); it != env.end();)
		it = it->first.compare(0, 9, "WN_CHILD_") == 0 ? env.erase(it) : std::next(it);
	env["WN_CHILD_ROLE"] = role;
	env["QT_QPA_PLATFORM"] = "offscreen";
	RoleChild child = StartRole("DisplayLostChild", env);
	if (child.pid < 0)
		return result;
	// Both pipes end when the process does.
	std::future<std::string> errorText =
	    std::async(std::launch::async, [&child] { return ReadUntil(child.errors, "", 30000); });
	result.report = ReadUntil(child.report, "", 30000);
	result.errors = errorText.get();
	child.Close();
	result.status = WaitForExit(child, 3000);
	if (result.status < 0)
		Kill(child);
	return result;
}

class DisplayLost : public ::testing::TestWithParam<LostCase>
{
};

TEST_P(DisplayLost, LoopersGoOnWithTheLastAnswersAndTheApplicationEndsAfterItsWork)
{
	TempHome home;
	ChildResult child = RunRole(GetParam().name);
	EXPECT_EQ(1, child.status) << child.errors;
	EXPECT_EQ(std::string(GetParam().extraLine) + kLostLine, child.errors);
	// The frame the window was moved to, as the display answered it before the break.
	const char* frame = "60,50,359,249";
	EXPECT_EQ(std::string() + "frame " + frame +
	              "\n"
	              "minimized\n"
	              "waiter returned\n"
	              "queued query dropped\n"
	              "lost\n"
	              "answers at once\n"
	              "frame after " +
	              frame +
	              "\n"
	              "minimized\n"
	              "same screen\n"
	              "command dropped\n"
	              "early handled\n"
	              "late handled\n"
	              "passed on at the end handled\n",
	          child.report);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayLost, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LostCase>& info) {
	                         return std::string(info.param.name);
                         });

} // namespace
