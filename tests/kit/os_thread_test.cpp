// spawn_thread, resume_thread and wait_for_thread: a thread runs only once resumed, gives its
// function's status to the one wait, and an id that is not a thread is refused.

#include <OS.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct Work
{
	std::atomic<int> runs{0};
	std::thread::id thread;
	status_t result = B_OK;
};

status_t run(void* data)
{
	Work* work = static_cast<Work*>(data);
	work->thread = std::this_thread::get_id();
	work->runs++;
	return work->result;
}

} // namespace

TEST(OSThread, RunsOnceResumedOnAThreadOfItsOwnAndGivesItsStatus)
{
	for (status_t result : {(status_t)B_OK, (status_t)B_BAD_VALUE, (status_t)7}) {
		Work work;
		work.result = result;
		thread_id thread = spawn_thread(run, "worker", B_NORMAL_PRIORITY, &work);
		ASSERT_GT(thread, 0);
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		EXPECT_EQ(work.runs, 0) << "ran before it was resumed";
		ASSERT_EQ(resume_thread(thread), B_OK);
		EXPECT_EQ(resume_thread(thread), B_BAD_VALUE);
		status_t got = B_ERROR;
		ASSERT_EQ(wait_for_thread(thread, &got), B_OK);
		EXPECT_EQ(got, result);
		EXPECT_EQ(work.runs, 1);
		EXPECT_NE(work.thread, std::this_thread::get_id());
		// Waited for once: the id is gone.
		EXPECT_EQ(wait_for_thread(thread, &got), B_BAD_VALUE);
	}
}

TEST(OSThread, AThreadNeverResumedIsLetGoUnrun)
{
	Work work;
	thread_id thread = spawn_thread(run, "idle", B_NORMAL_PRIORITY, &work);
	ASSERT_GT(thread, 0);
	status_t got = B_OK;
	ASSERT_EQ(wait_for_thread(thread, &got), B_OK);
	EXPECT_EQ(got, B_INTERRUPTED);
	EXPECT_EQ(work.runs, 0);
	EXPECT_EQ(resume_thread(thread), B_BAD_VALUE);
}

TEST(OSThread, BadArgumentsAreRefused)
{
	EXPECT_EQ(spawn_thread(NULL, "none", B_NORMAL_PRIORITY, NULL), B_BAD_VALUE);
	EXPECT_EQ(resume_thread(-1), B_BAD_VALUE);
	EXPECT_EQ(wait_for_thread(123456, NULL), B_BAD_VALUE);
}

// Many at once: each id is its own, and each wait gives its own thread's status.
TEST(OSThread, ManyThreadsAtOnceKeepTheirOwnIdsAndStatuses)
{
	const int kCount = 32;
	Work works[kCount];
	thread_id threads[kCount];
	for (int i = 0; i < kCount; i++) {
		works[i].result = i;
		threads[i] = spawn_thread(run, "many", B_NORMAL_PRIORITY, &works[i]);
		ASSERT_GT(threads[i], 0);
		for (int j = 0; j < i; j++)
			ASSERT_NE(threads[i], threads[j]);
		ASSERT_EQ(resume_thread(threads[i]), B_OK);
	}
	for (int i = kCount - 1; i >= 0; i--) {
		status_t got = B_ERROR;
		ASSERT_EQ(wait_for_thread(threads[i], &got), B_OK);
		EXPECT_EQ(got, i);
		EXPECT_EQ(works[i].runs, 1);
	}
}
