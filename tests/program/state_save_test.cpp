// Saving the state cannot lose the previous one: a folder that cannot be written, a settings
// path that is not a folder, a full disk and a process killed in the middle of a save all leave
// the previous state file whole, and the next good save leaves no temporary file behind.

#include <gtest/gtest.h>

#include <Message.h>
#include <Window.h>

#include "Driver.h"
#include "ProgramHarness.h"
#include "storage_child.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

const char* const kRecord = "0.07820137 0.10430248 0.43010753 0.49543677 0";

off_t SizeOf(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

void MakeFolders(ProgramHarness& program)
{
	ASSERT_EQ(mkdir((program.Home().ConfigDir() + "/Hollowfen").c_str(), 0700), 0);
	ASSERT_EQ(mkdir(program.SettingsDir().c_str(), 0700), 0);
}

// The previous run's state: one entry.
std::string OldState()
{
	return StateDocument(kRecord, EntryElement("old", "", {{"user", "before"}}));
}

void AddEntry(BWindow* window, const char* name, const std::string& value)
{
	BMessage entry('etry');
	entry.AddString("name", name);
	entry.AddString("key", "k");
	entry.AddString("value", value.c_str());
	ASSERT_EQ(window->PostMessage(&entry), B_OK);
	ASSERT_TRUE(driver::Settle());
}

// A program started on the old state.
class StateSave : public testing::Test
{
protected:
	void SetUp() override
	{
		MakeFolders(fProgram);
		ASSERT_TRUE(WriteWholeFile(fProgram.StatePath(), OldState()));
		ASSERT_TRUE(fProgram.Start());
		fWindow = fProgram.MainWindow();
		ASSERT_NE(fWindow, nullptr);
	}

	std::string NewState()
	{
		return StateDocument(kRecord, EntryElement("new", "", {{"k", "after"}}) +
		                                  EntryElement("old", "", {{"user", "before"}}));
	}

	std::string Content()
	{
		std::string content;
		EXPECT_TRUE(ReadWholeFile(fProgram.StatePath(), &content));
		return content;
	}

	void ExpectNewStateSaved()
	{
		EXPECT_EQ(fProgram.SaveNow(), B_OK);
		EXPECT_EQ(Content(), NewState());
		EXPECT_TRUE(fProgram.TemporaryFiles().empty());
	}

	ProgramHarness fProgram;
	BWindow* fWindow = nullptr;
};

TEST_F(StateSave, AChangeIsSavedAtOnceAndLeavesNoTemporaryFile)
{
	RenameCounter renames(fProgram.SettingsDir(), "state");
	ASSERT_TRUE(renames.IsValid());
	AddEntry(fWindow, "new", "after");
	EXPECT_TRUE(WaitForContent(fProgram.StatePath(), NewState())) << Content();
	EXPECT_EQ(renames.Count(), 1);
	EXPECT_TRUE(fProgram.TemporaryFiles().empty());
	struct stat info;
	ASSERT_EQ(stat(fProgram.StatePath().c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0600u);

	// A removal is saved the same way.
	ASSERT_TRUE(driver::ClickRow(EntryList(fWindow), 0));
	ASSERT_TRUE(driver::Click(fWindow, "button:RemoveEntry"));
	EXPECT_TRUE(WaitForContent(fProgram.StatePath(), OldState())) << Content();
}

TEST_F(StateSave, ABurstOfChangesCostsAtMostTwoSaves)
{
	RenameCounter renames(fProgram.SettingsDir(), "state");
	ASSERT_TRUE(renames.IsValid());
	std::string expected;
	{
		// Queued while the window is busy, as a burst reaches a window that is drawing.
		LooperLock busy(fWindow);
		ASSERT_TRUE(busy.IsLocked());
		for (int i = 0; i < 50; i++) {
			char name[16];
			snprintf(name, sizeof(name), "e%02d", i);
			BMessage entry('etry');
			entry.AddString("name", name);
			entry.AddString("key", "k");
			entry.AddString("value", "v");
			ASSERT_EQ(fWindow->PostMessage(&entry), B_OK);
			expected += EntryElement(name, "", {{"k", "v"}});
		}
	}
	expected = StateDocument(kRecord, expected + EntryElement("old", "", {{"user", "before"}}));
	EXPECT_TRUE(WaitForContent(fProgram.StatePath(), expected)) << Content();
	ASSERT_TRUE(driver::Settle());
	int saves = renames.Count();
	EXPECT_GE(saves, 1);
	EXPECT_LE(saves, 2);
}

TEST_F(StateSave, AFolderThatCannotBeWrittenKeepsThePreviousState)
{
	// Saves run on the application's thread, which has the rights of the thread that started it:
	// that one gives up root's overrides for the case, so the folder's mode binds in CI too.
	ASSERT_TRUE(fProgram.Quit());
	ASSERT_TRUE(DropPermissionOverrides());
	ASSERT_TRUE(fProgram.Start());
	fWindow = fProgram.MainWindow();
	ASSERT_NE(fWindow, nullptr);
	ASSERT_EQ(chmod(fProgram.SettingsDir().c_str(), 0500), 0);
	AddEntry(fWindow, "new", "after");
	EXPECT_EQ(fProgram.SaveNow(), B_PERMISSION_DENIED);
	EXPECT_EQ(Content(), OldState());
	EXPECT_TRUE(fProgram.TemporaryFiles().empty());

	ASSERT_EQ(chmod(fProgram.SettingsDir().c_str(), 0700), 0);
	ExpectNewStateSaved();
	ASSERT_TRUE(fProgram.Quit());
	EXPECT_TRUE(RestorePermissionOverrides());
}

TEST_F(StateSave, AFailedSaveIsToldOnceAndTheQuitAsksUntilTheUserAnswers)
{
	ASSERT_TRUE(fProgram.Quit());
	ASSERT_TRUE(DropPermissionOverrides());
	ASSERT_TRUE(fProgram.Start());
	fWindow = fProgram.MainWindow();
	ASSERT_NE(fWindow, nullptr);
	ASSERT_EQ(chmod(fProgram.SettingsDir().c_str(), 0500), 0);

	AddEntry(fWindow, "new", "after");
	ASSERT_TRUE(driver::WaitForAlert("Changes not saved"));
	EXPECT_NE(driver::AlertText("Changes not saved").find("Permission denied"), std::string::npos)
	    << driver::AlertText("Changes not saved");
	ASSERT_TRUE(driver::ClickAlertButton("Changes not saved", "OK"));
	// The same failure again is not told again.
	AddEntry(fWindow, "second", "v");
	ASSERT_TRUE(driver::Settle());
	EXPECT_FALSE(driver::AlertShown("Changes not saved"));

	ASSERT_TRUE(driver::PressKey(fWindow, "Ctrl+Q"));
	ASSERT_TRUE(driver::WaitForAlert("Quit without saving?"));
	EXPECT_EQ(driver::AlertButtons("Quit without saving?"),
	          (std::vector<std::string>{"Quit without saving", "Try again"}));
	EXPECT_FALSE(fProgram.WaitForEnd(1)) << "it quit without the user's word";
	// Asking again while the question is open adds no second one.
	ASSERT_TRUE(driver::PressKey(fWindow, "Ctrl+Q"));
	ASSERT_TRUE(driver::Settle());

	ASSERT_EQ(chmod(fProgram.SettingsDir().c_str(), 0700), 0);
	ASSERT_TRUE(driver::ClickAlertButton("Quit without saving?", "Try again"));
	ASSERT_TRUE(fProgram.WaitForEnd());
	EXPECT_EQ(fProgram.ExitStatus(), 0);
	std::string content = Content();
	EXPECT_NE(content.find("<Entry name = new>"), std::string::npos);
	EXPECT_NE(content.find("<Entry name = second>"), std::string::npos);
	EXPECT_TRUE(RestorePermissionOverrides());
}

TEST_F(StateSave, AFullDiskKeepsThePreviousStateAndRemovesTheTemporaryFile)
{
	// The kernel refuses to grow any file of this process past the limit, as a full disk
	// refuses to grow it: the write of a document larger than that fails part of the way.
	std::string large(256 * 1024, 'x');
	AddEntry(fWindow, "large", large);
	std::string before = Content();
	EXPECT_NE(before.find(large), std::string::npos) << "the entry was not saved when added";
	// Only the frame changes: no save is asked for, and the next one writes another document.
	{
		LooperLock hold(fWindow);
		fWindow->MoveTo(300, 200);
	}
	struct rlimit previous;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
	struct rlimit limit = previous;
	limit.rlim_cur = 64 * 1024;
	void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
	status_t status = fProgram.SaveNow();
	setrlimit(RLIMIT_FSIZE, &previous);
	signal(SIGXFSZ, oldHandler);

	EXPECT_EQ(status, B_FILE_TOO_LARGE);
	EXPECT_TRUE(Content() == before) << "a failed save changed the state file";
	EXPECT_TRUE(fProgram.TemporaryFiles().empty());

	// With room again, the whole state goes in.
	EXPECT_EQ(fProgram.SaveNow(), B_OK);
	std::string content = Content();
	EXPECT_TRUE(content != before);
	EXPECT_NE(content.find(large), std::string::npos);
	EXPECT_TRUE(fProgram.TemporaryFiles().empty());
}

TEST_F(StateSave, ATemporaryFileLeftByAKilledSaveIsRemovedAndTheStateIsOwnerOnly)
{
	// What a run killed before its rename could leave, with loose permissions.
	std::string stale = fProgram.SettingsDir() + "/state.tmp-0badf00d";
	ASSERT_TRUE(WriteWholeFile(stale, "<State version = 1.0>\n\t<Win"));
	ASSERT_EQ(chmod(stale.c_str(), 0644), 0);
	AddEntry(fWindow, "new", "after");
	ASSERT_TRUE(WaitForContent(fProgram.StatePath(), NewState())) << Content();
	ExpectNewStateSaved();
	struct stat info;
	ASSERT_EQ(stat(fProgram.StatePath().c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST(StateSaveFolders, ARegularFileNamedHollowfenMakesReadingQuietAndSavingFail)
{
	ProgramHarness program;
	std::string hollowfen = program.Home().ConfigDir() + "/Hollowfen";
	ASSERT_TRUE(WriteWholeFile(hollowfen, "not a folder\n"));
	ASSERT_TRUE(program.Start());
	BWindow* window = program.MainWindow();
	ASSERT_NE(window, nullptr);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(window->Frame(), BRect(80, 80, 440, 380));
	window->Unlock();
	EXPECT_EQ(CountText(window), "0 items");
	AddEntry(window, "lost", "v");

	EXPECT_EQ(program.SaveNow(), B_NOT_A_DIRECTORY);
	// No one can answer at a signal's quit: it ends, and says the state was not saved.
	ASSERT_TRUE(program.QuitUnattended());
	EXPECT_EQ(program.ExitStatus(), 1);
	std::string content;
	ASSERT_TRUE(ReadWholeFile(hollowfen, &content));
	EXPECT_EQ(content, "not a folder\n");
	struct stat info;
	ASSERT_EQ(stat(hollowfen.c_str(), &info), 0);
	EXPECT_TRUE(S_ISREG(info.st_mode));
}

// The name of a save's temporary file in the folder, or "".
std::string TemporaryFileIn(const std::string& folder)
{
	std::string found;
	DIR* dir = opendir(folder.c_str());
	if (dir == NULL)
		return found;
	while (struct dirent* entry = readdir(dir)) {
		if (strncmp(entry->d_name, "state.tmp", 9) == 0)
			found = folder + "/" + entry->d_name;
	}
	closedir(dir);
	return found;
}

// The real program, in its own process, on the given settings folder.
pid_t StartProgram()
{
	const char* argv[] = {WN_PROGRAM_PATH, NULL};
	pid_t pid = -1;
	if (posix_spawn(&pid, WN_PROGRAM_PATH, NULL, NULL, const_cast<char**>(argv), environ) != 0)
		return -1;
	return pid;
}

// Waits until some process has opened the file for reading and closed it again.
bool WaitForRead(int watch, const std::string& name, int seconds)
{
	auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	alignas(struct inotify_event) char buffer[4096];
	while (std::chrono::steady_clock::now() < end) {
		ssize_t length = read(watch, buffer, sizeof(buffer));
		for (char* p = buffer; length > 0 && p < buffer + length;) {
			struct inotify_event* event = reinterpret_cast<struct inotify_event*>(p);
			if (event->len > 0 && name == event->name)
				return true;
			p += sizeof(struct inotify_event) + event->len;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	return false;
}

bool WaitForExit(pid_t pid, int* status, int seconds)
{
	auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	while (std::chrono::steady_clock::now() < end) {
		if (waitpid(pid, status, WNOHANG) == pid)
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	kill(pid, SIGKILL);
	waitpid(pid, status, 0);
	return false;
}

TEST(StateSaveKilled, AProcessKilledWhileItWritesLeavesThePreviousStateWhole)
{
	TempHome home;
	UseScreen(home, 1024, 768);
	std::string folder = home.ConfigDir() + "/Hollowfen/Wrennick";
	ASSERT_EQ(mkdir((home.ConfigDir() + "/Hollowfen").c_str(), 0700), 0);
	ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);

	// Large enough that writing it takes a while. Its frame record has more digits than a save
	// writes, so the saved document differs from it and a save in place would show.
	std::string entries;
	char name[32];
	for (int i = 0; i < 20000; i++) {
		snprintf(name, sizeof(name), "entry%05d", i);
		entries += EntryElement(name, std::string("https://") + name + ".example",
		                        {{"user", name}, {"password", std::string(1000, 'a' + i % 26)}});
	}
	std::string state =
	    StateDocument("0.0782013700 0.1043024800 0.4301075300 0.4954367700 0", entries);
	ASSERT_TRUE(WriteWholeFile(home.StatePath(), state));

	int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	ASSERT_GE(watch, 0);
	ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CLOSE_NOWRITE), 0);

	pid_t pid = StartProgram();
	ASSERT_GT(pid, 0);
	ASSERT_TRUE(WaitForRead(watch, "state", 60)) << "the program never read its state";
	// Asked to quit, it saves; it is killed as soon as the save has begun, which shows in a
	// temporary file, or in the state file itself for a save that writes in place.
	ASSERT_EQ(kill(pid, SIGTERM), 0);
	auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	std::string temp;
	while (temp.empty() && SizeOf(home.StatePath()) == (off_t)state.size() &&
	       std::chrono::steady_clock::now() < end) {
		temp = TemporaryFileIn(folder);
		if (temp.empty())
			std::this_thread::sleep_for(std::chrono::microseconds(100));
	}
	kill(pid, SIGKILL);
	int status = 0;
	ASSERT_TRUE(WaitForExit(pid, &status, 30));
	ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
	    << "the program ended before it was killed";

	std::string content;
	ASSERT_TRUE(ReadWholeFile(home.StatePath(), &content));
	EXPECT_TRUE(content == state) << "the previous state was changed";
	ASSERT_FALSE(temp.empty()) << "no save had begun";

	// The next run reads it, and its save removes the left-over temporary file. What this test
	// read is no sign of that run.
	char drain[4096];
	while (read(watch, drain, sizeof(drain)) > 0) {
	}
	pid = StartProgram();
	ASSERT_GT(pid, 0);
	ASSERT_TRUE(WaitForRead(watch, "state", 60));
	ASSERT_EQ(kill(pid, SIGTERM), 0);
	ASSERT_TRUE(WaitForExit(pid, &status, 60));
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	ASSERT_TRUE(ReadWholeFile(home.StatePath(), &content));
	EXPECT_TRUE(content == StateDocument(kRecord, entries))
	    << "the state read back and written again differs";
	EXPECT_EQ(TemporaryFileIn(folder), "");
	close(watch);
}

} // namespace
