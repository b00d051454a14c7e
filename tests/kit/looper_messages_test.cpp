/*
 * Runs messages through real loopers and checks order, copying, locking, queue counts, messenger
 * targets and how a loop ends. Tests post from their own thread, wait until the looper is idle,
 * then read what the handler wrote into a Journal. The journal belongs to the test because Quit on
 * a looper started with Run deletes the looper. A looper is born locked by the thread that made
 * it; Run gives that lock up, and later calls to Quit from outside take it again first.
 */
#include "looper_fixture.h"

#include "LooperPrivate.h"

#include <Handler.h>
#include <Messenger.h>

#include <gtest/gtest.h>

namespace {

// A running looper with its journal, quit from the test's thread at the end.
class RunningLooper : public ::testing::Test
{
protected:
	void SetUp() override
	{
		fLooper = new TestLooper(&fJournal);
		fThread = fLooper->Run();
	}
	void TearDown() override
	{
		// The deleted flag comes first, since fLooper dangles once the looper is gone. There is no
		// Unlock or delete after Quit: the looper, lock included, no longer exists.
		if (!fJournal.deleted && fLooper->Lock())
			fLooper->Quit();
	}
	// Call this without holding the looper's lock: the loop needs the lock to handle what is
	// queued, so the wait would run into its five seconds.
	status_t WaitIdle() { return fLooper->Private()->WaitUntilIdle(kIdleTimeout); }

	Journal fJournal;
	TestLooper* fLooper = NULL;
	thread_id fThread = -1;
};

TEST_F(RunningLooper, HandlesMessagesInOrderOnItsOwnThread)
{
	ASSERT_GE(fThread, 0);
	EXPECT_EQ(fThread, fLooper->Private()->Thread());
	for (int32 i = 0; i < 200; i++) {
		BMessage message('ordr');
		message.AddInt32("i", i);
		ASSERT_EQ(B_OK, fLooper->PostMessage(&message));
	}
	ASSERT_EQ(B_OK, WaitIdle());

	std::vector<Journal::Record> records = fJournal.Snapshot();
	ASSERT_EQ(200u, records.size());
	std::thread::id loopThread = records[0].thread;
	EXPECT_NE(std::this_thread::get_id(), loopThread);
	for (int32 i = 0; i < 200; i++) {
		// Message i carries the number i, and the journal notes -1 where it is missing, so a lost,
		// swapped or empty message shows up here.
		EXPECT_EQ(i, records[i].index);
		EXPECT_EQ(loopThread, records[i].thread);
		EXPECT_TRUE(records[i].wasCurrent);
	}
	EXPECT_EQ(NULL, fLooper->CurrentMessage());
}

TEST_F(RunningLooper, PostsACopyThatTheSenderCanChangeAfterwards)
{
	// Held locked so that nothing is handled before the sender has changed its message.
	ASSERT_TRUE(fLooper->Lock());
	BMessage message('copy');
	message.AddString("s", "as posted");
	ASSERT_EQ(B_OK, fLooper->PostMessage(&message));
	message.MakeEmpty();
	message.AddString("s", "changed later");
	message.what = 'chgd';
	fLooper->Unlock();
	ASSERT_EQ(B_OK, WaitIdle());

	std::vector<Journal::Record> records = fJournal.Snapshot();
	ASSERT_EQ(1u, records.size());
	EXPECT_EQ((uint32)'copy', records[0].what);
	EXPECT_EQ("as posted", records[0].text);
	const char* kept = NULL;
	ASSERT_EQ(B_OK, message.FindString("s", &kept));
	EXPECT_STREQ("changed later", kept);
}

TEST_F(RunningLooper, PostsABareCode)
{
	ASSERT_EQ(B_OK, fLooper->PostMessage('bare'));
	ASSERT_EQ(B_OK, WaitIdle());
	std::vector<Journal::Record> records = fJournal.Snapshot();
	ASSERT_EQ(1u, records.size());
	EXPECT_EQ((uint32)'bare', records[0].what);
}

TEST_F(RunningLooper, HandlesNothingWhileLockedByAnotherThread)
{
	ASSERT_TRUE(fLooper->Lock());
	EXPECT_TRUE(fLooper->Private()->Locker().IsLocked());
	ASSERT_EQ(B_OK, fLooper->PostMessage('wait'));
	ASSERT_EQ(B_OK, fLooper->PostMessage('wait'));
	// The timeout is 50 milliseconds. It has to expire, because this thread keeps the lock that
	// the loop needs for the first message.
	EXPECT_EQ(B_TIMED_OUT, fLooper->Private()->WaitUntilIdle(50000));
	EXPECT_EQ(0u, fJournal.Count());
	// The loop holds the first while it waits for the lock; the second is still queued. The
	// fence of the wait that timed out is no message and does not count.
	int32 token = fLooper->Private()->Token();
	EXPECT_TRUE(Eventually([&] { return BLooperPrivate::QueueLength(token) == 2; }));

	fLooper->Unlock();
	ASSERT_EQ(B_OK, WaitIdle());
	EXPECT_EQ(2u, fJournal.Count());
	EXPECT_EQ(0, BLooperPrivate::QueueLength(token));
}

// A message the loop has taken but not finished counts, so that a waiter that sees nothing
// queued knows that nothing is being handled either.
TEST_F(RunningLooper, CountsTheMessageBeingHandled)
{
	ASSERT_EQ(B_OK, fLooper->PostMessage(TEST_BLOCK));
	// Once the gate is open the loop is inside the handler and stays there until release opens, so
	// the count of 1 below does not depend on timing.
	ASSERT_TRUE(fJournal.entered.WaitFor());
	int32 token = fLooper->Private()->Token();
	EXPECT_EQ(1, BLooperPrivate::QueueLength(token));
	fJournal.release.Open();
	ASSERT_EQ(B_OK, WaitIdle());
	EXPECT_EQ(0, BLooperPrivate::QueueLength(token));
}

TEST_F(RunningLooper, LockWaitsWhileAMessageIsHandled)
{
	ASSERT_EQ(B_OK, fLooper->PostMessage(TEST_BLOCK));
	ASSERT_TRUE(fJournal.entered.WaitFor());
	// The loop holds the lock for as long as the handler runs, so 30 milliseconds pass in vain.
	// After the release a bounded wait is used again, so that a lock that is not given back fails
	// the test instead of hanging it.
	EXPECT_EQ(B_TIMED_OUT, fLooper->Private()->Locker().LockWithTimeout(30000));
	EXPECT_FALSE(fLooper->Private()->Locker().IsLocked());

	fJournal.release.Open();
	ASSERT_EQ(B_OK, fLooper->Private()->Locker().LockWithTimeout(kIdleTimeout));
	EXPECT_TRUE(fLooper->Private()->Locker().IsLocked());
	fLooper->Unlock();
}

TEST(Looper, IsCreatedLockedByItsConstructorAndRunReleasesIt)
{
	Journal journal;
	TestLooper* looper = new TestLooper(&journal);
	EXPECT_TRUE(looper->Private()->Locker().IsLocked());
	bool lockedElsewhere = true;
	// Tried from another thread because the lock is recursive: the constructing thread would
	// simply get it once more.
	std::thread other(
	    [&] { lockedElsewhere = looper->Private()->Locker().LockWithTimeout(10000) == B_OK; });
	other.join();
	EXPECT_FALSE(lockedElsewhere);
	EXPECT_LT(looper->Private()->Thread(), 0);

	// Messages posted before Run wait for the loop.
	ASSERT_EQ(B_OK, looper->PostMessage('erly'));
	ASSERT_GE(looper->Run(), 0);
	EXPECT_FALSE(looper->Private()->Locker().IsLocked());
	ASSERT_EQ(B_OK, looper->Private()->WaitUntilIdle(kIdleTimeout));
	EXPECT_EQ(1u, journal.Count());

	ASSERT_TRUE(looper->Lock());
	// Quit deletes the looper here, so from now on only the journal may be read.
	looper->Quit();
	EXPECT_TRUE(journal.deleted);
}

// A handler other than the looper itself, attached to it the way a window attaches its views.
class NamedHandler : public BHandler
{
public:
	NamedHandler() : BHandler("extra") {}
	void MessageReceived(BMessage* message) override
	{
		received.push_back(message->what);
		// IsLocked answers for the calling thread alone, so true means that the handler ran on the
		// thread that holds the looper's lock.
		onLooper = Looper() != NULL && Looper()->Private()->Locker().IsLocked();
	}
	std::vector<uint32> received;
	bool onLooper = false;
};

TEST_F(RunningLooper, MessengerDeliversToItsHandler)
{
	NamedHandler handler;
	// Attach before making the messenger: a handler without a looper is turned down with
	// B_BAD_HANDLER.
	BLooperPrivate::SetHandlerLooper(&handler, fLooper);
	status_t status = B_ERROR;
	BMessenger toHandler(&handler, NULL, &status);
	ASSERT_EQ(B_OK, status);
	BMessenger toLooper(fLooper);

	ASSERT_EQ(B_OK, toHandler.SendMessage('hndl'));
	ASSERT_EQ(B_OK, toLooper.SendMessage('lopr'));
	ASSERT_EQ(B_OK, WaitIdle());

	ASSERT_EQ(1u, handler.received.size());
	EXPECT_EQ((uint32)'hndl', handler.received[0]);
	EXPECT_TRUE(handler.onLooper);
	std::vector<Journal::Record> records = fJournal.Snapshot();
	ASSERT_EQ(1u, records.size());
	EXPECT_EQ((uint32)'lopr', records[0].what);
	// The handler lives on this stack frame and the looper lasts until TearDown, so the tie is cut
	// before the handler goes away.
	BLooperPrivate::SetHandlerLooper(&handler, NULL);
}

// A handler, when attached, belongs to the first looper. otherLooper matters only together with
// withLooper: it then passes the second looper, which for an attached handler gives
// B_MISMATCHED_VALUES.
struct MessengerCase
{
	const char* name;
	bool withHandler;
	bool handlerAttached;
	bool withLooper;
	bool otherLooper;
	status_t expected;
};

void PrintTo(const MessengerCase& c, std::ostream* out)
{
	*out << c.name;
}

class MessengerConstruction : public ::testing::TestWithParam<MessengerCase>
{
};

TEST_P(MessengerConstruction, ReportsHowItWasMade)
{
	const MessengerCase& c = GetParam();
	Journal journal, otherJournal;
	TestLooper* looper = new TestLooper(&journal);
	TestLooper* other = new TestLooper(&otherJournal);
	BHandler handler;
	if (c.handlerAttached)
		BLooperPrivate::SetHandlerLooper(&handler, looper);

	// No case expects B_ERROR, so a constructor that left the status unwritten would fail each of
	// them.
	status_t status = B_ERROR;
	BMessenger messenger(c.withHandler ? &handler : NULL,
	                     c.withLooper ? (c.otherLooper ? other : looper) : NULL, &status);
	EXPECT_EQ(c.expected, status);
	EXPECT_EQ(c.expected == B_OK, messenger.IsValid());
	if (c.expected != B_OK) {
		EXPECT_EQ(B_BAD_PORT_ID, messenger.SendMessage('none'));
	}

	BLooperPrivate::SetHandlerLooper(&handler, NULL);
	// Neither looper ever ran, so this thread still holds both locks from construction and Quit
	// needs no Lock before it.
	looper->Quit();
	other->Quit();
}

INSTANTIATE_TEST_SUITE_P(
    Looper, MessengerConstruction,
    ::testing::Values(MessengerCase{"nothing", false, false, false, false, B_BAD_VALUE},
                      MessengerCase{"detached_handler", true, false, false, false, B_BAD_HANDLER},
                      MessengerCase{"handler_of_another_looper", true, true, true, true,
                                    B_MISMATCHED_VALUES},
                      MessengerCase{"attached_handler", true, true, false, false, B_OK},
                      MessengerCase{"handler_and_its_looper", true, true, true, false, B_OK},
                      MessengerCase{"looper_only", false, false, true, false, B_OK}),
    [](const ::testing::TestParamInfo<MessengerCase>& info) { return info.param.name; });

TEST(Looper, DefaultMessengerIsInvalid)
{
	BMessenger messenger;
	EXPECT_FALSE(messenger.IsValid());
	// A pointer that is not NULL and is never followed, so that the NULL below proves that Target
	// wrote it.
	BLooper* looper = reinterpret_cast<BLooper*>(1);
	EXPECT_EQ(NULL, messenger.Target(&looper));
	EXPECT_EQ(NULL, looper);
	EXPECT_FALSE(messenger.LockTarget());
	EXPECT_EQ(B_BAD_PORT_ID, messenger.SendMessage('none'));
}

// The application's loop runs on the thread that calls Run.
TEST(Looper, RunHereLoopsOnTheCallingThreadUntilQuitAndKeepsTheLooper)
{
	Journal journal;
	TestLooper* looper = new TestLooper(&journal);
	BMessenger messenger(looper);
	ASSERT_EQ(B_OK, looper->PostMessage('here'));
	ASSERT_EQ(B_OK, looper->PostMessage(TEST_QUIT));
	// Queued behind TEST_QUIT and therefore never handled. The two records are 'here' and
	// TEST_QUIT itself, which is noted before its handler calls Quit.
	ASSERT_EQ(B_OK, looper->PostMessage('late'));

	thread_id id = looper->Private()->RunHere();
	EXPECT_GE(id, 0);
	std::vector<Journal::Record> records = journal.Snapshot();
	ASSERT_EQ(2u, records.size());
	EXPECT_EQ((uint32)'here', records[0].what);
	EXPECT_EQ(std::this_thread::get_id(), records[0].thread);
	EXPECT_FALSE(journal.deleted);
	EXPECT_FALSE(messenger.IsValid());
	EXPECT_FALSE(looper->Private()->Locker().IsLocked());
	delete looper;
	EXPECT_TRUE(journal.deleted);
}

TEST(Looper, RunHereEndsWhenQuitFromAnotherThread)
{
	Journal journal;
	TestLooper* looper = new TestLooper(&journal);
	std::thread quitter([&] {
		// Entered opens when the loop handles TEST_BLOCK, so Quit cannot come before the loop has
		// started.
		journal.entered.WaitFor();
		EXPECT_TRUE(looper->Lock());
		looper->Quit(); // waits for the loop to end, deletes nothing
		EXPECT_TRUE(looper->Private()->Locker().IsLocked());
		// Unlike after Run, the looper outlives Quit and is still locked by this thread, so the
		// lock must be given back.
		looper->Unlock();
	});
	ASSERT_EQ(B_OK, looper->PostMessage(TEST_BLOCK));
	// Opened in advance because RunHere keeps this thread busy; otherwise the handler would sit on
	// the gate, holding the lock the quitter waits for.
	journal.release.Open();
	looper->Private()->RunHere();
	// Join before the delete: the quitter still uses the looper after the loop has ended.
	quitter.join();
	EXPECT_FALSE(journal.deleted);
	delete looper;
}

} // namespace
