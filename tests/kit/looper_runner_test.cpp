// BMessageRunner: how many messages, how far apart, putting them off, and stopping it from any
// thread.
#include "looper_fixture.h"

#include "LooperPrivate.h"
#include "RunnerThread.h"

#include <MessageRunner.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

// Steady, so a change of the system time cannot upset the differences taken from the journal's
// times.
typedef std::chrono::steady_clock Clock;

const uint32 TICK = 'tick';

std::chrono::microseconds Micros(bigtime_t micros)
{
	return std::chrono::microseconds(micros);
}

// Gives each test a running looper with its journal and a message to send. A runner declared in a
// test body is destroyed before TearDown() quits the looper and stops the timer thread.
class Runner : public ::testing::Test
{
protected:
	void SetUp() override
	{
		fLooper = new TestLooper(&fJournal);
		fLooper->Run();
		fTick.AddInt32("i", 7);
	}
	void TearDown() override
	{
		// The flag is tested first because fLooper would point to a deleted object once it is set.
		if (!fJournal.deleted && fLooper->Lock())
			fLooper->Quit();
		// The timer thread is shared by all runners of the process. Stopping it here lets the next
		// test begin without one; making a runner starts it again.
		RunnerThread::Default().Stop();
	}
	// Counts every message in the journal, whatever its code, so it equals the ticks only while a
	// test posts nothing else to fLooper.
	size_t Ticks() { return fJournal.Count(); }
	// Waits until the looper has handled everything posted so far.
	void Idle() { ASSERT_EQ(B_OK, fLooper->Private()->WaitUntilIdle(kIdleTimeout)); }

	Journal fJournal;
	TestLooper* fLooper = NULL;
	BMessage fTick{TICK};
};

struct CountCase
{
	int32 count;
	bigtime_t interval;
};

void PrintTo(const CountCase& c, std::ostream* os)
{
	*os << c.count << " every " << c.interval << " us";
}

class RunnerCount : public Runner, public ::testing::WithParamInterface<CountCase>
{
};

TEST_P(RunnerCount, SendsCountCopiesEachAnIntervalAfterTheLast)
{
	const CountCase& c = GetParam();
	// Read before the runner exists, so the lower bounds on the sending times below hold however
	// long the construction takes.
	Clock::time_point made = Clock::now();
	BMessageRunner runner(BMessenger(fLooper), &fTick, c.interval, c.count);
	ASSERT_EQ(B_OK, runner.InitCheck());
	// The runner keeps its own copy.
	fTick.what = 'chgd';
	ASSERT_TRUE(Eventually([&] { return Ticks() >= (size_t)c.count; }));
	// Leaves room for surplus messages to show up: with 3 messages every 20000 us this waits
	// another 100 ms.
	std::this_thread::sleep_for(Micros(c.interval * 5));
	Idle();

	std::vector<Journal::Record> records = fJournal.Snapshot();
	ASSERT_EQ((size_t)c.count, records.size());
	for (int32 i = 0; i < c.count; i++) {
		EXPECT_EQ(TICK, records[i].what);
		EXPECT_EQ(7, records[i].index);
		// Message i is due i + 1 intervals after the start, so 3 every 20000 us come no earlier
		// than 20, 40 and 60 ms. There is no upper bound, as a busy machine may delay them.
		EXPECT_GE(records[i].at - made, Micros(c.interval * (i + 1))) << "message " << i;
	}
	// Done: nothing left to tell or to change.
	bigtime_t interval = 0;
	int32 count = 0;
	EXPECT_EQ(B_BAD_VALUE, runner.GetInfo(&interval, &count));
	EXPECT_EQ(B_BAD_VALUE, runner.SetInterval(c.interval));
	EXPECT_EQ(B_BAD_VALUE, runner.SetCount(1));
}

INSTANTIATE_TEST_SUITE_P(Counts, RunnerCount,
                         ::testing::Values(CountCase{1, 30000}, CountCase{3, 20000},
                                           CountCase{10, 5000}));

TEST_F(Runner, AnEndlessRunnerSendsUntilItIsDeleted)
{
	// Without a count the runner is endless, which GetInfo() reports as -1. The pointer lets the
	// test destroy it halfway.
	std::unique_ptr<BMessageRunner> runner(new BMessageRunner(BMessenger(fLooper), &fTick, 2000));
	ASSERT_EQ(B_OK, runner->InitCheck());
	bigtime_t interval = 0;
	int32 count = 0;
	ASSERT_EQ(B_OK, runner->GetInfo(&interval, &count));
	EXPECT_EQ(2000, interval);
	EXPECT_EQ(-1, count);
	ASSERT_TRUE(Eventually([&] { return Ticks() >= 20; }));
	runner.reset();
	// Messages posted before the destructor returned may still be queued, so they are handled
	// first and the count taken next is final.
	Idle();
	size_t sent = Ticks();
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	Idle();
	EXPECT_EQ(sent, Ticks());
}

// The idle lock's way: every sign of use puts the timeout off again.
TEST_F(Runner, SetIntervalPutsTheNextMessageOff)
{
	// Three pauses of 150 ms add up to 450 ms, longer than the timeout of 300 ms. If SetInterval()
	// did not start the wait anew, the message would come during the loop.
	const bigtime_t kTimeout = 300000;
	BMessageRunner runner(BMessenger(fLooper), &fTick, kTimeout, 1);
	ASSERT_EQ(B_OK, runner.InitCheck());
	Clock::time_point last;
	for (int i = 0; i < 3; i++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(150));
		// Read before the call, so the new wait cannot have begun earlier than this time.
		last = Clock::now();
		ASSERT_EQ(B_OK, runner.SetInterval(kTimeout));
	}
	ASSERT_TRUE(Eventually([&] { return Ticks() >= 1; }));
	std::vector<Journal::Record> records = fJournal.Snapshot();
	ASSERT_EQ(1u, records.size());
	EXPECT_GE(records[0].at - last, Micros(kTimeout));
}

TEST_F(Runner, SetIntervalCanBringTheNextMessageNearer)
{
	Clock::time_point made = Clock::now();
	BMessageRunner runner(BMessenger(fLooper), &fTick, 60 * 1000000, 1);
	// The timer thread may already be waiting for a time 60 seconds away and has to take up the
	// nearer one, or the 3 second limit below runs out.
	ASSERT_EQ(B_OK, runner.SetInterval(20000));
	ASSERT_TRUE(Eventually([&] { return Ticks() >= 1; }, 3000));
	EXPECT_LT(fJournal.Snapshot()[0].at - made, std::chrono::seconds(3));
}

TEST_F(Runner, SetCountLimitsWhatIsStillToBeSent)
{
	// The interval is long enough for the count to be set and read back before the first message
	// is sent and lowers it.
	BMessageRunner runner(BMessenger(fLooper), &fTick, 200000);
	ASSERT_EQ(B_OK, runner.SetCount(2));
	int32 count = 0;
	ASSERT_EQ(B_OK, runner.GetInfo(NULL, &count));
	EXPECT_EQ(2, count);
	ASSERT_TRUE(Eventually([&] { return Ticks() >= 2; }));
	// Two more intervals, in which a third and a fourth message would have come.
	std::this_thread::sleep_for(std::chrono::milliseconds(400));
	Idle();
	EXPECT_EQ(2u, Ticks());
}

struct BadRunner
{
	const char* title;
	bool noMessage;
	bool noTarget;
	bigtime_t interval;
	int32 count;
};

void PrintTo(const BadRunner& c, std::ostream* os)
{
	*os << c.title;
}

class RunnerRefuses : public Runner, public ::testing::WithParamInterface<BadRunner>
{
};

// Each row has one bad argument and is otherwise valid, so a refusal can be put down to that
// argument.
TEST_P(RunnerRefuses, WhatItCannotSendAndSendsNothing)
{
	const BadRunner& c = GetParam();
	BMessageRunner runner(c.noTarget ? BMessenger() : BMessenger(fLooper),
	                      c.noMessage ? NULL : &fTick, c.interval, c.count);
	EXPECT_EQ(B_BAD_VALUE, runner.InitCheck());
	EXPECT_EQ(B_BAD_VALUE, runner.SetInterval(1000));
	EXPECT_EQ(B_BAD_VALUE, runner.SetCount(1));
	EXPECT_EQ(B_BAD_VALUE, runner.GetInfo(NULL, NULL));
	// Twenty times the interval of 1000 us that most rows use, enough for a runner that started
	// after all to be noticed.
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	Idle();
	EXPECT_EQ(0u, Ticks());
}

INSTANTIATE_TEST_SUITE_P(Arguments, RunnerRefuses,
                         ::testing::Values(BadRunner{"no message", true, false, 1000, 1},
                                           BadRunner{"no target", false, true, 1000, 1},
                                           BadRunner{"a zero interval", false, false, 0, 1},
                                           BadRunner{"a negative interval", false, false, -5, 1},
                                           BadRunner{"a zero count", false, false, 1000, 0},
                                           BadRunner{"a count below -1", false, false, 1000, -2}));

TEST_F(Runner, BadChangesLeaveTheRunnerAsItWas)
{
	// With 100 ms to the first message, none is sent before GetInfo(), so the count must still be
	// the full 4.
	BMessageRunner runner(BMessenger(fLooper), &fTick, 100000, 4);
	EXPECT_EQ(B_BAD_VALUE, runner.SetInterval(0));
	EXPECT_EQ(B_BAD_VALUE, runner.SetCount(0));
	EXPECT_EQ(B_BAD_VALUE, runner.SetCount(-2));
	bigtime_t interval = 0;
	int32 count = 0;
	ASSERT_EQ(B_OK, runner.GetInfo(&interval, &count));
	EXPECT_EQ(100000, interval);
	EXPECT_EQ(4, count);
}

TEST_F(Runner, ARunnerWhoseTargetIsGoneIsDone)
{
	Journal otherJournal;
	TestLooper* other = new TestLooper(&otherJournal);
	other->Run();
	BMessenger target(other);
	ASSERT_TRUE(other->Lock());
	other->Quit();
	// This target was gone before the runner was made, so the runner fails from the start, unlike
	// the one below.
	BMessageRunner runner(target, &fTick, 1000);
	// Made while the target was there, it ends by itself once it finds the target gone.
	Journal lateJournal;
	TestLooper* late = new TestLooper(&lateJournal);
	late->Run();
	BMessageRunner going(BMessenger(late), &fTick, 1000);
	ASSERT_EQ(B_OK, going.InitCheck());
	ASSERT_TRUE(late->Lock());
	late->Quit();
	EXPECT_EQ(B_BAD_VALUE, runner.InitCheck());
	// GetInfo() takes NULL for values nobody wants, so it serves here as a question whether the
	// runner is done.
	EXPECT_TRUE(Eventually([&] { return going.GetInfo(NULL, NULL) == B_BAD_VALUE; }));
}

// A looper that deletes its runner when the first message comes, as a one-shot timeout does.
class DeletingLooper : public BLooper
{
public:
	DeletingLooper(std::atomic<int>* received) : BLooper("deleting"), fReceived(received) {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what != TICK) {
			BLooper::MessageReceived(message);
			return;
		}
		(*fReceived)++;
		// This runs on the looper's thread inside the handler, so the destructor must not wait for
		// this looper. Ticks already queued still arrive afterwards; they find NULL, and deleting
		// that does nothing.
		delete fRunner;
		fRunner = NULL;
	}
	BMessageRunner* fRunner = NULL;

private:
	std::atomic<int>* fReceived;
};

TEST_F(Runner, ItsTargetCanDeleteItOnItsOwnThread)
{
	std::atomic<int> received{0};
	DeletingLooper* looper = new DeletingLooper(&received);
	// Set while the looper is still locked, as constructed, so its thread cannot see it early.
	looper->fRunner = new BMessageRunner(BMessenger(looper), &fTick, 1000);
	looper->Run();
	ASSERT_TRUE(Eventually([&] { return received.load() >= 1; }));
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	ASSERT_EQ(B_OK, looper->Private()->WaitUntilIdle(kIdleTimeout));
	// Some may have been posted before the first was handled; none after.
	int seen = received.load();
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	ASSERT_EQ(B_OK, looper->Private()->WaitUntilIdle(kIdleTimeout));
	EXPECT_EQ(seen, received.load());
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

// Many threads make fast runners and delete them while the timer thread sends. Each sends to a
// looper of its own that does not run, so that every message posted stays in its queue: once
// the destructor has returned, the queue grows no more.
TEST_F(Runner, DeletedFromManyThreadsNoMessageFollowsTheDestructor)
{
	const int kThreads = 8;
	const int kRounds = 20;
	std::vector<std::thread> threads;
	std::atomic<int> late{0};
	std::atomic<int> sent{0};
	for (int t = 0; t < kThreads; t++) {
		// The loop variable t is copied because it changes while the threads run. The rest is
		// shared by reference and outlives them, as they are joined below.
		threads.emplace_back([&, t] {
			for (int r = 0; r < kRounds; r++) {
				Journal journal;
				TestLooper* looper = new TestLooper(&journal);
				int32 token = looper->Private()->Token();
				BMessageRunner* runner = new BMessageRunner(BMessenger(looper), &fTick, 200);
				std::this_thread::sleep_for(std::chrono::microseconds(500 + 300 * (t + r) % 7));
				delete runner;
				// Measured after the destructor and again 2 ms later, which is ten intervals of
				// 200 us. Nothing takes messages out of this queue, so a different length means
				// that one was posted late.
				int32 queued = BLooperPrivate::QueueLength(token);
				std::this_thread::sleep_for(std::chrono::milliseconds(2));
				if (BLooperPrivate::QueueLength(token) != queued)
					late++;
				sent += queued;
				looper->Quit(); // never ran: it goes here, still locked by its constructor
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(0, late.load());
	// Without messages sent at all, the zero above would prove nothing.
	EXPECT_GT(sent.load(), 0);
}

TEST_F(Runner, TheThreadStopsCleanlyAndRunnersGoOnOnceItStartsAgain)
{
	BMessageRunner runner(BMessenger(fLooper), &fTick, 1000);
	ASSERT_TRUE(RunnerThread::Default().IsRunning());
	ASSERT_TRUE(Eventually([&] { return Ticks() >= 1; }));
	// The runner outlives the stop but nothing is sent for it until SetInterval() below starts the
	// thread again.
	RunnerThread::Default().Stop();
	EXPECT_FALSE(RunnerThread::Default().IsRunning());
	Idle();
	size_t stopped = Ticks();
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	Idle();
	EXPECT_EQ(stopped, Ticks());
	ASSERT_EQ(B_OK, runner.SetInterval(1000));
	EXPECT_TRUE(Eventually([&] { return Ticks() > stopped; }));
}

} // namespace
