#include "looper_fixture.h"

#include "LooperPrivate.h"

#include <Messenger.h>

#include <gtest/gtest.h>

namespace {

enum
{
	STRESS_HOP = 'sHop', // "hops" left; passed on to the next looper until none are left
};

const int kLoopers = 5;

// Passes hop messages round a ring of loopers; the first of them also locks every other one
// while it handles a message, as the application locks a window to write its state.
class RingLooper : public BLooper
{
public:
	RingLooper(std::atomic<int>* handled) : BLooper("ring"), fHandled(handled) {}

	void SetRing(std::vector<BMessenger> ring, int self)
	{
		fRing = ring;
		fSelf = self;
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != STRESS_HOP)
			return;
		(*fHandled)++;
		if (fSelf == 0) {
			for (int i = 1; i < kLoopers; i++) {
				BLooper* other = NULL;
				if (fRing[i].LockTarget()) {
					fRing[i].Target(&other);
					other->Unlock();
				}
			}
		}
		int32 hops = 0;
		message->FindInt32("hops", &hops);
		if (hops <= 0)
			return;
		BMessage next(STRESS_HOP);
		next.AddInt32("hops", hops - 1);
		fRing[(fSelf + 1) % kLoopers].SendMessage(&next);
	}

private:
	std::atomic<int>* fHandled;
	std::vector<BMessenger> fRing;
	int fSelf = 0;
};

TEST(LooperStress, LoopersPostingToEachOtherWhileLockedInTurnFinish)
{
	const int kChains = 40;
	const int32 kHops = 60;
	std::atomic<int> handled{0};
	std::vector<RingLooper*> loopers;
	std::vector<BMessenger> ring;
	for (int i = 0; i < kLoopers; i++) {
		loopers.push_back(new RingLooper(&handled));
		ring.push_back(BMessenger(loopers.back()));
	}
	for (int i = 0; i < kLoopers; i++) {
		loopers[i]->SetRing(ring, i);
		ASSERT_GE(loopers[i]->Run(), 0);
	}

	// Outsiders lock the loopers one after the other, and post, all the while.
	std::atomic<bool> stop{false};
	std::atomic<int> outsideLocks{0};
	std::vector<std::thread> outsiders;
	for (int t = 0; t < 2; t++)
		outsiders.emplace_back([&, t] {
			for (int i = t; !stop; i = (i + 1) % kLoopers) {
				if (ring[i].LockTarget()) {
					BLooper* looper = NULL;
					ring[i].Target(&looper);
					outsideLocks++;
					looper->Unlock();
				}
				ring[(i + 2) % kLoopers].SendMessage('noop');
			}
		});

	for (int chain = 0; chain < kChains; chain++) {
		BMessage start(STRESS_HOP);
		start.AddInt32("hops", kHops);
		ASSERT_EQ(B_OK, ring[chain % kLoopers].SendMessage(&start));
	}
	const int expected = kChains * (kHops + 1);
	bool finished = Eventually([&] { return handled.load() == expected; }, 60000);
	stop = true;
	for (std::thread& t : outsiders)
		t.join();
	EXPECT_TRUE(finished) << handled.load() << " of " << expected << " handled";
	EXPECT_GT(outsideLocks.load(), 0);

	for (int i = 0; i < kLoopers; i++) {
		ASSERT_TRUE(ring[i].LockTarget());
		loopers[i]->Quit();
		EXPECT_FALSE(ring[i].IsValid());
	}
	EXPECT_EQ(expected, handled.load());
}

} // namespace
