// The clipboard: Commit publishes the "text/plain" bytes exactly, marked as a secret; under a
// real X server another program reads those same bytes.

#include "app_fixture.h"
#include "child_role.h"

#include <Clipboard.h>

#include "DisplayHook.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <poll.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kValue("pa$$ \"w\xff"
                         "rd\xc3\xa9",
                         11); // one byte that is not UTF-8

status_t Copy(const std::string& bytes)
{
	if (!be_clipboard->Lock())
		return B_ERROR;
	be_clipboard->Clear();
	BMessage* data = be_clipboard->Data();
	status_t status = B_ERROR;
	if (data != NULL) {
		data->AddData("text/plain", B_MIME_TYPE, bytes.data(), bytes.size(), true, 1);
		status = be_clipboard->Commit();
	}
	be_clipboard->Unlock();
	return status;
}

// What the desktop clipboard holds under a MIME type, read on the display thread.
std::string DesktopClipboard(const char* type)
{
	std::string result;
	display::RunSync([type, &result] {
		const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
		if (data != nullptr && data->hasFormat(type)) {
			QByteArray bytes = data->data(type);
			result.assign(bytes.constData(), bytes.size());
		}
	});
	return result;
}

class Clipboard : public AppFixture
{
};

// Polls the desktop clipboard's text until it is the expected one, for at most a few seconds.
bool ClipboardBecomes(const std::string& expected, int milliseconds = 5000)
{
	for (int waited = 0; waited < milliseconds; waited += 10) {
		if (DesktopClipboard("text/plain") == expected)
			return true;
		usleep(10 * 1000);
	}
	return DesktopClipboard("text/plain") == expected;
}

// Another program takes the clipboard with a text of its own.
void SomeoneCopies(const std::string& text)
{
	display::RunSync([text] {
		QMimeData* data = new QMimeData;
		data->setData("text/plain", QByteArray(text.data(), (qsizetype)text.size()));
		QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
	});
}

// The application's timers, on the display thread.
std::set<QTimer*> Timers()
{
	std::set<QTimer*> timers;
	display::RunSync([&timers] {
		for (QTimer* timer : qApp->findChildren<QTimer*>())
			timers.insert(timer);
	});
	return timers;
}

// The timer that takes a copied secret off the clipboard: the one the first copy made.
QTimer* CopyAndFindLifeTimer(const std::string& bytes)
{
	std::set<QTimer*> before = Timers();
	if (Copy(bytes) != B_OK)
		return nullptr;
	QTimer* found = nullptr;
	for (QTimer* timer : Timers()) {
		if (before.count(timer) == 0)
			found = found == nullptr ? timer : nullptr; // exactly one
	}
	return found;
}

// The secret's life as the real timer has it: active, once, its interval and time left.
struct Life
{
	bool active = false;
	bool once = false;
	int interval = -1;
	int left = -1;
};

Life LifeOf(QTimer* timer)
{
	Life life;
	display::RunSync([&] {
		life.active = timer->isActive();
		life.once = timer->isSingleShot();
		life.interval = timer->interval();
		life.left = timer->remainingTime();
	});
	return life;
}

// The delay runs out now, rather than half a minute on: the timer is made due at once.
void LifeRunsOut(QTimer* timer)
{
	display::RunSync([timer] { timer->start(0); });
}

// Whether the timer went off: a timer that fires once is inactive afterwards.
bool WentOff(QTimer* timer)
{
	for (int waited = 0; waited < 5000; waited += 10) {
		if (!LifeOf(timer).active)
			return true;
		usleep(10 * 1000);
	}
	return false;
}

TEST_F(Clipboard, CommitPublishesExactlyTheTextBytesMarkedAsASecret)
{
	ASSERT_NE((BClipboard*)NULL, be_clipboard);
	ASSERT_EQ(B_OK, Copy(kValue));
	EXPECT_EQ(kValue, DesktopClipboard("text/plain"));
	EXPECT_EQ("secret", DesktopClipboard("x-kde-passwordManagerHint"));
	EXPECT_EQ("1", DesktopClipboard("application/x-copyq-hidden"));

	// The next copy replaces it; no terminating zero appears.
	ASSERT_EQ(B_OK, Copy("abc"));
	std::string text = DesktopClipboard("text/plain");
	EXPECT_EQ(3u, text.size());
	EXPECT_EQ("abc", text);
}

TEST_F(Clipboard, ClearEmptiesTheDataAndNothingChangesWithoutTheLock)
{
	ASSERT_EQ(B_OK, Copy("first"));
	ASSERT_TRUE(be_clipboard->Lock());
	EXPECT_EQ(1, be_clipboard->Data()->CountNames(B_ANY_TYPE));
	be_clipboard->Clear();
	EXPECT_EQ(0, be_clipboard->Data()->CountNames(B_ANY_TYPE));
	be_clipboard->Unlock();
	EXPECT_NE(B_OK, be_clipboard->Commit());
	EXPECT_EQ("first", DesktopClipboard("text/plain"));
}

TEST_F(Clipboard, ACopiedValueLivesThirtySecondsThenIsCleared)
{
	QTimer* timer = CopyAndFindLifeTimer(kValue);
	ASSERT_NE(nullptr, timer) << "no timer of its own was started by the copy";
	Life life = LifeOf(timer);
	EXPECT_TRUE(life.active);
	EXPECT_TRUE(life.once);
	EXPECT_EQ(30 * 1000, life.interval);
	EXPECT_GT(life.left, 25 * 1000);
	EXPECT_EQ(kValue, DesktopClipboard("text/plain"));

	LifeRunsOut(timer);
	EXPECT_TRUE(ClipboardBecomes("")) << "the value stayed on the clipboard";
	EXPECT_EQ("", DesktopClipboard("x-kde-passwordManagerHint"));
}

TEST_F(Clipboard, WhatSomeoneElseCopiedSinceOutlivesTheDelay)
{
	QTimer* timer = CopyAndFindLifeTimer("secret one");
	ASSERT_NE(nullptr, timer);
	SomeoneCopies("the user's own");
	LifeRunsOut(timer);
	ASSERT_TRUE(WentOff(timer));
	EXPECT_EQ("the user's own", DesktopClipboard("text/plain"));
}

TEST_F(Clipboard, ASecondCopyStartsTheWholeDelayAgainForTheNewValue)
{
	QTimer* timer = CopyAndFindLifeTimer("first");
	ASSERT_NE(nullptr, timer);
	// As if most of the first value's life had gone by.
	display::RunSync([timer] { timer->start(1000); });
	ASSERT_EQ(B_OK, Copy("second"));
	Life life = LifeOf(timer);
	EXPECT_TRUE(life.active);
	EXPECT_EQ(30 * 1000, life.interval);
	EXPECT_GT(life.left, 25 * 1000);
	EXPECT_EQ("second", DesktopClipboard("text/plain"));

	LifeRunsOut(timer);
	EXPECT_TRUE(ClipboardBecomes(""));
}

TEST_F(Clipboard, ForgetSecretClearsOurValueNowAndLeavesAnotherProgramsText)
{
	ASSERT_EQ(B_OK, Copy(kValue));
	be_clipboard->ForgetSecret();
	EXPECT_EQ("", DesktopClipboard("text/plain"));
	ASSERT_TRUE(be_clipboard->Lock());
	EXPECT_EQ(0, be_clipboard->Data()->CountNames(B_ANY_TYPE));
	be_clipboard->Unlock();

	ASSERT_EQ(B_OK, Copy(kValue));
	SomeoneCopies("the user's own");
	be_clipboard->ForgetSecret();
	EXPECT_EQ("the user's own", DesktopClipboard("text/plain"));
}

// Whether the clipboard was emptied while the application ended, seen from the display
// thread as it goes.
struct QuitWatch
{
	std::atomic<bool> cleared{false};
};

TEST_F(Clipboard, AValueStillOnTheClipboardIsClearedAtQuit)
{
	static QuitWatch watch;
	ASSERT_EQ(B_OK, Copy(kValue));
	display::RunSync([] {
		QClipboard* clipboard = QGuiApplication::clipboard();
		QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [clipboard] {
			const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
			if (data == nullptr || !data->hasFormat("text/plain"))
				watch.cleared = true;
		});
	});
	App()->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(WaitForEnd());
	EXPECT_TRUE(watch.cleared.load()) << "the value was left on the clipboard at quit";
}

// A private X server for one test; the display number comes back through -displayfd.
class PrivateXServer
{
public:
	PrivateXServer()
	{
		int fds[2];
		if (pipe(fds) != 0)
			return;
		fPid = fork();
		if (fPid == 0) {
			close(fds[0]);
			int devnull = open("/dev/null", O_WRONLY);
			dup2(devnull, 1);
			dup2(devnull, 2);
			std::string fd = std::to_string(fds[1]);
			execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
			       "1024x768x24", (char*)NULL);
			_exit(127);
		}
		close(fds[1]);
		std::string number;
		struct pollfd p = {fds[0], POLLIN, 0};
		while (poll(&p, 1, 10000) > 0) {
			char c;
			if (read(fds[0], &c, 1) != 1 || c == '\n')
				break;
			number += c;
		}
		close(fds[0]);
		if (!number.empty())
			fDisplay = ":" + number;
	}
	~PrivateXServer()
	{
		if (fPid > 0) {
			kill(fPid, SIGTERM);
			waitpid(fPid, NULL, 0);
		}
	}
	const std::string& Display() const { return fDisplay; }

private:
	pid_t fPid = -1;
	std::string fDisplay;
};

bool HaveProgram(const char* name)
{
	std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
	return system(command.c_str()) == 0;
}

// The owner of the clipboard runs in a child process of its own, on the X server: the first
// application object of its process, as in the program.
struct Owner
{
	pid_t pid = -1;
	int report = -1;  // "copied" lines come back here
	int command = -1; // each line asks for the next copy; closing it ends the child
};

Owner StartOwner(const std::string& display)
{
	Owner owner;
	int report[2], command[2];
	if (pipe2(report, O_CLOEXEC) != 0 || pipe2(command, O_CLOEXEC) != 0)
		return owner;
	owner.pid = fork();
	if (owner.pid == 0) {
		dup2(report[1], 3);
		dup2(command[0], 4);
		int devnull = open("/dev/null", O_WRONLY);
		dup2(devnull, 1);
		setenv("QT_QPA_PLATFORM", "xcb", 1);
		setenv("DISPLAY", display.c_str(), 1);
		// No session bus: connecting fails at once, where an unset address makes libdbus fork
		// to autolaunch one, a child that can hang under ASan.
		setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/wn-no-session-bus", 1);
		setenv("WN_ROLE", "ClipboardOwner", 1);
		execl("/proc/self/exe", "clipboard_tests", (char*)NULL);
		_exit(127);
	}
	close(report[1]);
	close(command[0]);
	owner.report = report[0];
	owner.command = command[1];
	return owner;
}

bool WaitForLine(int fd)
{
	struct pollfd p = {fd, POLLIN, 0};
	std::string line;
	while (poll(&p, 1, 20000) > 0) {
		char c;
		if (read(fd, &c, 1) != 1)
			return false;
		if (c == '\n')
			return true;
	}
	return false;
}

// In the child: copies the value, then "abc" when asked, reporting each copy.
WN_ROLE(ClipboardOwner)
{
	BApplication* app =
	    new BApplication("application/x-vnd.Wrennick-clipboard-owner", B_MULTIPLE_LAUNCH);
	const char* copied = "copied\n";
	bool ok = Copy(kValue) == B_OK;
	if (ok && write(3, copied, 7) != 7)
		ok = false;
	char c;
	while (ok && read(4, &c, 1) == 1) {
		if (c == '\n' && (Copy("abc") != B_OK || write(3, copied, 7) != 7))
			ok = false;
	}
	delete app;
	return ok ? 0 : 1;
}

std::string XClip(const std::string& display, const char* target)
{
	std::string command =
	    "DISPLAY=" + display + " timeout 10 xclip -selection clipboard -o -t " + target;
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == NULL)
		return "<no xclip>";
	std::string output;
	char buffer[256];
	size_t n;
	while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		output.append(buffer, n);
	pclose(pipe);
	return output;
}

TEST(XClipboard, AnotherProgramReadsExactlyTheCommittedBytes)
{
	if (!HaveProgram("Xvfb") || !HaveProgram("xclip"))
		GTEST_SKIP() << "Xvfb or xclip is not installed";
	TempHome home;
	PrivateXServer server;
	ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
	Owner owner = StartOwner(server.Display());
	ASSERT_GT(owner.pid, 0);
	ASSERT_TRUE(WaitForLine(owner.report)) << "the clipboard owner did not copy";
	// The owner keeps running, and serves the selection while xclip reads.
	EXPECT_EQ(kValue, XClip(server.Display(), "text/plain"));
	EXPECT_EQ("secret", XClip(server.Display(), "x-kde-passwordManagerHint"));
	ASSERT_EQ(1, write(owner.command, "\n", 1));
	ASSERT_TRUE(WaitForLine(owner.report));
	EXPECT_EQ("abc", XClip(server.Display(), "text/plain"));
	close(owner.command);
	int status = -1;
	waitpid(owner.pid, &status, 0);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	close(owner.report);
}

} // namespace
