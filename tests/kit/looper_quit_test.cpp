/*
 * Checks how a looper ends and what can still be seen of it afterwards, through messengers and
 * through its token in the registry. Each test makes a TestLooper on the heap and a Journal on the
 * stack, which the looper's side fills in and the test reads back. No test deletes a looper:
 * Quit() or an agreed quit request does that, so a test takes the token or messenger it needs
 * while the looper lives. The looper must also be gone before its Journal leaves scope.
 */
#include "looper_fixture.h"

#include "LooperPrivate.h"

#include <Messenger.h>

#include <gtest/gtest.h>

namespace {

// The ways a looper ends.
enum quit_path
{
	QUIT_REQUEST_MESSAGE, // B_QUIT_REQUESTED posted, agreed on its own thread
	QUIT_FROM_HANDLER,    // a handler calls Quit() on the looper's thread
	QUIT_FROM_OUTSIDE,    // another thread locks it and calls Quit()
	QUIT_NEVER_RUN,       // Quit() before it ever ran
};

struct QuitCase
{
	// Becomes part of the test's name, so it has to be unique in the table and made of letters,
	// digits and underscores.
	const char* name;
	quit_path path;
};

void PrintTo(const QuitCase& c, std::ostream* out)
{
	*out << c.name;
}

class MessengerAfterQuit : public ::testing::TestWithParam<QuitCase>
{
};

TEST_P(MessengerAfterQuit, TurnsInvalidAndYieldsNoTarget)
{
	Journal journal;
	TestLooper* looper = new TestLooper(&journal);
	// A looper that never ran is still locked by this thread from its construction, so that case
	// calls Quit() below without locking first.
	if (GetParam().path != QUIT_NEVER_RUN) {
		ASSERT_GE(looper->Run(), 0);
	}
	// Taken now because the looper may not be touched once it is deleted, while its number can
	// still be looked up.
	int32 token = looper->Private()->Token();
	BMessenger messenger(looper);
	// Made while the looper lives, to show that a copy turns invalid together with the original.
	BMessenger copy(messenger);
	ASSERT_TRUE(messenger.IsValid());
	BLooper* targetLooper = NULL;
	EXPECT_EQ(looper, messenger.Target(&targetLooper));
	EXPECT_EQ(looper, targetLooper);

	switch (GetParam().path) {
	case QUIT_REQUEST_MESSAGE:
		ASSERT_EQ(B_OK, messenger.SendMessage(B_QUIT_REQUESTED));
		// The looper ends on its own thread at a time of its choosing, so the flag is polled.
		ASSERT_TRUE(Eventually([&] { return journal.deleted.load(); }));
		EXPECT_EQ(1, journal.quitAsks.load());
		break;
	case QUIT_FROM_HANDLER:
		ASSERT_EQ(B_OK, messenger.SendMessage(TEST_QUIT));
		ASSERT_TRUE(Eventually([&] { return journal.deleted.load(); }));
		break;
	case QUIT_FROM_OUTSIDE:
		// Quit() needs the lock that LockTarget() takes. No Unlock() follows, as the looper goes
		// with its lock held.
		ASSERT_TRUE(messenger.LockTarget());
		looper->Quit();
		// Quit from another thread returns only after the looper is gone.
		EXPECT_TRUE(journal.deleted);
		break;
	case QUIT_NEVER_RUN:
		looper->Quit();
		EXPECT_TRUE(journal.deleted);
		break;
	}

	for (const BMessenger* m : {&messenger, &copy}) {
		EXPECT_FALSE(m->IsValid());
		// Set to something other than NULL so that the check below proves Target() cleared it. The
		// pointer is stale by now and only its value is used.
		targetLooper = looper;
		EXPECT_EQ(NULL, m->Target(&targetLooper));
		EXPECT_EQ(NULL, targetLooper);
		EXPECT_FALSE(m->LockTarget());
		EXPECT_EQ(B_BAD_PORT_ID, m->SendMessage('gone'));
	}
	EXPECT_FALSE(BLooperPrivate::IsAlive(token));
	EXPECT_EQ(NULL, BLooperPrivate::LockLooper(token));
	EXPECT_EQ(B_BAD_PORT_ID, BLooperPrivate::WaitUntilIdle(token, kIdleTimeout));
	EXPECT_EQ(0, BLooperPrivate::QueueLength(token));
	// Starts false, so the true below must come from the call. The call itself returns false
	// because nobody was there to answer.
	bool agreed = false;
	EXPECT_FALSE(BLooperPrivate::PostQuitAndWait(token, &agreed));
	EXPECT_TRUE(agreed); // gone counts as agreed
	EXPECT_EQ(B_BAD_PORT_ID, BLooperPrivate::Post(token, new BMessage('gone')));
}

INSTANTIATE_TEST_SUITE_P(Looper, MessengerAfterQuit,
                         ::testing::Values(QuitCase{"quit_request_message", QUIT_REQUEST_MESSAGE},
                                           QuitCase{"quit_from_handler", QUIT_FROM_HANDLER},
                                           QuitCase{"quit_from_outside", QUIT_FROM_OUTSIDE},
                                           QuitCase{"quit_never_run", QUIT_NEVER_RUN}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) {
	                         return info.param.name;
                         });

TEST(Looper, ARefusedQuitRequestKeepsTheLooperRunning)
{
	Journal journal;
	TestLooper* looper = new TestLooper(&journal, false);
	ASSERT_GE(looper->Run(), 0);
	BMessenger messenger(looper);
	ASSERT_EQ(B_OK, looper->PostMessage(B_QUIT_REQUESTED));
	// Queued behind the quit request, so its arrival shows that the loop went on after the
	// refusal.
	ASSERT_EQ(B_OK, looper->PostMessage('aftr'));
	ASSERT_EQ(B_OK, looper->Private()->WaitUntilIdle(kIdleTimeout));

	EXPECT_EQ(1, journal.quitAsks.load());
	EXPECT_TRUE(messenger.IsValid());
	std::vector<Journal::Record> records = journal.Snapshot();
	ASSERT_EQ(1u, records.size()); // the quit request itself never reaches MessageReceived
	EXPECT_EQ((uint32)'aftr', records[0].what);

	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(Looper, MessagesLeftInTheQueueAreDroppedWithTheLooper)
{
	Journal journal;
	TestLooper* looper = new TestLooper(&journal);
	ASSERT_GE(looper->Run(), 0);
	// Held from before the first post until Quit(), so the looper's thread cannot handle any of
	// the ten messages in between.
	ASSERT_TRUE(looper->Lock());
	for (int32 i = 0; i < 10; i++) {
		BMessage message('left');
		message.AddString("s", "never handled");
		ASSERT_EQ(B_OK, looper->PostMessage(&message));
	}
	looper->Quit();
	EXPECT_TRUE(journal.deleted);
	// The leak checker of the sanitizer build sees whether the queued copies were freed.
	EXPECT_EQ(0u, journal.Count());
}

struct AskCase
{
	const char* name;
	bool running;
	bool agree;
	bool byToken; // the registry's form, as the application asks its windows
};

void PrintTo(const AskCase& c, std::ostream* out)
{
	*out << c.name;
}

class QuitAndWait : public ::testing::TestWithParam<AskCase>
{
};

TEST_P(QuitAndWait, AsksOnTheLoopersThreadAndReportsTheAnswer)
{
	const AskCase& c = GetParam();
	Journal journal;
	TestLooper* looper = new TestLooper(&journal, c.agree);
	BMessenger messenger(looper);
	// A looper without a thread is asked on the caller's thread; the running cases replace this
	// with the looper's thread.
	std::thread::id askedOn = std::this_thread::get_id();
	std::thread releaser;
	if (c.running) {
		ASSERT_GE(looper->Run(), 0);
		ASSERT_EQ(B_OK, looper->PostMessage(TEST_BLOCK));
		// Once this opens the looper is inside the TEST_BLOCK handler and stays there until
		// release opens.
		ASSERT_TRUE(journal.entered.WaitFor());
		// The question waits behind the message being handled.
		releaser = std::thread([&] {
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
			journal.release.Open();
		});
		askedOn = journal.Snapshot()[0].thread;
	}

	// Starts as the opposite of the expected answer, so a call that leaves it alone fails the
	// check.
	bool agreed = !c.agree;
	int32 token = looper->Private()->Token();
	if (c.byToken) {
		EXPECT_TRUE(BLooperPrivate::PostQuitAndWait(token, &agreed));
	} else {
		EXPECT_TRUE(looper->Private()->PostQuitAndWait(&agreed));
	}
	// Only the running cases started this thread, and destroying a std::thread that is still
	// joinable would end the program.
	if (releaser.joinable())
		releaser.join();
	EXPECT_EQ(c.agree, agreed);
	EXPECT_EQ(1, journal.quitAsks.load());
	{
		std::lock_guard<std::mutex> guard(journal.mutex);
		EXPECT_EQ(askedOn, journal.quitThread);
	}
	// An agreeing looper is gone for messengers as soon as the answer is back.
	EXPECT_EQ(!c.agree, messenger.IsValid());
	if (c.agree) {
		EXPECT_TRUE(Eventually([&] { return journal.deleted.load(); }));
		return;
	}
	EXPECT_FALSE(journal.deleted);
	ASSERT_EQ(B_OK, messenger.SendMessage('stil'));
	ASSERT_EQ(B_OK, looper->Private()->WaitUntilIdle(kIdleTimeout));
	// Running, the journal holds TEST_BLOCK and 'stil', which makes 2. Not running, 'stil' is
	// never handled, which makes 0.
	EXPECT_EQ(c.running ? 2u : 0u, journal.Count());
	if (c.running) {
		ASSERT_TRUE(looper->Lock());
	}
	looper->Quit();
	EXPECT_TRUE(journal.deleted);
}

INSTANTIATE_TEST_SUITE_P(
    Looper, QuitAndWait,
    ::testing::Values(AskCase{"running_refuses", true, false, false},
                      AskCase{"running_agrees", true, true, false},
                      AskCase{"not_running_refuses", false, false, false},
                      AskCase{"not_running_agrees", false, true, false},
                      AskCase{"by_token_running_refuses", true, false, true},
                      AskCase{"by_token_running_agrees", true, true, true},
                      AskCase{"by_token_not_running_refuses", false, false, true},
                      AskCase{"by_token_not_running_agrees", false, true, true}),
    [](const ::testing::TestParamInfo<AskCase>& info) { return info.param.name; });

TEST(Looper, QuitAndWaitDoesNotHangWhenTheLooperQuitsFirst)
{
	Journal journal;
	TestLooper* looper = new TestLooper(&journal, false);
	ASSERT_GE(looper->Run(), 0);
	BLooperPrivate* inside = looper->Private();
	// Busy, then quitting by itself with the question still queued behind.
	ASSERT_EQ(B_OK, looper->PostMessage(TEST_BLOCK));
	// The queue will hold TEST_BLOCK, TEST_QUIT and then the question, so the looper is gone
	// before it gets to the question.
	ASSERT_EQ(B_OK, looper->PostMessage(TEST_QUIT));
	ASSERT_TRUE(journal.entered.WaitFor());

	std::atomic<bool> returned{false};
	bool answered = true, agreed = false;
	std::thread asker([&] {
		answered = inside->PostQuitAndWait(&agreed);
		returned = true;
	});
	// Gives the asker time to queue its question; it must still be waiting while the looper is
	// blocked.
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_FALSE(returned.load());
	journal.release.Open();
	asker.join();

	EXPECT_FALSE(answered);
	EXPECT_TRUE(agreed);
	EXPECT_EQ(0, journal.quitAsks.load());
	EXPECT_TRUE(Eventually([&] { return journal.deleted.load(); }));
}

TEST(Looper, LockingThroughAMessengerIsSafeWhileTheLooperIsDeleted)
{
	for (int round = 0; round < 20; round++) {
		Journal journal;
		TestLooper* looper = new TestLooper(&journal);
		ASSERT_GE(looper->Run(), 0);
		BMessenger messenger(looper);
		// The handler blocks with the looper locked and then quits, so the lockers below have to
		// wait and can never get the lock.
		ASSERT_EQ(B_OK, looper->PostMessage(TEST_BLOCK_QUIT));
		ASSERT_TRUE(journal.entered.WaitFor());

		// These wait for the lock while the looper handles the message that ends it, then
		// find it gone.
		std::vector<std::thread> lockers;
		std::atomic<int> locked{0};
		for (int i = 0; i < 4; i++)
			lockers.emplace_back([&] {
				if (messenger.LockTarget())
					locked++;
			});
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
		journal.release.Open();
		for (std::thread& t : lockers)
			t.join();
		// The Journal belongs to this round, so the looper must be done with it before the round
		// ends.
		ASSERT_TRUE(Eventually([&] { return journal.deleted.load(); }));
		EXPECT_EQ(0, locked.load());
	}
}

} // namespace
