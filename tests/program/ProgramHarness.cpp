/*
 * Runs the application on a thread of its own so that a test can drive it from outside. Start
 * launches Main on that thread and waits until the application's loop handles a first message;
 * Quit and QuitUnattended post a request and wait for Main to report the end. The progress flags
 * pass between the two threads under fLock, with fChanged waking the waiter. The free functions
 * read windows by view name, taking the window's lock and handing back copies or view pointers,
 * and the rest builds state documents and observes the files that saves leave.
 */
#include "ProgramHarness.h"

#include <AppDefs.h>
#include <Button.h>
#include <Clipboard.h>
#include <ListItem.h>
#include <ListView.h>
#include <Message.h>
#include <StringView.h>
#include <View.h>
#include <Window.h>

#include "Driver.h"
#include "WnApplication.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <errno.h>
#include <functional>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

void PrintTo(const BRect& r, std::ostream* os)
{
	*os << "BRect(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// Qt reads the platform variable when the application object is made, so this has to run before
// that. A screen file that cannot be written aborts the whole run, since no test could rely on its
// coordinates.
void UseScreen(const TempHome& home, int width, int height)
{
	std::string path = home.Root() + "/screen.json";
	char config[512];
	snprintf(config, sizeof(config),
	         "{ \"synchronousWindowSystemEvents\": false, \"windowFrameMargins\": false,\n"
	         "  \"screens\": [ { \"name\": \"test\", \"x\": 0, \"y\": 0, \"width\": %d,"
	         " \"height\": %d, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n",
	         width, height);
	if (!WriteWholeFile(path, config))
		abort();
	setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).c_str(), 1);
}

ProgramHarness::ProgramHarness(int screenWidth, int screenHeight)
    : fApp(NULL), fConstructed(false), fEnded(false), fExitStatus(-1)
{
	UseScreen(fHome, screenWidth, screenHeight);
}

// A std::thread that is destroyed while joinable terminates the process, so the application must
// be ended and joined here. If it does not end in time, join would block for good, hence the
// abort. A harness that was never started has nothing to join.
ProgramHarness::~ProgramHarness()
{
	if (!fThread.joinable())
		return;
	if (!Ended() && !Quit()) {
		fprintf(stderr, "the application did not quit; giving up\n");
		abort();
	}
	fThread.join();
}

std::string ProgramHarness::SettingsDir() const
{
	return fHome.ConfigDir() + "/Hollowfen/Wrennick";
}

// Posted just before Run: handled, it says the application's loop runs.
const uint32 kHarnessRunning = 'hRun';

// The program's application, telling the harness when its loop has started.
class HarnessApplication : public WnApplication
{
public:
	HarnessApplication(std::function<void()> running) : fRunning(running) {}
	void MessageReceived(BMessage* message) override
	{
		// Consumed here; WnApplication does not get to see the harness's own message.
		if (message->what == kHarnessRunning) {
			fRunning();
			return;
		}
		WnApplication::MessageReceived(message);
	}

private:
	std::function<void()> fRunning;
};

// The body of the application's thread. The order matters: the application is published in fApp
// only after fAfter has returned, and fEnded is set only after the object is deleted, so a later
// Start cannot construct a second application beside the first.
void ProgramHarness::Main()
{
	if (fBefore)
		fBefore();
	WnApplication* app = new HarnessApplication([this] {
		{
			// Set under the lock, so that Start cannot miss the change between testing the flag
			// and going to sleep.
			std::lock_guard<std::mutex> hold(fLock);
			fConstructed = true;
		}
		fChanged.notify_all();
	});
	if (fAfter)
		fAfter();
	{
		std::lock_guard<std::mutex> hold(fLock);
		fApp = app;
	}
	app->PostMessage(kHarnessRunning);
	app->Run();
	// Has to be read before the delete, as the status lives in the application.
	int status = app->ExitStatus();
	delete app;
	{
		// The three fields change under one hold of the lock, so whoever sees fEnded also finds
		// the final status and no application.
		std::lock_guard<std::mutex> hold(fLock);
		fExitStatus = status;
		fApp = NULL;
		fEnded = true;
	}
	fChanged.notify_all();
}

bool ProgramHarness::Start()
{
	// A thread that is still running refuses a second start; one that has ended is joined first,
	// because assigning to a joinable std::thread terminates the process.
	if (fThread.joinable()) {
		if (!Ended())
			return false;
		fThread.join();
	}
	// Cleared before the new thread exists. A value left from the previous run would let the wait
	// below return at once.
	fConstructed = false;
	fEnded = false;
	fThread = std::thread([this] { Main(); });
	std::unique_lock<std::mutex> hold(fLock);
	if (!fChanged.wait_for(hold, std::chrono::seconds(30), [this] { return fConstructed; })) {
		fprintf(stderr, "the application was not constructed in time\n");
		return false;
	}
	// Main needs this lock to report an end, so it is not held while the loopers settle.
	hold.unlock();
	if (!driver::Settle()) {
		fprintf(stderr, "the display and the loopers did not settle\n");
		return false;
	}
	return true;
}

// True at once if the application has already ended, false if there is none to ask, for example
// before Start. The inner scope frees fLock before WaitForEnd, which takes the same non-recursive
// mutex.
bool ProgramHarness::Quit()
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		if (fEnded)
			return true;
		if (fApp == NULL)
			return false;
		fApp->PostMessage(B_QUIT_REQUESTED);
	}
	return WaitForEnd();
}

bool ProgramHarness::QuitUnattended()
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		if (fEnded)
			return true;
		if (fApp == NULL)
			return false;
		BMessage request(B_QUIT_REQUESTED);
		// This flag is the only difference from the request that Quit posts.
		request.AddBool("_shutdown_", true);
		fApp->PostMessage(&request);
	}
	return WaitForEnd();
}

// A folder that cannot be opened gives an empty list, the same as a folder without leftovers.
std::vector<std::string> ProgramHarness::TemporaryFiles() const
{
	std::vector<std::string> names;
	DIR* dir = opendir(SettingsDir().c_str());
	if (dir == NULL)
		return names;
	while (struct dirent* entry = readdir(dir)) {
		// Compares the nine characters of the prefix, so "state.tmp-1" is listed and "state" is
		// not.
		if (strncmp(entry->d_name, "state.tmp", 9) == 0)
			names.push_back(entry->d_name);
	}
	closedir(dir);
	return names;
}

// The file is tested before the deadline, so content already in place succeeds even with zero
// seconds. An unreadable file counts as not matching yet.
bool WaitForContent(const std::string& path, const std::string& content, int seconds)
{
	auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	std::string now;
	while (!(ReadWholeFile(path, &now) && now == content)) {
		if (std::chrono::steady_clock::now() >= end)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

bool ProgramHarness::WaitForEnd(int seconds)
{
	std::unique_lock<std::mutex> hold(fLock);
	return fChanged.wait_for(hold, std::chrono::seconds(seconds), [this] { return fEnded; });
}

bool ProgramHarness::Ended()
{
	std::lock_guard<std::mutex> hold(fLock);
	return fEnded;
}

status_t ProgramHarness::SaveNow()
{
	// -1001 rather than B_ERROR, to tell an application that could not be locked from a save that
	// failed with a plain error.
	if (fApp == NULL || !fApp->Lock())
		return B_ERROR - 1000;
	status_t status = fApp->SaveState();
	fApp->Unlock();
	return status;
}

BWindow* ProgramHarness::MainWindow() const
{
	return driver::WindowTitled("Wrennick");
}

// A null looper is accepted and leaves the object unlocked, so callers check IsLocked.
LooperLock::LooperLock(BLooper* looper) : fLooper(looper), fLocked(looper != NULL && looper->Lock())
{
}

LooperLock::~LooperLock()
{
	if (fLocked)
		fLooper->Unlock();
}

// Tests the descendants, not the view itself, and expects the caller to hold the window's lock.
static void CollectNamed(BView* view, const char* name, std::vector<BView*>* found)
{
	for (int32 i = 0; i < view->CountChildren(); i++) {
		BView* child = view->ChildAt(i);
		if (child->Name() != NULL && strcmp(child->Name(), name) == 0)
			found->push_back(child);
		CollectNamed(child, name, found);
	}
}

std::vector<BView*> ViewsNamed(BWindow* window, const char* name)
{
	std::vector<BView*> found;
	if (window == NULL || !window->Lock())
		return found;
	for (int32 i = 0; i < window->CountChildren(); i++) {
		BView* child = window->ChildAt(i);
		if (child->Name() != NULL && strcmp(child->Name(), name) == 0)
			found.push_back(child);
		CollectNamed(child, name, &found);
	}
	window->Unlock();
	return found;
}

// Adds up the offsets of the parents below "bg": a button at (10, 5) in a box at (20, 30) gives
// (30, 35). The offset of "bg" itself is left out.
BRect FrameInBackground(BWindow* window, BView* view)
{
	BRect frame;
	if (window == NULL || view == NULL || !window->Lock())
		return frame;
	frame = view->Frame();
	for (BView* parent = view->Parent(); parent != NULL; parent = parent->Parent()) {
		if (parent->Name() != NULL && strcmp(parent->Name(), "bg") == 0)
			break;
		frame.OffsetBy(parent->Frame().left, parent->Frame().top);
	}
	window->Unlock();
	return frame;
}

ButtonState StateOf(BWindow* window, BButton* button)
{
	ButtonState state;
	if (window == NULL || button == NULL)
		return state;
	// Called before locking here, as it takes and releases the lock itself. The frame and the
	// other fields thus come from two separate holds.
	state.frame = FrameInBackground(window, button);
	if (!window->Lock())
		return state;
	state.found = true;
	state.label = button->Label() != NULL ? button->Label() : "";
	state.enabled = button->IsEnabled();
	state.hidden = button->IsHidden();
	const char* value;
	if (button->Message() != NULL && button->Message()->FindString("value", &value) == B_OK) {
		state.hasValue = true;
		state.value = value;
	}
	window->Unlock();
	return state;
}

ButtonState ButtonNamed(BWindow* window, const char* name)
{
	std::vector<BView*> views = ViewsNamed(window, name);
	if (views.empty())
		return ButtonState();
	// A view of another class casts to NULL, for which StateOf returns a state with found false.
	return StateOf(window, dynamic_cast<BButton*>(views[0]));
}

std::vector<BButton*> PasteButtons(BWindow* window)
{
	std::vector<BButton*> buttons;
	for (BView* view : ViewsNamed(window, "button:value"))
		buttons.push_back(dynamic_cast<BButton*>(view));
	return buttons;
}

BListView* EntryList(BWindow* window)
{
	std::vector<BView*> views = ViewsNamed(window, "EntryList");
	return views.empty() ? NULL : dynamic_cast<BListView*>(views[0]);
}

std::vector<std::string> RowTexts(BWindow* window)
{
	std::vector<std::string> texts;
	BListView* list = EntryList(window);
	if (list == NULL || !window->Lock())
		return texts;
	for (int32 i = 0; i < list->CountItems(); i++) {
		BStringItem* item = dynamic_cast<BStringItem*>(list->ItemAt(i));
		// A placeholder keeps the indices of the texts equal to the row numbers.
		texts.push_back(item != NULL && item->Text() != NULL ? item->Text() : "(not a text row)");
	}
	window->Unlock();
	return texts;
}

// No selection gives -1 from the list itself; -100 means that there was no list or no lock.
int32 SelectedRow(BWindow* window)
{
	BListView* list = EntryList(window);
	if (list == NULL || !window->Lock())
		return -100;
	int32 selected = list->CurrentSelection(0);
	window->Unlock();
	return selected;
}

std::string CountText(BWindow* window)
{
	std::vector<BView*> views = ViewsNamed(window, "Entry string");
	BStringView* view = views.empty() ? NULL : dynamic_cast<BStringView*>(views[0]);
	if (view == NULL || !window->Lock())
		return "(no count view)";
	std::string text = view->Text() != NULL ? view->Text() : "";
	window->Unlock();
	return text;
}

bool ClipboardText(std::string* text)
{
	if (be_clipboard == NULL || !be_clipboard->Lock())
		return false;
	bool found = false;
	const void* data;
	ssize_t size;
	BMessage* message = be_clipboard->Data();
	if (message != NULL && message->FindData("text/plain", B_MIME_TYPE, &data, &size) == B_OK) {
		// Copied by size while the clipboard is locked, since the data belongs to its message and
		// need not end in a zero.
		text->assign(static_cast<const char*>(data), size);
		found = true;
	}
	be_clipboard->Unlock();
	return found;
}

std::string StateDocument(const std::string& frameRecord, const std::string& entries)
{
	return "<State version = 1.0>\n"
	       "\t<Window type = WnEntryWindow>\n"
	       "\t\t<frame>" +
	       frameRecord +
	       "</frame>\n"
	       "\t\t<Entries>\n" +
	       entries +
	       "\t\t</Entries>\n"
	       "\t</Window>\n"
	       "</State>\n";
}

// Strings go in as they are, without quoting or escaping. An empty url leaves out the attribute
// altogether.
std::string EntryElement(const std::string& name, const std::string& url,
                         const std::vector<std::pair<std::string, std::string>>& pairs)
{
	std::string element = "\t\t\t<Entry name = " + name;
	if (!url.empty())
		element += " url = " + url;
	element += ">\n";
	for (const auto& pair : pairs)
		element += "\t\t\t\t<key_value key = " + pair.first + " value = " + pair.second +
		           "></key_value>\n";
	return element + "\t\t\t</Entry>\n";
}

// The watch is on the folder because a rename replaces the file itself. The folder must exist by
// now, or IsValid is false.
RenameCounter::RenameCounter(const std::string& folder, const std::string& name)
    : fFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), fName(name), fCount(0)
{
	if (fFd >= 0 && inotify_add_watch(fFd, folder.c_str(), IN_MOVED_TO) < 0) {
		close(fFd);
		fFd = -1;
	}
}

RenameCounter::~RenameCounter()
{
	if (fFd >= 0)
		close(fFd);
}

// Drains the queued events and adds to the running total, so a second call returns the earlier
// renames too. The descriptor does not block: an empty queue ends the loop.
int RenameCounter::Count()
{
	alignas(struct inotify_event) char buffer[4096];
	for (;;) {
		ssize_t length = read(fFd, buffer, sizeof(buffer));
		if (length <= 0)
			break;
		for (char* p = buffer; p < buffer + length;) {
			struct inotify_event* event = reinterpret_cast<struct inotify_event*>(p);
			if (event->len > 0 && fName == event->name)
				fCount++;
			// Events vary in length: each is a header followed by len bytes of padded name.
			p += sizeof(struct inotify_event) + event->len;
		}
	}
	return fCount;
}
