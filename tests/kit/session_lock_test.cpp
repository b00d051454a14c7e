// The session lock against real buses: two private dbus-daemons stand for the session bus and
// the system bus, and a real `gdbus emit` sends the screen saver's and logind's signals.

#include <SessionLock.h>

#include "KeyringSession.h"
#include "SessionWatcher.h"
#include "looper_fixture.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace {

const char* SESSION_PATH = "/org/freedesktop/login1/session/";

class SessionLockTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The "system" bus first: each session points DBUS_SESSION_BUS_ADDRESS at its own.
		ASSERT_TRUE(fSystem.StartBus()) << fSystem.Error();
		setenv("DBUS_SYSTEM_BUS_ADDRESS", fSystem.Address().c_str(), 1);
		ASSERT_TRUE(fSession.StartBus()) << fSession.Error();
		setenv("XDG_SESSION_ID", "c4", 1);
		fLooper = new TestLooper(&fJournal);
		fLooper->Run();
	}

	void TearDown() override
	{
		SessionWatcher::Default().Stop();
		if (fLooper != NULL && fLooper->Lock())
			fLooper->Quit();
		unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
		unsetenv("XDG_SESSION_ID");
	}

	void Emit(const std::string& arguments)
	{
		std::string output;
		ASSERT_EQ(fSession.Run("gdbus emit " + arguments + " 2>&1", &output), 0) << output;
	}
	void ScreenSaver(bool active)
	{
		Emit(std::string("--session --object-path /org/freedesktop/ScreenSaver --signal "
		                 "org.freedesktop.ScreenSaver.ActiveChanged ") +
		     (active ? "true" : "false"));
	}
	void SessionLock(const std::string& path)
	{
		Emit("--system --object-path " + path + " --signal org.freedesktop.login1.Session.Lock");
	}

	// The sources of the B_SESSION_LOCKED messages the journal holds, in order.
	static std::vector<std::string> Locks(Journal& journal)
	{
		std::vector<std::string> sources;
		for (const Journal::Record& record : journal.Snapshot()) {
			if (record.what == B_SESSION_LOCKED)
				sources.push_back(record.text);
		}
		return sources;
	}

	KeyringSession fSystem;
	KeyringSession fSession;
	Journal fJournal;
	TestLooper* fLooper = NULL;
};

// The looper's journal keeps the string "s"; the watcher's messages carry "source".
class SourceLooper : public TestLooper
{
public:
	using TestLooper::TestLooper;
	void MessageReceived(BMessage* message) override
	{
		const char* source = NULL;
		if (message->FindString("source", &source) == B_OK)
			message->AddString("s", source);
		TestLooper::MessageReceived(message);
	}
};

} // namespace

TEST_F(SessionLockTest, LocksOnlyWhenTheScreenSaverComesOnOrThisSessionLocks)
{
	SourceLooper* looper = new SourceLooper(&fJournal);
	fLooper->Lock();
	fLooper->Quit();
	fLooper = looper;
	fLooper->Run();
	ASSERT_EQ(watch_session_lock(BMessenger(fLooper)), B_OK);
	// Twice is once: one message per lock.
	ASSERT_EQ(watch_session_lock(BMessenger(fLooper)), B_OK);
	ASSERT_TRUE(SessionWatcher::Default().WaitUntilListening(kIdleTimeout));
	EXPECT_EQ(SessionWatcher::Default().SessionPath(), std::string(SESSION_PATH) + "c4");

	// Signals that must not lock, each followed by one that does: the bus keeps one sender's
	// order, so once the lock has come the others would have come before it.
	ScreenSaver(false);
	SessionLock(std::string(SESSION_PATH) + "c5");
	ScreenSaver(true);
	ASSERT_TRUE(Eventually([&] { return Locks(fJournal).size() >= 1; }));
	SessionLock(std::string(SESSION_PATH) + "c4");
	ASSERT_TRUE(Eventually([&] { return Locks(fJournal).size() >= 2; }));
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	EXPECT_EQ(Locks(fJournal), (std::vector<std::string>{"screensaver", "session"}));

	// A watcher that stopped is sent nothing more.
	EXPECT_EQ(stop_watching_session_lock(BMessenger(fLooper)), B_OK);
	EXPECT_EQ(stop_watching_session_lock(BMessenger(fLooper)), B_BAD_VALUE);
	Journal other;
	TestLooper* second = new TestLooper(&other);
	second->Run();
	ASSERT_EQ(watch_session_lock(BMessenger(second)), B_OK);
	ScreenSaver(true);
	EXPECT_TRUE(Eventually([&] { return Locks(other).size() == 1; }));
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	EXPECT_EQ(Locks(fJournal).size(), 2u);
	second->Lock();
	second->Quit();
}

// The session's object path as logind writes it for the id in the environment (no logind on
// this bus answers for it): a leading digit and every byte but a letter or a digit escaped.
TEST_F(SessionLockTest, FindsTheSessionPathFromItsId)
{
	struct Case
	{
		const char* id;
		const char* leaf; // NULL: no session, no Lock listened to
	} cases[] = {
	    {"c4", "c4"}, {"7", "_37"}, {"12", "_312"}, {"a-b.c", "a_2db_2ec"}, {"", NULL},
	};
	for (const Case& c : cases) {
		setenv("XDG_SESSION_ID", c.id, 1);
		ASSERT_EQ(watch_session_lock(BMessenger(fLooper)), B_OK);
		ASSERT_TRUE(SessionWatcher::Default().WaitUntilListening(kIdleTimeout)) << c.id;
		EXPECT_EQ(SessionWatcher::Default().SessionPath(),
		          c.leaf == NULL ? std::string() : std::string(SESSION_PATH) + c.leaf)
		    << c.id;
		SessionWatcher::Default().Stop();
	}
}

TEST_F(SessionLockTest, WithoutBusesListensToNothingAndStopsAtOnce)
{
	fSession.StopBus();
	fSystem.StopBus();
	setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + fSession.Root() + "/no-bus").c_str(), 1);
	setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + fSession.Root() + "/no-bus").c_str(), 1);
	EXPECT_EQ(watch_session_lock(BMessenger()), B_BAD_VALUE);
	ASSERT_EQ(watch_session_lock(BMessenger(fLooper)), B_OK);
	ASSERT_TRUE(SessionWatcher::Default().WaitUntilListening(kIdleTimeout));
	auto start = std::chrono::steady_clock::now();
	SessionWatcher::Default().Stop();
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
	EXPECT_FALSE(SessionWatcher::Default().IsRunning());
	EXPECT_EQ(stop_watching_session_lock(BMessenger(fLooper)), B_BAD_VALUE);
}
