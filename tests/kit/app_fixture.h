#ifndef WN_TEST_APP_FIXTURE_H
#define WN_TEST_APP_FIXTURE_H

// A running application for the kit's window tests: its loop runs on a thread of its own, as
// main's would, while the test thread acts as the user through the driver.

#include <Application.h>
#include <Message.h>
#include <Rect.h>
#include <Window.h>

#include "Driver.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

inline void PrintTo(const BRect& r, std::ostream* os)
{
	*os << "BRect(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// Something that happened on a looper's thread.
struct Received
{
	std::string who;
	uint32 what;
	std::thread::id thread;
	const BMessage* pointer; // the message object handed to the handler
	BMessage copy;
};

// What the windows did, kept by the test, so that it outlives windows that delete themselves.
class Journal
{
public:
	void Add(const std::string& who, uint32 what, const BMessage* message)
	{
		std::lock_guard<std::mutex> hold(fMutex);
		fEntries.push_back({who, what, std::this_thread::get_id(), message,
		                    message != NULL ? *message : BMessage(what)});
	}
	std::vector<Received> Of(const std::string& who, uint32 what = 0)
	{
		std::lock_guard<std::mutex> hold(fMutex);
		std::vector<Received> found;
		for (const Received& entry : fEntries) {
			if (entry.who == who && (what == 0 || entry.what == what))
				found.push_back(entry);
		}
		return found;
	}
	std::vector<uint32> CodesOf(const std::string& who)
	{
		std::vector<uint32> codes;
		for (const Received& entry : Of(who))
			codes.push_back(entry.what);
		return codes;
	}

private:
	std::mutex fMutex;
	std::vector<Received> fEntries;
};

// Written to the journal for a QuitRequested() call.
const uint32 QUIT_ASKED = 'qAsk';
// Posted just before Run: handled, it says the application's loop runs.
const uint32 APP_RUNNING = 'aRun';

class TestApplication : public BApplication
{
public:
	TestApplication() : BApplication("application/x-vnd.Wrennick-kit-test", B_MULTIPLE_LAUNCH) {}

	bool QuitRequested() override
	{
		fQuitAsked++;
		return BApplication::QuitRequested();
	}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == APP_RUNNING) {
			if (fReady)
				fReady();
			return;
		}
		if (fJournal != NULL)
			fJournal->Add("app", message->what, message);
		if (fOnMessage)
			fOnMessage(message);
		BApplication::MessageReceived(message);
	}

	std::function<void()> fReady;
	std::function<void(BMessage*)> fOnMessage;
	std::atomic<int> fQuitAsked{0};
	Journal* fJournal = NULL;
};

// A window that writes what it handles to the journal, under its title, and answers quit
// requests as told.
class RecordingWindow : public BWindow
{
public:
	RecordingWindow(Journal* journal, BRect frame, const char* title, uint32 flags = 0)
	    : BWindow(frame, title, B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, flags),
	      fJournal(journal), fName(title)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		fJournal->Add(fName, message->what, message);
		if (fOnMessage)
			fOnMessage(message);
		BWindow::MessageReceived(message);
	}
	bool QuitRequested() override
	{
		fJournal->Add(fName, QUIT_ASKED, NULL);
		return fAgree.load();
	}

	std::atomic<bool> fAgree{true};
	std::function<void(BMessage*)> fOnMessage;

private:
	Journal* fJournal;
	std::string fName;
};

class AppFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		fThread = std::thread([this] {
			TestApplication* app = new TestApplication;
			app->fReady = [this] { Mark(&fRunning); };
			app->fJournal = &fJournal;
			{
				std::lock_guard<std::mutex> hold(fMutex);
				fApp = app;
				fLoopThread = std::this_thread::get_id();
			}
			app->PostMessage(APP_RUNNING);
			app->Run();
			fQuitAsked = app->fQuitAsked.load();
			delete app;
			{
				std::lock_guard<std::mutex> hold(fMutex);
				fApp = NULL;
			}
			Mark(&fEnded);
		});
		ASSERT_TRUE(WaitFor(&fRunning, 10)) << "the application did not start";
	}

	void TearDown() override
	{
		if (!Ended()) {
			App()->PostMessage(B_QUIT_REQUESTED);
			if (!WaitFor(&fEnded, 20)) {
				fprintf(stderr, "the application did not quit; giving up\n");
				abort();
			}
		}
		fThread.join();
	}

	TestApplication* App()
	{
		std::lock_guard<std::mutex> hold(fMutex);
		return fApp;
	}
	bool Ended()
	{
		std::lock_guard<std::mutex> hold(fMutex);
		return fEnded;
	}
	bool WaitForEnd(int seconds = 30) { return WaitFor(&fEnded, seconds); }

	// A shown window with the views that build() adds before it is shown.
	RecordingWindow* ShowWindow(BRect frame, const char* title = "Recording",
	                            std::function<void(BWindow*)> build = nullptr, uint32 flags = 0)
	{
		RecordingWindow* window = new RecordingWindow(&fJournal, frame, title, flags);
		if (build)
			build(window);
		window->Show();
		driver::WaitForLooper(window);
		return window;
	}

	Journal fJournal;
	std::thread::id fLoopThread;
	int fQuitAsked = 0;

private:
	void Mark(bool* flag)
	{
		std::lock_guard<std::mutex> hold(fMutex);
		*flag = true;
		fChanged.notify_all();
	}
	bool WaitFor(bool* flag, int seconds)
	{
		std::unique_lock<std::mutex> hold(fMutex);
		return fChanged.wait_for(hold, std::chrono::seconds(seconds), [flag] { return *flag; });
	}

	TempHome fHome;
	std::thread fThread;
	std::mutex fMutex;
	std::condition_variable fChanged;
	TestApplication* fApp = NULL;
	bool fRunning = false;
	bool fEnded = false;
};

#endif
