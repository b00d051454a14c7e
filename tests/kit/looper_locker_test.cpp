/*
 * Checks a BLocker from two sides: the thread that holds it, and a fresh thread that tries to take
 * it. The lock counts per holder, so a try from the test's own thread would succeed while it holds
 * the lock; TryFromOtherThread gives the outside view.
 */
#include <Locker.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Tries the lock from a fresh thread; the result tells whether it was free.
status_t TryFromOtherThread(BLocker& lock)
{
	status_t result = B_ERROR;
	std::thread other([&] {
		result = lock.LockWithTimeout(20000);
		// A successful try is undone at once, so the lock is left as it was found.
		if (result == B_OK)
			lock.Unlock();
	});
	other.join();
	return result;
}

TEST(Locker, CountsRecursiveLocksAndFreesOnlyAtTheLastUnlock)
{
	BLocker lock("counted");
	EXPECT_FALSE(lock.IsLocked());

	ASSERT_TRUE(lock.Lock());
	ASSERT_TRUE(lock.Lock());
	ASSERT_EQ(B_OK, lock.LockWithTimeout(1000));
	EXPECT_TRUE(lock.IsLocked());
	EXPECT_EQ(B_TIMED_OUT, TryFromOtherThread(lock));

	// Three locks less two unlocks leave one, so others still time out; the third unlock frees it.
	lock.Unlock();
	lock.Unlock();
	EXPECT_EQ(B_TIMED_OUT, TryFromOtherThread(lock));

	lock.Unlock();
	EXPECT_FALSE(lock.IsLocked());
	EXPECT_EQ(B_OK, TryFromOtherThread(lock));
}

TEST(Locker, IsLockedOnlyForTheHolderAndOthersCannotUnlockIt)
{
	BLocker lock;
	ASSERT_TRUE(lock.Lock());
	bool lockedThere = true;
	std::thread other([&] {
		lockedThere = lock.IsLocked();
		lock.Unlock(); // not the holder: must change nothing
	});
	other.join();
	EXPECT_FALSE(lockedThere);
	EXPECT_TRUE(lock.IsLocked());
	EXPECT_EQ(B_TIMED_OUT, TryFromOtherThread(lock));
	lock.Unlock();
}

TEST(Locker, AWaiterGetsTheLockWhenItIsReleased)
{
	BLocker lock;
	ASSERT_TRUE(lock.Lock());
	std::atomic<bool> got{false};
	std::thread waiter([&] {
		lock.Lock();
		got = true;
		lock.Unlock();
	});
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	EXPECT_FALSE(got.load());
	lock.Unlock();
	waiter.join();
	EXPECT_TRUE(got.load());
}

} // namespace
