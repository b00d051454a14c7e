#ifndef WN_PROGRAM_HARNESS_H
#define WN_PROGRAM_HARNESS_H

// What the program tests share: a private settings folder and screen, the application running
// on a thread of its own while the test's thread acts as the user, and small views of what the
// windows show, read under the window's lock.

#include <Rect.h>
#include <SupportDefs.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "TempHome.h"

class BButton;
class BListView;
class BLooper;
class BView;
class BWindow;
class WnApplication;

void PrintTo(const BRect& r, std::ostream* os);

// A Qt offscreen screen of the given size in pixels; it takes effect for the next application.
void UseScreen(const TempHome& home, int width, int height);

class ProgramHarness
{
public:
	// A fresh settings folder and a 1024 by 768 screen.
	ProgramHarness(int screenWidth = 1024, int screenHeight = 768);
	// Quits the application if it still runs.
	~ProgramHarness();

	TempHome& Home() { return fHome; }
	std::string SettingsDir() const; // .../Hollowfen/Wrennick
	std::string StatePath() const { return fHome.StatePath(); }
	// The temporary files of saves ("state.tmp-...") in the settings folder.
	std::vector<std::string> TemporaryFiles() const;

	// Constructs the application on its thread (reading the state, showing the main window) and
	// runs it. True once its loop runs and the display has settled. Once an application
	// has ended, the next one can be started in the same settings folder.
	bool Start();
	// For the next Start: before runs on the application's thread just before the application
	// is constructed, after once its constructor has returned, before its loop starts.
	void AroundConstruction(std::function<void()> before, std::function<void()> after)
	{
		fBefore = before;
		fAfter = after;
	}
	// Posts B_QUIT_REQUESTED to the application and waits for its loop to end; true when it did.
	bool Quit();
	// The same, as a termination signal or the end of the session asks: no one can answer.
	bool QuitUnattended();
	// What the program would end with, once it has ended.
	int ExitStatus() const { return fExitStatus; }
	// Waits for the application's loop to end (the object is then deleted).
	bool WaitForEnd(int seconds = 30);
	bool Ended();

	WnApplication* App() const { return fApp; }
	// SaveState on the running application, with the application locked as its own thread
	// would have it.
	status_t SaveNow();
	// The shown main window, or NULL.
	BWindow* MainWindow() const;

private:
	void Main();

	TempHome fHome;
	std::function<void()> fBefore;
	std::function<void()> fAfter;
	std::thread fThread;
	std::mutex fLock;
	std::condition_variable fChanged;
	WnApplication* fApp;
	bool fConstructed; // and running
	bool fEnded;
	int fExitStatus;
};

// Holds a looper's lock for a scope, so that a failed assertion does not leave it locked.
class LooperLock
{
public:
	explicit LooperLock(BLooper* looper);
	~LooperLock();
	bool IsLocked() const { return fLocked; }

private:
	BLooper* fLooper;
	bool fLocked;
};

// Every view of the window's tree with that name, depth first.
std::vector<BView*> ViewsNamed(BWindow* window, const char* name);
// A view's frame in the coordinates of the window's "bg" view (or of the window, for views
// that are not inside "bg").
BRect FrameInBackground(BWindow* window, BView* view);

// Read under the window's lock.
struct ButtonState
{
	bool found = false;
	std::string label;
	bool enabled = false;
	bool hidden = false;
	BRect frame;
	bool hasValue = false;
	std::string value; // the "value" of its message
};
ButtonState StateOf(BWindow* window, BButton* button);
ButtonState ButtonNamed(BWindow* window, const char* name);
// The paste buttons, in the order they were made.
std::vector<BButton*> PasteButtons(BWindow* window);
BListView* EntryList(BWindow* window);
std::vector<std::string> RowTexts(BWindow* window);
int32 SelectedRow(BWindow* window);
std::string CountText(BWindow* window);

// What the clipboard holds as "text/plain", and whether it holds that at all.
bool ClipboardText(std::string* text);

// The state document as the program writes it, for a main window with this frame record and
// these Entry elements (each a complete line set, indented for depth 3).
std::string StateDocument(const std::string& frameRecord, const std::string& entries);
// One Entry element at depth 3, with its pairs.
std::string EntryElement(const std::string& name, const std::string& url,
                         const std::vector<std::pair<std::string, std::string>>& pairs);

// Polls until the file holds exactly the content; false after a few seconds.
bool WaitForContent(const std::string& path, const std::string& content, int seconds = 10);

// Counts renames onto a file name in a folder, as a save makes them.
class RenameCounter
{
public:
	RenameCounter(const std::string& folder, const std::string& name);
	~RenameCounter();
	bool IsValid() const { return fFd >= 0; }
	// Renames onto the name seen since construction.
	int Count();

private:
	int fFd;
	std::string fName;
	int fCount;
};

#endif
