// A looper starts its loop once: a second start, on any thread, is refused and changes nothing.

#include "looper_fixture.h"

#include "LooperPrivate.h"

#include <Messenger.h>

#include <gtest/gtest.h>

namespace {

enum start_kind
{
	START_RUN,     // its own thread
	START_RUN_HERE // the calling thread (returns once the loop has ended)
};

// How the looper got where it is before the second start.
enum before_kind
{
	BEFORE_RUNNING,    // its first loop runs on its own thread
	BEFORE_QUIT,       // quit from outside after it ran on its own thread, kept
	BEFORE_QUIT_UNRUN, // quit before it ever ran, kept
	BEFORE_RAN_HERE,   // its loop ran on the test's thread and ended
};

struct StartCase
{
	const char* name;
	before_kind before;
	start_kind second;
};

void PrintTo(const StartCase& c, std::ostream* out)
{
	*out << c.name;
}

status_t Start(TestLooper* looper, start_kind kind)
{
	thread_id id = kind == START_RUN ? looper->Run() : looper->Private()->RunHere();
	return id < 0 ? (status_t)id : B_OK;
}

class SecondStart : public ::testing::TestWithParam<StartCase>
{
};

TEST_P(SecondStart, IsRefusedAndStartsNoOtherLoop)
{
	const StartCase& c = GetParam();
	Journal journal;
	TestLooper* looper = new TestLooper(&journal);
	looper->Private()->KeepOnQuit();
	int32 token = looper->Private()->Token();
	std::thread::id firstLoop;
	switch (c.before) {
	case BEFORE_RUNNING:
	case BEFORE_QUIT:
		ASSERT_GE(looper->Run(), 0);
		ASSERT_EQ(B_OK, looper->PostMessage('frst'));
		ASSERT_EQ(B_OK, looper->Private()->WaitUntilIdle(kIdleTimeout));
		ASSERT_EQ(1u, journal.Count());
		firstLoop = journal.Snapshot()[0].thread;
		if (c.before == BEFORE_QUIT) {
			ASSERT_TRUE(looper->Lock());
			looper->Quit();
			looper->Unlock();
		}
		break;
	case BEFORE_QUIT_UNRUN:
		looper->Quit();
		looper->Unlock();
		break;
	case BEFORE_RAN_HERE:
		ASSERT_EQ(B_OK, looper->PostMessage(TEST_QUIT));
		ASSERT_EQ(B_OK, Start(looper, START_RUN_HERE));
		break;
	}
	size_t handled = journal.Count();

	// Refused at once: a RunHere that were let in would loop on this thread for good.
	EXPECT_EQ(B_BAD_VALUE, Start(looper, c.second));

	if (c.before == BEFORE_RUNNING) {
		// Still the one loop, on its first thread.
		ASSERT_EQ(B_OK, looper->PostMessage('scnd'));
		ASSERT_EQ(B_OK, looper->Private()->WaitUntilIdle(kIdleTimeout));
		std::vector<Journal::Record> records = journal.Snapshot();
		ASSERT_EQ(handled + 1, records.size());
		EXPECT_EQ(firstLoop, records.back().thread);
		ASSERT_TRUE(looper->Lock());
		looper->Quit();
		looper->Unlock();
	} else {
		// Gone for good: nothing is queued, no loop came back to life.
		EXPECT_EQ(B_BAD_PORT_ID, looper->PostMessage('late'));
		EXPECT_FALSE(BLooperPrivate::IsAlive(token));
		EXPECT_EQ(B_OK, looper->Private()->WaitUntilIdle(kIdleTimeout));
		EXPECT_EQ(handled, journal.Count());
	}
	EXPECT_FALSE(journal.deleted);
	delete looper;
	EXPECT_TRUE(journal.deleted);
}

INSTANTIATE_TEST_SUITE_P(
    Looper, SecondStart,
    ::testing::Values(StartCase{"run_while_running", BEFORE_RUNNING, START_RUN},
                      StartCase{"run_here_while_running", BEFORE_RUNNING, START_RUN_HERE},
                      StartCase{"run_after_quit", BEFORE_QUIT, START_RUN},
                      StartCase{"run_here_after_quit", BEFORE_QUIT, START_RUN_HERE},
                      StartCase{"run_after_quit_unrun", BEFORE_QUIT_UNRUN, START_RUN},
                      StartCase{"run_here_after_quit_unrun", BEFORE_QUIT_UNRUN, START_RUN_HERE},
                      StartCase{"run_after_run_here", BEFORE_RAN_HERE, START_RUN},
                      StartCase{"run_here_after_run_here", BEFORE_RAN_HERE, START_RUN_HERE}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

} // namespace
