// Start-up and quitting of the whole program: the settings folder, the state document written
// at quit and read at start, the ways a quit is asked for, and a quit that is refused.

#include <gtest/gtest.h>

#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <Message.h>
#include <Window.h>

#include "Driver.h"
#include "ProgramHarness.h"
#include "WnApplication.h"

#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Left, top, right and bottom as fractions of the screen's width and height less one: 80 / 1023 =
// 0.07820137 and 80 / 767 = 0.10430248, then 440 / 1023 and 380 / 767. Another screen size in the
// harness would need other numbers.
const char* const kDefaultRecord = "0.07820137 0.10430248 0.43010753 0.49543677 0";
// 100, 50, 500, 400 on the 1024 by 768 screen.
const char* const kStoredRecord = "0.09775171 0.06518905 0.48875855 0.52151239 0";
// The same edges in pixels; each frame has to stay in step with its record above.
const BRect kDefaultFrame(80, 80, 440, 380);
const BRect kStoredFrame(100, 50, 500, 400);

// Returns the file type bits along with the permissions, so callers either mask with 07777 or
// compare with S_IFDIR included. A path that cannot be examined gives 0.
mode_t ModeOf(const std::string& path)
{
	struct stat info;
	if (stat(path.c_str(), &info) != 0)
		return 0;
	return info.st_mode;
}

// Uses lstat, so a symbolic link counts as existing even if its target does not.
bool Exists(const std::string& path)
{
	struct stat info;
	return lstat(path.c_str(), &info) == 0;
}

BRect FrameOf(BWindow* window)
{
	BRect frame;
	if (window != NULL && window->Lock()) {
		frame = window->Frame();
		window->Unlock();
	}
	return frame;
}

// Counts until WindowAt runs past the last window. A failed lock gives -1, which no expected count
// can equal.
int32 WindowCount()
{
	int32 count = -1;
	if (be_app->Lock()) {
		count = 0;
		while (be_app->WindowAt(count) != NULL)
			count++;
		be_app->Unlock();
	}
	return count;
}

// Follows the files through a first run: no folder before the start, both folders but no state
// file while it runs, and the state file only after the quit.
TEST(AppStart, FirstStartMakesTheFoldersShowsTheDefaultWindowAndQuitWritesTheState)
{
	ProgramHarness program;
	ASSERT_FALSE(Exists(program.Home().ConfigDir() + "/Hollowfen"));
	ASSERT_TRUE(program.Start());

	EXPECT_EQ(ModeOf(program.Home().ConfigDir() + "/Hollowfen") & 07777, 0700u);
	EXPECT_EQ(ModeOf(program.SettingsDir()), S_IFDIR | 0700u);
	EXPECT_FALSE(Exists(program.StatePath()));

	BWindow* window = program.MainWindow();
	ASSERT_NE(window, nullptr);
	EXPECT_EQ(WindowCount(), 1);
	EXPECT_EQ(FrameOf(window), kDefaultFrame);
	EXPECT_EQ(CountText(window), "0 items");
	EXPECT_TRUE(RowTexts(window).empty());
	EXPECT_LT(SelectedRow(window), 0);
	EXPECT_FALSE(ButtonNamed(window, "button:ChangeEntry").enabled);
	EXPECT_FALSE(ButtonNamed(window, "button:RemoveEntry").enabled);
	EXPECT_TRUE(ButtonNamed(window, "button:AddEntry").enabled);
	// With no entry selected there is no address to copy, which the button shows by its label as
	// well as by being disabled.
	ButtonState url = ButtonNamed(window, "button:copyurl");
	EXPECT_EQ(url.label, "No URL");
	EXPECT_FALSE(url.enabled);
	EXPECT_TRUE(PasteButtons(window).empty());

	ASSERT_TRUE(program.Quit());
	std::string saved;
	ASSERT_TRUE(ReadWholeFile(program.StatePath(), &saved));
	// Compared as a whole, so any change to the document's layout, even in white space, fails
	// here.
	EXPECT_EQ(saved, StateDocument(kDefaultRecord, ""));
	EXPECT_EQ(ModeOf(program.StatePath()) & 07777, 0600u);
	EXPECT_TRUE(program.TemporaryFiles().empty());

	char type[64] = {};
	ssize_t length =
	    getxattr(program.StatePath().c_str(), "user.mime_type", type, sizeof(type) - 1);
	// Only a file system without user attributes skips the check. Any other failure falls through
	// as an empty type and fails the comparison.
	if (length < 0 && errno == ENOTSUP)
		GTEST_SKIP() << "this file system keeps no user attributes";
	EXPECT_EQ(std::string(type, length > 0 ? length : 0), "text/plain");
}

// The folders and the state file as a previous run left them.
void WriteState(ProgramHarness& program, const std::string& content)
{
	// Expects mkdir to create both folders, so this is called once for each harness and before
	// Start, which would make them itself.
	ASSERT_EQ(mkdir((program.Home().ConfigDir() + "/Hollowfen").c_str(), 0700), 0);
	ASSERT_EQ(mkdir(program.SettingsDir().c_str(), 0700), 0);
	ASSERT_TRUE(WriteWholeFile(program.StatePath(), content));
}

// The expected order puts "Zeta" before "apple", as capitals come before small letters in byte
// order; an order that ignored case would put it last.
TEST(AppStart, StoredStateShowsTheEntriesSortedAtTheStoredFrameWithNothingSelected)
{
	ProgramHarness program;
	// The entries cover an address with and without a scheme, a missing address, and none, one or
	// two pairs.
	std::string unsorted = EntryElement("mango", "http://mango.example", {{"user", "m"}}) +
	                       EntryElement("apple", "", {{"user", "a"}, {"pin", "1234"}}) +
	                       EntryElement("Zeta", "zeta.example", {}) +
	                       EntryElement("kiwi", "", {{"k", "v"}});
	WriteState(program, StateDocument(kStoredRecord, unsorted));
	ASSERT_TRUE(program.Start());

	BWindow* window = program.MainWindow();
	ASSERT_NE(window, nullptr);
	EXPECT_EQ(WindowCount(), 1);
	EXPECT_EQ(FrameOf(window), kStoredFrame);
	EXPECT_EQ(RowTexts(window), (std::vector<std::string>{"Zeta", "apple", "kiwi", "mango"}));
	EXPECT_LT(SelectedRow(window), 0);
	EXPECT_EQ(CountText(window), "4 items");
	EXPECT_FALSE(ButtonNamed(window, "button:ChangeEntry").enabled);
	// Two of the entries have an address, but none is selected, so the label stays the same as for
	// an empty list.
	EXPECT_EQ(ButtonNamed(window, "button:copyurl").label, "No URL");

	// Written back in name order, at the same frame.
	ASSERT_TRUE(program.Quit());
	// Only the entries are reordered. The pairs of "apple" stay as stored, "user" before "pin",
	// though by name they would swap.
	std::string sorted = EntryElement("Zeta", "zeta.example", {}) +
	                     EntryElement("apple", "", {{"user", "a"}, {"pin", "1234"}}) +
	                     EntryElement("kiwi", "", {{"k", "v"}}) +
	                     EntryElement("mango", "http://mango.example", {{"user", "m"}});
	std::string saved;
	ASSERT_TRUE(ReadWholeFile(program.StatePath(), &saved));
	EXPECT_EQ(saved, StateDocument(kStoredRecord, sorted));
}

// One state file and what the window must show for it. The text in what labels the case in the
// output and also gives the test its name.
struct ReadCase
{
	const char* what;
	std::string content;
	std::vector<std::string> rows;
	BRect frame;
};

// Found by googletest through the argument's type; without it a failure would print the case as
// raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
	*os << c.what;
}

class StateReading : public testing::TestWithParam<ReadCase>
{
};

// Whatever the file holds, exactly one main window must appear, with no row selected.
TEST_P(StateReading, ShowsOneMainWindowWithWhatTheFileHolds)
{
	const ReadCase& c = GetParam();
	ProgramHarness program;
	WriteState(program, c.content);
	ASSERT_TRUE(program.Start());

	BWindow* window = program.MainWindow();
	ASSERT_NE(window, nullptr);
	EXPECT_EQ(WindowCount(), 1);
	EXPECT_EQ(FrameOf(window), c.frame);
	EXPECT_EQ(RowTexts(window), c.rows);
	EXPECT_LT(SelectedRow(window), 0);
}

// The type is placed directly behind the tag's name, so it has to start with a space; an empty one
// gives a window without a type.
std::string WindowWith(const std::string& type, const std::string& content)
{
	return "<State version = 1.0>\n\t<Window" + type + ">\n" + content + "\t</Window>\n</State>\n";
}

// Stored as "b" then "a", so that rows of "a", "b" show that reading sorts them.
const std::string kTwoEntries = "\t\t<Entries>\n" + EntryElement("b", "", {{"k", "v"}}) +
                                EntryElement("a", "", {}) + "\t\t</Entries>\n";
const std::string kStoredFrameElement = std::string("\t\t<frame>") + kStoredRecord + "</frame>\n";

// A window whose type is missing or differs in letter case is passed over with its frame and
// entries, hence no rows and the default frame. The version has no influence. In the cut file the
// two complete entries count and the broken third is dropped; its frame is the default one because
// that document has no frame element.
INSTANTIATE_TEST_SUITE_P(
    Files, StateReading,
    testing::Values(
        ReadCase{"empty file", "", {}, kDefaultFrame},
        ReadCase{"no markup", "just some text\n", {}, kDefaultFrame},
        ReadCase{"type in other letter case",
                 WindowWith(" type = wnentrywindow", kStoredFrameElement + kTwoEntries),
                 {},
                 kDefaultFrame},
        ReadCase{"no type", WindowWith("", kStoredFrameElement + kTwoEntries), {}, kDefaultFrame},
        ReadCase{"only a frame",
                 WindowWith(" type = WnEntryWindow", kStoredFrameElement),
                 {},
                 kStoredFrame},
        ReadCase{"no version",
                 "<State>\n\t<Window type = WnEntryWindow>\n" + kStoredFrameElement + kTwoEntries +
                     "\t</Window>\n</State>\n",
                 {"a", "b"},
                 kStoredFrame},
        ReadCase{"another version",
                 "<State version = 7.2>\n\t<Window type = WnEntryWindow>\n" + kStoredFrameElement +
                     kTwoEntries + "\t</Window>\n</State>\n",
                 {"a", "b"},
                 kStoredFrame},
        ReadCase{"a file cut inside a tag",
                 "<State version = 1.0>\n\t<Window type = WnEntryWindow>\n\t\t<Entries>\n" +
                     EntryElement("b", "", {{"k", "v"}}) + EntryElement("a", "", {}) +
                     "\t\t\t<Entr",
                 {"a", "b"},
                 kDefaultFrame}),
    [](const testing::TestParamInfo<ReadCase>& info) {
	    // Test names may hold only letters, digits and underscores and must be unique, so "no
	    // version" becomes "no_version". Two labels that differ only in punctuation would collide.
	    std::string name;
	    for (const char* p = info.param.what; *p; p++)
		    name += isalnum((unsigned char)*p) ? *p : '_';
	    return name;
    });

// A quit asked for in one of the ways a user has.
// Numbers that no screen can hold (not a number, infinite, far too large) are applied as they
// come; the window still appears, and the entries still go back into the file at the quit.
TEST(AppStart, AFrameRecordOfImpossibleNumbersStillGivesAWindowAndASave)
{
	for (const char* record :
	     {"nan inf -inf 1e30 0", "-1e30 1e30 nan nan 1", "1e38 -1e38 1e38 -1e38"}) {
		SCOPED_TRACE(record);
		// A new harness for each record, because WriteState needs a settings folder that does not
		// exist yet.
		ProgramHarness program;
		WriteState(program,
		           WindowWith(" type = WnEntryWindow",
		                      std::string("\t\t<frame>") + record + "</frame>\n" + kTwoEntries));
		ASSERT_TRUE(program.Start());
		BWindow* window = program.MainWindow();
		ASSERT_NE(window, nullptr);
		EXPECT_EQ(RowTexts(window), (std::vector<std::string>{"a", "b"}));
		// Entries out of order lose nothing: no alarm.
		EXPECT_FALSE(driver::AlertShown("State file kept"));
		// Quits by the window's own shortcut instead of program.Quit(), so the window must also
		// react to a key with such a frame.
		ASSERT_TRUE(driver::PressKey(window, "Ctrl+Q"));
		ASSERT_TRUE(program.WaitForEnd()) << "the program is still running";

		std::string saved;
		ASSERT_TRUE(ReadWholeFile(program.StatePath(), &saved));
		// Looks only for the two entries, in sorted order. What is written back as the frame is
		// left open.
		EXPECT_NE(saved.find(EntryElement("a", "", {}) + EntryElement("b", "", {{"k", "v"}})),
		          std::string::npos)
		    << saved;
	}
}

// One way to act on the main window. The name becomes part of the test's name, so it must be
// letters and digits only; act returns whether the action could be carried out.
struct QuitWay
{
	const char* name;
	std::function<bool(BWindow*)> act;
};

void PrintTo(const QuitWay& way, std::ostream* os)
{
	*os << way.name;
}

class QuitWays : public testing::TestWithParam<QuitWay>
{
};

// Each way has to end the program with a single save, counted as renames onto the state file.
// Closing the window and ending the application must therefore not both write.
TEST_P(QuitWays, QuitTheProgramAndWriteTheStateOnce)
{
	ProgramHarness program;
	ASSERT_TRUE(program.Start());
	BWindow* window = program.MainWindow();
	ASSERT_NE(window, nullptr);
	// Adds an entry through the window's message handling, so that the state has something to
	// lose. Settle waits until the row can be read.
	BMessage entry('etry');
	entry.AddString("name", "bank");
	entry.AddString("key", "user");
	entry.AddString("value", "me");
	window->PostMessage(&entry);
	ASSERT_TRUE(driver::Settle());
	ASSERT_EQ(RowTexts(window), std::vector<std::string>{"bank"});

	// Made after the start, which creates the folder to watch, and before the action, so that no
	// rename is missed.
	RenameCounter saves(program.SettingsDir(), "state");
	ASSERT_TRUE(saves.IsValid());
	ASSERT_TRUE(GetParam().act(window));
	// The count is read only after the end, when no further save can follow.
	ASSERT_TRUE(program.WaitForEnd()) << "the program is still running";
	EXPECT_EQ(saves.Count(), 1);

	std::string saved;
	ASSERT_TRUE(ReadWholeFile(program.StatePath(), &saved));
	EXPECT_EQ(saved, StateDocument(kDefaultRecord, EntryElement("bank", "", {{"user", "me"}})));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, QuitWays,
    testing::Values(
        QuitWay{"CloseBox", [](BWindow* w) { return driver::PressCloseBox(w); }},
        QuitWay{"QuitMenuItem", [](BWindow* w) { return driver::ChooseMenuItem(w, "Quit"); }},
        QuitWay{"CtrlQ", [](BWindow* w) { return driver::PressKey(w, "Ctrl+Q"); }},
        QuitWay{"QuitRequestToTheApplication",
                [](BWindow*) { return be_app->PostMessage(B_QUIT_REQUESTED) == B_OK; }}),
    [](const testing::TestParamInfo<QuitWay>& info) { return std::string(info.param.name); });

class AboutWays : public testing::TestWithParam<QuitWay>
{
};

// Asking for the about information must leave the window, its frame, the list and the disk as they
// were. The state file is still absent at the end because nothing has quit yet.
TEST_P(AboutWays, ChangeNothing)
{
	ProgramHarness program;
	ASSERT_TRUE(program.Start());
	BWindow* window = program.MainWindow();
	ASSERT_NE(window, nullptr);
	RenameCounter saves(program.SettingsDir(), "state");

	ASSERT_TRUE(GetParam().act(window));
	ASSERT_TRUE(driver::Settle());
	EXPECT_FALSE(program.Ended());
	EXPECT_TRUE(driver::IsOpen(window));
	EXPECT_EQ(WindowCount(), 1);
	EXPECT_EQ(FrameOf(window), kDefaultFrame);
	EXPECT_EQ(CountText(window), "0 items");
	EXPECT_FALSE(program.App()->IsQuitting());
	EXPECT_EQ(saves.Count(), 0);
	EXPECT_FALSE(Exists(program.StatePath()));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AboutWays,
    testing::Values(QuitWay{"AboutMenuItem",
                            [](BWindow* w) { return driver::ChooseMenuItem(w, "About"); }},
                    QuitWay{"CtrlA", [](BWindow* w) { return driver::PressKey(w, "Ctrl+A"); }}),
    [](const testing::TestParamInfo<QuitWay>& info) { return std::string(info.param.name); });

// A window of some other part of a program that can say no to closing.
class RefusingWindow : public BWindow
{
public:
	RefusingWindow()
	    : BWindow(BRect(600, 100, 700, 200), "Refusing", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
	              0)
	{
	}
	// Runs on the window's own thread while the test's thread reads asked and sets refuse, which
	// is why both are atomic.
	virtual bool QuitRequested()
	{
		asked++;
		return !refuse;
	}
	std::atomic<bool> refuse{true};
	std::atomic<int> asked{0};
};

// The first quit saves and is then refused, so one rename is seen although the program goes on.
// The second must save anew instead of relying on the first.
TEST(AppQuit, ARefusedQuitClearsTheFlagKeepsRunningAndTheNextQuitWritesAgain)
{
	ProgramHarness program;
	ASSERT_TRUE(program.Start());
	// Never deleted here: a BWindow deletes itself when it closes. The pointer stays usable after
	// the first quit only because that one is refused.
	RefusingWindow* refusing = new RefusingWindow();
	refusing->Show();
	ASSERT_TRUE(driver::Settle());
	RenameCounter saves(program.SettingsDir(), "state");

	// Posted directly, since program.Quit() would wait its full time for an end that does not
	// come.
	ASSERT_EQ(be_app->PostMessage(B_QUIT_REQUESTED), B_OK);
	ASSERT_TRUE(driver::Settle());
	EXPECT_GE(refusing->asked.load(), 1);
	EXPECT_FALSE(program.Ended());
	// A flag left set would make the running program believe that it is still quitting.
	EXPECT_FALSE(program.App()->IsQuitting());
	EXPECT_TRUE(driver::IsOpen(refusing));
	EXPECT_EQ(saves.Count(), 1);
	// Still handling messages.
	ASSERT_EQ(be_app->PostMessage(B_ABOUT_REQUESTED), B_OK);
	EXPECT_TRUE(driver::Settle());
	EXPECT_FALSE(program.Ended());

	// Once this is cleared the next quit closes the window, so the pointer must not be used after
	// it.
	refusing->refuse = false;
	ASSERT_TRUE(program.Quit());
	// The counter keeps its total, so 2 means one more save since the refused quit.
	EXPECT_EQ(saves.Count(), 2);
}

} // namespace
