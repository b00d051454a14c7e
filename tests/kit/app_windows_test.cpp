// The application and its windows as loopers: order, copies, locking, messengers, quitting.

#include "app_fixture.h"

#include <Messenger.h>
#include <StringView.h>

#include <set>

namespace {

const BRect kFrame(100, 100, 299, 199);

class AppWindows : public AppFixture
{
};

TEST_F(AppWindows, MessagesAreHandledInOrderOnTheWindowsThreadAsCopies)
{
	RecordingWindow* window = ShowWindow(kFrame, "w");
	BMessage message('tick');
	message.AddInt32("i", 0);
	std::vector<const BMessage*> sent;
	for (int32 i = 0; i < 50; i++) {
		message.MakeEmpty();
		message.AddInt32("i", i);
		ASSERT_EQ(B_OK, window->PostMessage(&message));
	}
	// The sender keeps its own message: changing it now changes nothing that was posted.
	message.MakeEmpty();
	message.AddInt32("i", -1);
	ASSERT_TRUE(driver::WaitForLooper(window));

	std::vector<Received> got = fJournal.Of("w", 'tick');
	ASSERT_EQ(50u, got.size());
	std::set<std::thread::id> threads;
	for (int32 i = 0; i < 50; i++) {
		int32 value = -2;
		EXPECT_EQ(B_OK, got[i].copy.FindInt32("i", &value));
		EXPECT_EQ(i, value);
		EXPECT_NE(&message, got[i].pointer);
		threads.insert(got[i].thread);
	}
	ASSERT_EQ(1u, threads.size());
	EXPECT_NE(std::this_thread::get_id(), *threads.begin());
	EXPECT_NE(fLoopThread, *threads.begin());
}

TEST_F(AppWindows, ALockedWindowHandlesNothingUntilItIsUnlocked)
{
	RecordingWindow* window = ShowWindow(kFrame, "w");
	ASSERT_TRUE(window->Lock());
	for (int i = 0; i < 3; i++)
		window->PostMessage('tick');
	std::this_thread::sleep_for(std::chrono::milliseconds(150));
	EXPECT_TRUE(fJournal.Of("w", 'tick').empty());
	window->Unlock();
	ASSERT_TRUE(driver::WaitForLooper(window));
	EXPECT_EQ(3u, fJournal.Of("w", 'tick').size());
}

TEST_F(AppWindows, AMessengerTurnsInvalidWhenItsWindowQuits)
{
	RecordingWindow* window = ShowWindow(kFrame, "w");
	BMessenger messenger(window);
	ASSERT_TRUE(messenger.IsValid());
	BLooper* looper = NULL;
	EXPECT_EQ(window, messenger.Target(&looper));
	EXPECT_EQ(window, looper);

	ASSERT_TRUE(driver::PressCloseBox(window));
	ASSERT_TRUE(driver::Settle());
	EXPECT_FALSE(driver::IsOpen(window));
	EXPECT_FALSE(messenger.IsValid());
	EXPECT_EQ(NULL, messenger.Target(&looper));
	EXPECT_EQ(NULL, looper);
	EXPECT_NE(B_OK, messenger.SendMessage('tick'));
	// The close box ended in QuitRequested(), on the window's own thread.
	std::vector<Received> asked = fJournal.Of("w", QUIT_ASKED);
	ASSERT_EQ(1u, asked.size());
	EXPECT_NE(std::this_thread::get_id(), asked[0].thread);
	EXPECT_NE(fLoopThread, asked[0].thread);
}

TEST_F(AppWindows, ARefusingWindowKeepsTheProgramRunningUntilItAgrees)
{
	RecordingWindow* first = ShowWindow(kFrame, "first");
	RecordingWindow* second = ShowWindow(kFrame, "second");
	second->fAgree = false;
	first->PostMessage('tick');
	second->PostMessage('tick');
	ASSERT_TRUE(driver::Settle());
	std::thread::id firstThread = fJournal.Of("first", 'tick').at(0).thread;
	std::thread::id secondThread = fJournal.Of("second", 'tick').at(0).thread;

	App()->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(driver::Settle());
	EXPECT_FALSE(Ended());
	EXPECT_FALSE(driver::IsOpen(first)); // it agreed, and closed
	EXPECT_TRUE(driver::IsOpen(second));
	std::vector<Received> firstAsked = fJournal.Of("first", QUIT_ASKED);
	std::vector<Received> secondAsked = fJournal.Of("second", QUIT_ASKED);
	ASSERT_EQ(1u, firstAsked.size());
	ASSERT_EQ(1u, secondAsked.size());
	EXPECT_EQ(firstThread, firstAsked[0].thread);
	EXPECT_EQ(secondThread, secondAsked[0].thread);

	second->fAgree = true;
	App()->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(WaitForEnd()) << "Run did not return after an accepted quit";
	EXPECT_EQ(2, fQuitAsked);
	EXPECT_EQ(2u, fJournal.Of("second", QUIT_ASKED).size());
}

TEST_F(AppWindows, WindowAtListsTheOpenWindowsOnceInCreationOrder)
{
	RecordingWindow* a = ShowWindow(kFrame, "a");
	RecordingWindow* b = ShowWindow(kFrame, "b");
	// Constructed but never shown: a window all the same.
	RecordingWindow* c = new RecordingWindow(&fJournal, kFrame, "c");
	c->Unlock();
	EXPECT_EQ(a, App()->WindowAt(0));
	EXPECT_EQ(b, App()->WindowAt(1));
	EXPECT_EQ(c, App()->WindowAt(2));
	EXPECT_EQ(NULL, App()->WindowAt(3));
	EXPECT_EQ(NULL, App()->WindowAt(-1));

	ASSERT_TRUE(driver::PressCloseBox(b));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(a, App()->WindowAt(0));
	EXPECT_EQ(c, App()->WindowAt(1));
	EXPECT_EQ(NULL, App()->WindowAt(2));
	ASSERT_TRUE(c->Lock());
	c->Quit();
}

TEST_F(AppWindows, AboutRequestedReachesTheApplication)
{
	EXPECT_EQ(App(), be_app);
	EXPECT_TRUE(be_app_messenger.IsValid());
	// The program's own messages reach MessageReceived; the kit's codes do not.
	App()->PostMessage(B_ABOUT_REQUESTED);
	App()->PostMessage('mine');
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ((std::vector<uint32>{'mine'}), fJournal.CodesOf("app"));
}

// Several windows post to each other and to the application, ask the display for their
// views' frames and change their texts, while the application locks each window in turn.
TEST_F(AppWindows, WindowsPostingToEachOtherWhileTheApplicationLocksThemFinish)
{
	const int kWindows = 4, kChains = 4, kHops = 300;
	std::vector<RecordingWindow*> windows;
	std::vector<BStringView*> labels;
	for (int i = 0; i < kWindows; i++) {
		BStringView* label = new BStringView(BRect(5, 5, 95, 15), "label", "0");
		labels.push_back(label);
		windows.push_back(ShowWindow(BRect(50 + 30 * i, 50, 249 + 30 * i, 149),
		                             ("w" + std::to_string(i)).c_str(),
		                             [label](BWindow* w) { w->AddChild(label); }));
	}
	std::atomic<int> ticks{0};
	std::atomic<int> lockRounds{0};
	for (int i = 0; i < kWindows; i++) {
		BWindow* next = windows[(i + 1) % kWindows];
		BStringView* label = labels[i];
		windows[i]->fOnMessage = [next, label](BMessage* message) {
			int32 hops = 0;
			if (message->what != 'ping' || message->FindInt32("hops", &hops) != B_OK)
				return;
			label->SetText(std::to_string(hops).c_str());
			if (label->Frame().Width() < 0)
				return;
			be_app->PostMessage('tick');
			if (hops == 0)
				return;
			BMessage forward('ping');
			forward.AddInt32("hops", hops - 1);
			next->PostMessage(&forward);
		};
	}
	App()->fOnMessage = [&windows, &ticks, &lockRounds](BMessage* message) {
		if (message->what != 'tick')
			return;
		ticks++;
		for (BWindow* window : windows) {
			if (window->Lock()) {
				window->Frame();
				window->Unlock();
			}
		}
		lockRounds++;
	};
	for (int chain = 0; chain < kChains; chain++) {
		BMessage ping('ping');
		ping.AddInt32("hops", kHops);
		windows[chain % kWindows]->PostMessage(&ping);
	}
	const int expected = kChains * (kHops + 1);
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (ticks.load() < expected && std::chrono::steady_clock::now() < deadline) {
		// The test thread takes the locks too.
		for (BWindow* window : windows) {
			if (window->Lock())
				window->Unlock();
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	ASSERT_EQ(expected, ticks.load()) << "the messages stopped flowing: a deadlock";
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(expected, lockRounds.load());
	for (int i = 0; i < kWindows; i++)
		windows[i]->fOnMessage = nullptr;
	App()->fOnMessage = nullptr;
}

} // namespace

namespace {

// The lock is asked for through a pointer that may be stale, which is the point; the
// sanitizer's type check of the call would read the object before Lock() can refuse it.
__attribute__((no_sanitize("vptr"))) bool LockIfStillOpen(BWindow* window)
{
	return window->Lock();
}

// A window that is gone, or going, cannot be locked through a pointer kept from WindowAt(), and
// asking touches none of its memory: the save locks every window that way while editors close
// themselves on their own threads.
TEST_F(AppWindows, AWindowThatQuitsOnItsOwnThreadCannotBeLockedThroughAKeptPointer)
{
	const int kRounds = 40;
	const int kWindows = 6;
	const int kLockers = 3;
	std::atomic<bool> stop{false};
	std::atomic<int> locked{0};
	std::vector<std::thread> lockers;
	for (int t = 0; t < kLockers; t++) {
		lockers.emplace_back([this, &stop, &locked] {
			while (!stop.load()) {
				for (int32 i = 0;; i++) {
					BWindow* window = App()->WindowAt(i);
					if (window == NULL)
						break;
					// A pause between the look-up and the lock, so that the window goes
					// meanwhile as often as not.
					std::this_thread::yield();
					if (!LockIfStillOpen(window))
						continue;
					// Only a window that is still there may be looked into.
					if (dynamic_cast<RecordingWindow*>(window) != NULL && window->Title() != NULL)
						locked++;
					window->Unlock();
				}
			}
		});
	}
	for (int round = 0; round < kRounds; round++) {
		std::vector<BMessenger> messengers;
		for (int i = 0; i < kWindows; i++)
			messengers.push_back(BMessenger(ShowWindow(kFrame, "going")));
		for (BMessenger& messenger : messengers)
			ASSERT_EQ(B_OK, messenger.SendMessage(B_QUIT_REQUESTED));
		// A window leaves the list first and its looper goes right after.
		auto gone = [&messengers, this] {
			if (App()->WindowAt(0) != NULL)
				return false;
			for (BMessenger& messenger : messengers) {
				if (messenger.IsValid())
					return false;
			}
			return true;
		};
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		while (!gone() && std::chrono::steady_clock::now() < deadline)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		ASSERT_TRUE(gone()) << "the windows did not go";
	}
	stop = true;
	for (std::thread& locker : lockers)
		locker.join();
	EXPECT_GT(locked.load(), 0) << "no window was ever locked: the test tested nothing";
}

} // namespace
