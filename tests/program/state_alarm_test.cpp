// The alarm raised at start for a state file that lost something on reading: it is raised
// exactly then, it says what could not be taken, the file is kept beside once (a copy of the
// same bytes already there is enough), and a temporary file that a killed save left is gone
// after the next start.

#include <gtest/gtest.h>

#include <Message.h>
#include <Window.h>

#include "Driver.h"
#include "ProgramHarness.h"
#include "WnApplication.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kRecord = "0.09775171 0.06518905 0.48875855 0.52151239 0";
const char* const kVersion1 = "<State version = 1.0>";

// Every alert the start can raise about the state.
const char* const kStateAlerts[] = {"State file kept", "State file not read in whole",
                                    "State file not read", "Out of memory"};

std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix)
{
	std::vector<std::string> names;
	DIR* dir = opendir(folder.c_str());
	if (dir == NULL)
		return names;
	while (struct dirent* entry = readdir(dir)) {
		if (strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
			names.push_back(folder + "/" + entry->d_name);
	}
	closedir(dir);
	std::sort(names.begin(), names.end());
	return names;
}

bool Exists(const std::string& path)
{
	struct stat info;
	return lstat(path.c_str(), &info) == 0;
}

void MakeFolders(ProgramHarness& program)
{
	ASSERT_EQ(mkdir((program.Home().ConfigDir() + "/Hollowfen").c_str(), 0700), 0);
	ASSERT_EQ(mkdir(program.SettingsDir().c_str(), 0700), 0);
}

std::string Entries()
{
	return EntryElement("Bank", "https://bank.example", {{"user", "jo"}, {"pin", "1234"}}) +
	       EntryElement("Mail", "", {{"login", "bob"}});
}

// Two elements it does not know and a pair without its key: what the alert must name.
std::string Damaged()
{
	std::string state = StateDocument(kRecord, Entries());
	state.insert(state.find("\t</Window>"), "\t\t<Group name = a>\n\t\t</Group>\n\t\t<Group>\n"
	                                        "\t\t</Group>\n");
	size_t pin = state.find("key = pin value = 1234");
	state.replace(pin, strlen("key = pin value = 1234"), "value = 1234");
	return state;
}

std::string KeptText(const std::string& state, const std::string& what, const std::string& copy,
                     bool already)
{
	return "Part of the state file\n" + state + "\ncould not be taken in: " + what + ".\n\n" +
	       (already ? "A copy of the file as it was is already kept as"
	                : "The file as it was is kept as") +
	       "\n" + copy + "\nThe entries that could be read are shown.";
}

const char* const kDamagedWhat =
    "2 elements it does not know (<Group>), 1 pair without its key and value (in Bank)";

// Starts the program on the file; the alert it raises is answered. The kept copies after.
std::vector<std::string> StartOn(ProgramHarness& program, const std::string& content,
                                 std::string* alertText)
{
	EXPECT_TRUE(WriteWholeFile(program.StatePath(), content));
	EXPECT_TRUE(program.Start());
	EXPECT_TRUE(driver::WaitForAlert("State file kept"));
	*alertText = driver::AlertText("State file kept");
	EXPECT_TRUE(driver::ClickAlertButton("State file kept", "OK"));
	return FilesStartingWith(program.SettingsDir(), "state.kept-");
}

TEST(StateAlarm, ADamagedFileIsKeptBesideAndTheAlertSaysWhatCouldNotBeTaken)
{
	ProgramHarness program;
	MakeFolders(program);
	std::string text;
	std::vector<std::string> kept = StartOn(program, Damaged(), &text);
	ASSERT_EQ(kept.size(), 1u);
	EXPECT_EQ(text, KeptText(program.StatePath(), kDamagedWhat, kept[0], false));
	std::string copy;
	ASSERT_TRUE(ReadWholeFile(kept[0], &copy));
	EXPECT_TRUE(copy == Damaged()) << "the kept copy is not the file as it was";
	struct stat info;
	ASSERT_EQ(stat(kept[0].c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0600u);

	// What could be read is shown, and saved over the file once the copy is there.
	BWindow* window = program.MainWindow();
	ASSERT_NE(window, nullptr);
	EXPECT_EQ(RowTexts(window), (std::vector<std::string>{"Bank", "Mail"}));
	EXPECT_EQ(program.SaveNow(), B_OK);
	std::string saved;
	ASSERT_TRUE(ReadWholeFile(program.StatePath(), &saved));
	EXPECT_EQ(saved, StateDocument(kRecord,
	                               EntryElement("Bank", "https://bank.example", {{"user", "jo"}}) +
	                                   EntryElement("Mail", "", {{"login", "bob"}})));
	ASSERT_TRUE(ReadWholeFile(kept[0], &copy));
	EXPECT_TRUE(copy == Damaged()) << "the save changed the kept copy";
	EXPECT_TRUE(program.Quit());
}

TEST(StateAlarm, TheSameDamagedFileDeliveredAgainKeepsNoSecondCopy)
{
	ProgramHarness program;
	MakeFolders(program);
	std::string text;
	std::vector<std::string> first = StartOn(program, Damaged(), &text);
	ASSERT_EQ(first.size(), 1u);
	EXPECT_TRUE(program.Quit());

	// As a sync tool delivers the same file again, three times.
	for (int again = 0; again < 3; again++) {
		SCOPED_TRACE(again);
		std::vector<std::string> kept = StartOn(program, Damaged(), &text);
		EXPECT_EQ(kept, first);
		EXPECT_EQ(text, KeptText(program.StatePath(), kDamagedWhat, first[0], true));
		// The copy there stands for the file: the save is not refused.
		EXPECT_EQ(program.SaveNow(), B_OK);
		EXPECT_TRUE(program.Quit());
	}

	// A copy of the same size with one byte changed is not the file: a new one is kept.
	std::string changed = Damaged();
	changed[changed.find("Mail")] = 'N';
	std::vector<std::string> kept = StartOn(program, changed, &text);
	ASSERT_EQ(kept.size(), 2u);
	std::string newest = kept[0] == first[0] ? kept[1] : kept[0];
	EXPECT_EQ(text, KeptText(program.StatePath(), kDamagedWhat, newest, false));
	std::string copy;
	ASSERT_TRUE(ReadWholeFile(newest, &copy));
	EXPECT_TRUE(copy == changed);
	EXPECT_TRUE(program.Quit());
}

struct Harmless
{
	const char* what;
	std::string content;
};

void PrintTo(const Harmless& c, std::ostream* os)
{
	*os << c.what;
}

class HarmlessFiles : public testing::TestWithParam<Harmless>
{
};

// A file that loses nothing on reading raises no alert and keeps no copy; it is written back
// in the program's own form.
TEST_P(HarmlessFiles, RaiseNoAlarm)
{
	ProgramHarness program;
	MakeFolders(program);
	ASSERT_TRUE(WriteWholeFile(program.StatePath(), GetParam().content));
	ASSERT_TRUE(program.Start());
	BWindow* window = program.MainWindow();
	ASSERT_NE(window, nullptr);
	EXPECT_EQ(RowTexts(window), (std::vector<std::string>{"Bank", "Mail"}));
	ASSERT_TRUE(driver::Settle());
	for (const char* title : kStateAlerts)
		EXPECT_FALSE(driver::AlertShown(title)) << title;
	EXPECT_TRUE(FilesStartingWith(program.SettingsDir(), "state.kept-").empty());
	ASSERT_EQ(program.SaveNow(), B_OK);
	std::string saved;
	ASSERT_TRUE(ReadWholeFile(program.StatePath(), &saved));
	EXPECT_NE(saved.find(Entries()), std::string::npos) << saved;
	EXPECT_TRUE(program.Quit());
}

std::string WithoutTabs(std::string text)
{
	text.erase(std::remove(text.begin(), text.end(), '\t'), text.end());
	return text;
}

INSTANTIATE_TEST_SUITE_P(
    Files, HarmlessFiles,
    testing::Values(
        Harmless{"OutOfOrder",
                 StateDocument(kRecord, EntryElement("Mail", "", {{"login", "bob"}}) +
                                            EntryElement("Bank", "https://bank.example",
                                                         {{"user", "jo"}, {"pin", "1234"}}))},
        Harmless{"NoFrame", "<State version = 1.0>\n\t<Window type = WnEntryWindow>\n"
                            "\t\t<Entries>\n" +
                                Entries() + "\t\t</Entries>\n\t</Window>\n</State>\n"},
        Harmless{"AnotherVersion", "<State version = 2.0>" +
                                       StateDocument(kRecord, Entries()).substr(strlen(kVersion1))},
        Harmless{"OtherBlanks", WithoutTabs(StateDocument(kRecord, Entries()))}),
    [](const testing::TestParamInfo<Harmless>& info) { return std::string(info.param.what); });

// A save killed after it made its temporary file leaves it; the next start removes it, and
// nothing else.
TEST(StateAlarm, ATemporaryFileOfAKilledSaveIsRemovedAtStart)
{
	for (bool withState : {true, false}) {
		SCOPED_TRACE(withState ? "beside a state" : "with no state yet");
		ProgramHarness program;
		MakeFolders(program);
		std::string folder = program.SettingsDir();
		if (withState) {
			ASSERT_TRUE(WriteWholeFile(program.StatePath(), StateDocument(kRecord, Entries())));
		}
		ASSERT_TRUE(WriteWholeFile(folder + "/state.tmp-0badc0de", "half a save"));
		ASSERT_TRUE(WriteWholeFile(folder + "/other.tmp-1", "not ours"));
		ASSERT_EQ(mkdir((folder + "/state.tmp-folder").c_str(), 0700), 0);

		ASSERT_TRUE(program.Start());
		EXPECT_FALSE(Exists(folder + "/state.tmp-0badc0de"));
		EXPECT_TRUE(Exists(folder + "/other.tmp-1"));
		EXPECT_TRUE(Exists(folder + "/state.tmp-folder"));
		EXPECT_EQ(Exists(program.StatePath()), withState);
		for (const char* title : kStateAlerts)
			EXPECT_FALSE(driver::AlertShown(title)) << title;
		EXPECT_TRUE(program.Quit());
	}
}

} // namespace
