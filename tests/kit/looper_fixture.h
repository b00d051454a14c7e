#ifndef WN_TEST_LOOPER_FIXTURE_H
#define WN_TEST_LOOPER_FIXTURE_H

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Codes the test looper acts on.
enum
{
	TEST_BLOCK = 'tBlk',      // opens Entered(), then waits for Release()
	TEST_QUIT = 'tQut',       // calls Quit() from the handler
	TEST_BLOCK_QUIT = 'tBQu', // TEST_BLOCK, then Quit()
};

// A one-shot latch.
class Gate
{
public:
	void Open()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fOpen = true;
		fChanged.notify_all();
	}
	bool WaitFor(int milliseconds = 5000)
	{
		std::unique_lock<std::mutex> guard(fMutex);
		return fChanged.wait_for(guard, std::chrono::milliseconds(milliseconds),
		                         [this] { return fOpen; });
	}

private:
	std::mutex fMutex;
	std::condition_variable fChanged;
	bool fOpen = false;
};

// What a test looper saw; owned by the test so it can be read after the looper is deleted.
struct Journal
{
	struct Record
	{
		uint32 what;
		int32 index;
		std::string text;
		std::thread::id thread;
		bool wasCurrent;                          // CurrentMessage() was the message being handled
		std::chrono::steady_clock::time_point at; // when it was handled
	};

	std::mutex mutex;
	std::vector<Record> records;
	std::atomic<int> quitAsks{0};
	std::thread::id quitThread;
	std::atomic<bool> deleted{false};
	Gate entered;
	Gate release;

	std::vector<Record> Snapshot()
	{
		std::lock_guard<std::mutex> guard(mutex);
		return records;
	}
	size_t Count()
	{
		std::lock_guard<std::mutex> guard(mutex);
		return records.size();
	}
};

class TestLooper : public BLooper
{
public:
	TestLooper(Journal* journal, bool agreeToQuit = true)
	    : BLooper("test looper"), fJournal(journal), fAgree(agreeToQuit)
	{
	}
	~TestLooper() { fJournal->deleted = true; }

	void MessageReceived(BMessage* message) override
	{
		Journal::Record record;
		record.what = message->what;
		record.index = -1;
		message->FindInt32("i", &record.index);
		const char* text = NULL;
		if (message->FindString("s", &text) == B_OK)
			record.text = text;
		record.thread = std::this_thread::get_id();
		record.wasCurrent = CurrentMessage() == message;
		record.at = std::chrono::steady_clock::now();
		{
			std::lock_guard<std::mutex> guard(fJournal->mutex);
			fJournal->records.push_back(record);
		}
		if (message->what == TEST_BLOCK || message->what == TEST_BLOCK_QUIT) {
			fJournal->entered.Open();
			fJournal->release.WaitFor();
		}
		if (message->what == TEST_QUIT || message->what == TEST_BLOCK_QUIT)
			Quit();
	}

	bool QuitRequested() override
	{
		{
			std::lock_guard<std::mutex> guard(fJournal->mutex);
			fJournal->quitThread = std::this_thread::get_id();
		}
		fJournal->quitAsks++;
		return fAgree;
	}

private:
	Journal* fJournal;
	bool fAgree;
};

// Polls until the condition holds or the time is up.
inline bool Eventually(const std::function<bool()>& condition, int milliseconds = 5000)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
	while (!condition()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

// Five seconds, in the microseconds of the kit's timeouts.
static const bigtime_t kIdleTimeout = 5000000;

#endif
