// Import and export as the user meets them: File > "Import…" and its file panel, the summary or
// the alert that names the bad line, one undo step for a whole import; File > "Export…", its
// warning, its save panel, and a file only its owner can read that imports back the same.

#include <gtest/gtest.h>

#include <Entry.h>
#include <Message.h>
#include <Window.h>

#include "Driver.h"
#include "MainWindowTest.h"
#include "ProgramHarness.h"
#include "WnEntryWindow.h"

#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

typedef std::vector<std::string> Texts;

std::string Today()
{
	char date[32];
	std::time_t now = std::time(NULL);
	std::strftime(date, sizeof(date), "%Y-%m-%d", std::localtime(&now));
	return date;
}

const std::string kChromeHeader = "name,url,username,password,note\n";

class Exchange : public MainWindowTest
{
protected:
	void SetUp() override
	{
		fFiles = fProgram.Home().ConfigDir() + "/../files";
		ASSERT_EQ(0, mkdir(fFiles.c_str(), 0700));
		char* real = realpath(fFiles.c_str(), NULL);
		ASSERT_NE(nullptr, real);
		fFiles = real;
		free(real);
		fInitial = EntryElement("Differs", "", {{"user", "u"}, {"password", "old"}}) +
		           EntryElement("Mine", "", {{"pin", "1"}}) +
		           EntryElement("Same", "https://s.example", {{"user", "u"}, {"password", "p"}});
	}

	std::string File(const std::string& leaf, const std::string& content)
	{
		std::string path = fFiles + "/" + leaf;
		EXPECT_TRUE(WriteWholeFile(path, content));
		return path;
	}

	// Chooses File > Import…, types the path into the panel and returns the alert's text, once
	// the alert is answered.
	std::string ImportThroughPanel(const std::string& path)
	{
		if (!driver::ChooseMenuItem(fWindow, "Import…") || !driver::WaitForFilePanel() ||
		    !driver::ChooseInFilePanel(path))
			return "(no panel)";
		return Answer("Import");
	}

	std::string Answer(const char* title)
	{
		if (!driver::WaitForAlert(title))
			return "(no alert)";
		std::string text = driver::AlertText(title);
		driver::ClickAlertButton(title, "OK");
		driver::Settle();
		return text;
	}

	std::string State()
	{
		std::string saved;
		return ReadWholeFile(fProgram.StatePath(), &saved) ? saved : "(unreadable)";
	}

	std::string fFiles;
	std::string fInitial;
};

TEST_F(Exchange, AnImportMergesByNameTellsWhatCameInAndOneUndoTakesItBack)
{
	StartWith(fInitial);
	std::string path =
	    File("chrome.csv", kChromeHeader + "Same,https://s.example,u,p,\n"
	                                       "Differs,,u,new,\n"
	                                       "New one,https://n.example,nu,np,hello\n");
	std::string marked = "Differs (imported, " + Today() + ")";
	EXPECT_EQ("3 entries read from " + path +
	              " (Chrome): 1 new, 1 already there.\n\n1 differ from the entry of their name "
	              "and were kept beside it:\n" +
	              marked,
	          ImportThroughPanel(path));
	EXPECT_EQ((Texts{"Differs", marked, "Mine", "New one", "Same"}), RowTexts(fWindow));
	// Saved at once, with the imported entries as they came.
	EXPECT_TRUE(WaitForContent(
	    fProgram.StatePath(),
	    StateDocument(
	        kRecord,
	        EntryElement("Differs", "", {{"user", "u"}, {"password", "old"}}) +
	            EntryElement("\"" + marked + "\"", "", {{"user", "u"}, {"password", "new"}}) +
	            EntryElement("Mine", "", {{"pin", "1"}}) +
	            EntryElement("\"New one\"", "https://n.example",
	                         {{"user", "nu"}, {"password", "np"}, {"notes", "hello"}}) +
	            EntryElement("Same", "https://s.example", {{"user", "u"}, {"password", "p"}}))))
	    << State();

	// Importing the same file again brings nothing more: the marked copy is there already.
	EXPECT_EQ("3 entries read from " + path + " (Chrome): 0 new, 3 already there.",
	          ImportThroughPanel(path));
	EXPECT_EQ((Texts{"Differs", marked, "Mine", "New one", "Same"}), RowTexts(fWindow));

	// One undo takes the whole import back, and the state with it.
	ASSERT_TRUE(driver::ChooseMenuItem(fWindow, "Undo"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ((Texts{"Differs", "Mine", "Same"}), RowTexts(fWindow));
	EXPECT_TRUE(WaitForContent(fProgram.StatePath(), StateDocument(kRecord, fInitial))) << State();
}

struct BadFile
{
	const char* what;
	std::string content;
	std::string told;
};

TEST_F(Exchange, BadInputIsToldWithItsLineAndChangesNothing)
{
	StartWith(fInitial);
	std::string before = State();
	std::vector<BadFile> cases = {
	    {"an image", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
	     "Line 1: the text is not UTF-8."},
	    {"prose", "Dear me,\nmy passwords:\n",
	     "Line 1: this is not the header of a KeePassXC, Bitwarden, Firefox or Chrome export."},
	    {"a short row", kChromeHeader + "A,,u,p,\nB,,u\n",
	     "Line 3: the row does not have as many fields as the header."},
	    {"invalid UTF-8", kChromeHeader + "A,,u,p,\n\xFF,,u,p,\n",
	     "Line 3: the text is not UTF-8."},
	    {"a NUL byte", kChromeHeader + "A,,u" + std::string(1, '\0') + ",p,\n",
	     "Line 2: a NUL byte: this is not a text file."},
	    {"an open quote", kChromeHeader + "A,,\"u,p,\nB,,u,p,\n",
	     "Line 2: a quoted field is never closed; this is not a CSV file."},
	};
	for (size_t i = 0; i < cases.size(); i++) {
		SCOPED_TRACE(cases[i].what);
		std::string path = File("bad" + std::to_string(i) + ".csv", cases[i].content);
		EXPECT_EQ("Nothing was imported from " + path + ".\n\n" + cases[i].told,
		          ImportThroughPanel(path));
		EXPECT_EQ((Texts{"Differs", "Mine", "Same"}), RowTexts(fWindow));
	}

	// 100 MB of good rows: refused where the limit falls, before the list sees any of it.
	std::string row = "name,https://example.com/,user,password,note\n";
	std::string big = kChromeHeader;
	big.reserve(100 * 1024 * 1024 + row.size());
	while (big.size() < 100 * 1024 * 1024)
		big += row;
	std::string bigPath = File("big.csv", big);
	big.clear();
	int line = 2 + (int)((64 * 1024 * 1024 - kChromeHeader.size()) / row.size());
	EXPECT_EQ("Nothing was imported from " + bigPath + ".\n\nLine " + std::to_string(line) +
	              ": the file is larger than 64 MB, more than an import takes.",
	          ImportThroughPanel(bigPath));

	// A FIFO with no writer would block a reader that opens it: it is told at once.
	std::string fifo = fFiles + "/pipe.csv";
	ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
	EXPECT_EQ("Nothing was imported: " + fifo + " cannot be read, it is not a regular file.",
	          ImportThroughPanel(fifo));

	// A folder (the panel opens it instead, so its message is sent as the panel would).
	{
		entry_ref folder;
		ASSERT_EQ(B_OK, BEntry(fFiles.c_str()).GetRef(&folder));
		BMessage chosen(WnEntryWindow::IMPORT_CHOSEN);
		ASSERT_EQ(B_OK, chosen.AddRef("refs", &folder));
		ASSERT_EQ(B_OK, fWindow->PostMessage(&chosen));
	}
	EXPECT_EQ("Nothing was imported: " + fFiles + " cannot be read, it is a folder.",
	          Answer("Import"));

	EXPECT_EQ((Texts{"Differs", "Mine", "Same"}), RowTexts(fWindow));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(before, State());
}

TEST_F(Exchange, AnExportWarnsFirstWritesAFileOnlyItsOwnerReadsAndImportsBackTheSame)
{
	StartWith(fInitial);
	// Cancel at the warning: no panel, no file.
	ASSERT_TRUE(driver::ChooseMenuItem(fWindow, "Export…"));
	ASSERT_TRUE(driver::WaitForAlert("Export"));
	EXPECT_NE(std::string::npos, driver::AlertText("Export").find("It is not protected"));
	EXPECT_EQ((Texts{"Cancel", "Export…"}), driver::AlertButtons("Export"));
	ASSERT_TRUE(driver::PressAlertKey("Export", "Escape"));
	driver::Settle();
	EXPECT_FALSE(driver::AlertShown("Export"));
	EXPECT_TRUE(driver::WaitForFilePanel(false));

	ASSERT_TRUE(driver::ChooseMenuItem(fWindow, "Export…"));
	ASSERT_TRUE(driver::WaitForAlert("Export"));
	ASSERT_TRUE(driver::ClickAlertButton("Export", "Export…"));
	ASSERT_TRUE(driver::WaitForFilePanel());
	EXPECT_TRUE(driver::FilePanelSaves());
	EXPECT_EQ("Wrennick logins.csv", driver::FilePanelName());
	std::string path = fFiles + "/out.csv";
	ASSERT_TRUE(driver::ChooseInFilePanel(path));
	std::string told = Answer("Export");
	EXPECT_EQ(0u, told.find("3 entries were exported to " + path + ".")) << told;

	struct stat info;
	ASSERT_EQ(0, stat(path.c_str(), &info));
	EXPECT_EQ(0600u, info.st_mode & 07777);
	std::string exported;
	ASSERT_TRUE(ReadWholeFile(path, &exported));
	EXPECT_EQ("name,url,username,password,note\r\n"
	          "Differs,,u,old,\r\n"
	          "Mine,,,,pin: 1\r\n"
	          "Same,https://s.example,u,p,\r\n",
	          exported);
	// No temporary file is left beside it.
	Texts leaves;
	DIR* dir = opendir(fFiles.c_str());
	ASSERT_NE(nullptr, dir);
	while (struct dirent* entry = readdir(dir)) {
		if (entry->d_name[0] != '.')
			leaves.push_back(entry->d_name);
	}
	closedir(dir);
	EXPECT_EQ(Texts{"out.csv"}, leaves);

	// Back in: what fits the columns is the same; "pin" came back in the note.
	EXPECT_EQ("3 entries read from " + path +
	              " (Chrome): 0 new, 2 already there.\n\n1 differ from the entry of their name "
	              "and were kept beside it:\nMine (imported, " +
	              Today() + ")",
	          ImportThroughPanel(path));
}

} // namespace
