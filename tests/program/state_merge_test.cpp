// Another machine or program changes the state file while the program runs: a sync tool renames
// its version over it, an editor writes it in place, a sync tool leaves a conflict copy beside it.
// The program notices, shows the merged list and saves it; nothing either side added, changed or
// removed is lost, and a save never replaces a version it has not seen.

#include <gtest/gtest.h>

#include <Application.h>
#include <Message.h>
#include <Window.h>

#include "Driver.h"
#include "ProgramHarness.h"
#include "WnApplication.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const kRecord = "0.07820137 0.10430248 0.43010753 0.49543677 0";

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string Entry(const std::string& name, const std::string& value)
{
	return EntryElement(name, "", {{"k", value}});
}

std::string Document(const std::string& entries)
{
	return StateDocument(kRecord, entries);
}

// Written beside and renamed over the file, as a sync tool brings in a version.
void ReplaceFile(const std::string& path, const std::string& content)
{
	std::string temp = path.substr(0, path.rfind('/')) + "/.syncthing.state.tmp";
	ASSERT_TRUE(WriteWholeFile(temp, content));
	ASSERT_EQ(rename(temp.c_str(), path.c_str()), 0);
}

// Written over in place, as an editor that keeps the file's node does.
void WriteInPlace(const std::string& path, const std::string& content)
{
	int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
	ASSERT_GE(fd, 0);
	ASSERT_EQ(write(fd, content.data(), content.size()), (ssize_t)content.size());
	close(fd);
}

bool HasRow(BWindow* window, const std::string& name)
{
	std::vector<std::string> rows = RowTexts(window);
	return std::find(rows.begin(), rows.end(), name) != rows.end();
}

template <typename Condition> bool WaitFor(Condition condition, int seconds = 10)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	while (!condition()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return true;
}

std::vector<std::string> FilesLike(const std::string& folder, const std::string& prefix)
{
	std::vector<std::string> found;
	DIR* dir = opendir(folder.c_str());
	if (dir == NULL)
		return found;
	while (dirent* entry = readdir(dir)) {
		std::string name = entry->d_name;
		if (name.compare(0, prefix.size(), prefix) == 0)
			found.push_back(name);
	}
	closedir(dir);
	return found;
}

class StateMerge : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(mkdir((fProgram.Home().ConfigDir() + "/Hollowfen").c_str(), 0700), 0);
		ASSERT_EQ(mkdir(fProgram.SettingsDir().c_str(), 0700), 0);
		ASSERT_TRUE(WriteWholeFile(fProgram.StatePath(),
		                           Document(Entry("alpha", "a") + Entry("beta", "b"))));
		ASSERT_TRUE(fProgram.Start());
		fWindow = fProgram.MainWindow();
		ASSERT_NE(fWindow, nullptr);
	}

	// settle false: only the main window is waited for, not the application.
	void Add(const char* name, const char* value, bool settle = true)
	{
		BMessage entry('etry');
		entry.AddString("name", name);
		entry.AddString("key", "k");
		entry.AddString("value", value);
		ASSERT_EQ(fWindow->PostMessage(&entry), B_OK);
		if (settle)
			ASSERT_TRUE(driver::Settle());
		else
			ASSERT_TRUE(driver::WaitForLooper(fWindow));
	}

	std::string Content()
	{
		std::string content;
		ReadWholeFile(fProgram.StatePath(), &content);
		return content;
	}

	bool FileHas(const std::string& text) { return Content().find(text) != std::string::npos; }

	ProgramHarness fProgram;
	BWindow* fWindow = NULL;
};

TEST_F(StateMerge, AVersionRenamedOverTheFileIsShownAndKeptByTheNextSave)
{
	ReplaceFile(fProgram.StatePath(),
	            Document(Entry("alpha", "a") + Entry("beta", "b") + Entry("gamma", "g")));
	ASSERT_TRUE(WaitFor([&] { return HasRow(fWindow, "gamma"); })) << "the new entry is not shown";
	Add("delta", "d");
	ASSERT_TRUE(WaitFor([&] { return FileHas("name = delta"); }));
	EXPECT_TRUE(FileHas("<Entry name = gamma>")) << Content();
	EXPECT_TRUE(FileHas("<Entry name = alpha>"));
}

TEST_F(StateMerge, AFileWrittenInPlaceIsTakenInWithItsRemovalsAndChanges)
{
	WriteInPlace(fProgram.StatePath(), Document(Entry("beta", "b2")));
	ASSERT_TRUE(WaitFor([&] { return !HasRow(fWindow, "alpha"); })) << "the removal is not shown";
	Add("delta", "d");
	ASSERT_TRUE(WaitFor([&] { return FileHas("name = delta"); }));
	EXPECT_FALSE(FileHas("name = alpha")) << "a removal made elsewhere came back";
	EXPECT_TRUE(FileHas("key = k value = b2")) << Content();
}

// The program's own change is still waiting for its save when another version arrives: the save
// finds the file changed, merges first, and keeps both versions of the entry changed on both sides.
TEST_F(StateMerge, ASaveNeverReplacesAVersionItHasNotSeen)
{
	{
		LooperLock hold(fProgram.App());
		ASSERT_TRUE(hold.IsLocked());
		Add("beta", "mine", false);
		ReplaceFile(fProgram.StatePath(),
		            Document(Entry("alpha", "a") + Entry("beta", "theirs") + Entry("gamma", "g")));
	}
	ASSERT_TRUE(WaitFor([&] { return FileHas("value = mine") && FileHas("value = theirs"); }))
	    << Content();
	EXPECT_TRUE(FileHas("<Entry name = gamma>"));
	EXPECT_TRUE(FileHas("<Entry name = beta>"));
	ASSERT_TRUE(driver::WaitForAlert("Two versions kept"));
	EXPECT_NE(driver::AlertText("Two versions kept").find("beta"), std::string::npos);
	EXPECT_TRUE(driver::ClickAlertButton("Two versions kept", "OK"));
	EXPECT_TRUE(HasRow(fWindow, "gamma"));
}

TEST_F(StateMerge, AConflictCopyIsMergedAndRemovedOnceTheStateHoldsIt)
{
	std::string copy = fProgram.SettingsDir() + "/state.sync-conflict-20261225-101010-ABCDEFG";
	ASSERT_TRUE(WriteWholeFile(
	    copy, Document(Entry("alpha", "a") + Entry("beta", "other") + Entry("zeta", "z"))));
	ASSERT_TRUE(WaitFor([&] { return FileHas("name = zeta"); })) << Content();
	ASSERT_TRUE(WaitFor([&] { return access(copy.c_str(), F_OK) != 0; })) << "the copy stays";
	EXPECT_TRUE(FileHas("value = other")) << "the copy's version of beta is lost";
	EXPECT_TRUE(FileHas("key = k value = b>")) << "the state's own beta is lost";
	EXPECT_TRUE(HasRow(fWindow, "zeta"));
	ASSERT_TRUE(driver::WaitForAlert("Changes taken in"));
	EXPECT_TRUE(driver::ClickAlertButton("Changes taken in", "OK"));
}

TEST_F(StateMerge, ADamagedOutsideVersionIsKeptBesideAndTakesNothingAway)
{
	std::string cut = Document(Entry("gamma", "g") + Entry("beta", "b"));
	cut.resize(cut.find("<Entry name = beta>") + 10);
	ReplaceFile(fProgram.StatePath(), cut);
	ASSERT_TRUE(WaitFor([&] { return HasRow(fWindow, "gamma"); }));
	ASSERT_TRUE(WaitFor([&] { return FileHas("name = gamma") && FileHas("name = alpha"); }))
	    << Content();
	EXPECT_TRUE(FileHas("name = beta"));
	EXPECT_EQ(FilesLike(fProgram.SettingsDir(), "state.kept-").size(), 1u);
}

TEST_F(StateMerge, AFolderInPlaceOfTheFileStopsTheSavesUntilItIsGone)
{
	std::string path = fProgram.StatePath();
	ASSERT_EQ(unlink(path.c_str()), 0);
	ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
	ASSERT_TRUE(driver::WaitForAlert("State file not read"));
	EXPECT_TRUE(driver::ClickAlertButton("State file not read", "OK"));
	Add("delta", "d");
	struct stat info;
	ASSERT_EQ(stat(path.c_str(), &info), 0);
	EXPECT_TRUE(S_ISDIR(info.st_mode)) << "a save replaced what it could not read";
	ASSERT_EQ(rmdir(path.c_str()), 0);
	ASSERT_TRUE(WaitFor([&] { return FileHas("name = delta") && FileHas("name = alpha"); }))
	    << "the list was not written back once the file could be read";
}

} // namespace
