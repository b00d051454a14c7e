// File panels as the user meets them: Qt's own file dialog, where a path typed into the name
// field and Enter choose; the target gets the platform's messages with refs it can open.

#include "app_fixture.h"

#include <AppDefs.h>
#include <Entry.h>
#include <FilePanel.h>
#include <Path.h>

#include <fstream>
#include <memory>

namespace {

// Both edges count, so this window is 300 by 200 pixels: 399 - 100 + 1 and 299 - 100 + 1.
const BRect kFrame(100, 100, 399, 299);

// Each test starts with a new temporary folder holding two files and a recording window that
// serves as the panel's target. The test drives the dialog through the driver, then reads from the
// journal what the window received.
class FilePanelTest : public AppFixture
{
protected:
	void SetUp() override
	{
		AppFixture::SetUp();
		// mkdtemp writes the real name over the six X's, so this has to be a writable array and
		// not a pointer to a literal.
		char pattern[] = "/tmp/wn-panel-XXXXXX";
		ASSERT_NE(nullptr, mkdtemp(pattern));
		fFolder = pattern;
		// The unnamed stream closes at the end of its statement, so the content is written before
		// a panel lists the folder.
		std::ofstream(fFolder + "/one.csv") << "a";
		std::ofstream(fFolder + "/two.csv") << "b";
		fWindow = ShowWindow(kFrame, "Panel target");
		fTarget = BMessenger(fWindow);
	}
	void TearDown() override
	{
		AppFixture::TearDown();
		std::system(("rm -rf '" + fFolder + "'").c_str());
	}

	// The messages of these codes the window got, once one of them came.
	std::vector<Received> WaitForReply()
	{
		// Polls with a 5 ms pause, so it gives up after 15 seconds at the earliest. The result is
		// then empty, which a check for exactly one message reports as a failure.
		for (int i = 0; i < 3000; i++) {
			driver::WaitForLooper(fWindow);
			std::vector<Received> got;
			// The casts give the list a single element type. Replies come out grouped by code in
			// this order, not in order of arrival.
			for (uint32 what : {(uint32)B_REFS_RECEIVED, (uint32)B_SAVE_REQUESTED, (uint32)B_CANCEL,
			                    (uint32)'myOp'})
				for (const Received& r : fJournal.Of("Panel target", what))
					got.push_back(r);
			if (!got.empty())
				return got;
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return {};
	}

	static std::string PathOf(const entry_ref& ref)
	{
		BPath path(&ref);
		// Path() is NULL for a path that could not be set, and a std::string must not be built
		// from NULL.
		return path.Path() != NULL ? path.Path() : "";
	}

	std::string fFolder;
	RecordingWindow* fWindow = NULL;
	// Panels are given this member's address, so it has to outlive them; a panel local to a test
	// body is gone before the fixture is.
	BMessenger fTarget;
};

TEST_F(FilePanelTest, AnOpenPanelSendsTheChosenFileAsARefWithItsOwnMessage)
{
	entry_ref folder;
	BEntry(fFolder.c_str()).GetRef(&folder);
	BMessage message('myOp');
	message.AddString("why", "import");
	BFilePanel panel(B_OPEN_PANEL, &fTarget, &folder, 0, false, &message);
	panel.Show();
	ASSERT_TRUE(driver::WaitForFilePanel());
	EXPECT_FALSE(driver::FilePanelSaves());
	EXPECT_TRUE(panel.IsShowing());
	// A name relative to the panel's folder, as a user types it.
	ASSERT_TRUE(driver::ChooseInFilePanel("two.csv"));

	std::vector<Received> got = WaitForReply();
	ASSERT_EQ(1u, got.size());
	EXPECT_EQ((uint32)'myOp', got[0].what);
	const char* why = NULL;
	EXPECT_EQ(B_OK, got[0].copy.FindString("why", &why));
	EXPECT_STREQ("import", why);
	entry_ref ref;
	ASSERT_EQ(B_OK, got[0].copy.FindRef("refs", &ref));
	EXPECT_EQ(fFolder + "/two.csv", PathOf(ref));
	EXPECT_STREQ("two.csv", ref.name);
	// No second ref: one choice gives exactly one entry.
	EXPECT_EQ(B_BAD_INDEX, got[0].copy.FindRef("refs", 1, &ref));
	EXPECT_TRUE(driver::WaitForFilePanel(false));
}

TEST_F(FilePanelTest, ASavePanelSendsTheFolderAndTheNameTyped)
{
	BFilePanel panel(B_SAVE_PANEL, &fTarget);
	panel.SetPanelDirectory(fFolder.c_str());
	panel.SetSaveText("proposed.csv");
	panel.Show();
	ASSERT_TRUE(driver::WaitForFilePanel());
	EXPECT_TRUE(driver::FilePanelSaves());
	EXPECT_EQ("proposed.csv", driver::FilePanelName());
	// A whole path, into a folder that is not the panel's.
	ASSERT_EQ(0, mkdir((fFolder + "/sub dir").c_str(), 0700));
	// The space and the comma check that the typed text is taken as one path and not split into
	// several names.
	ASSERT_TRUE(driver::ChooseInFilePanel(fFolder + "/sub dir/new, one.csv"));

	std::vector<Received> got = WaitForReply();
	ASSERT_EQ(1u, got.size());
	EXPECT_EQ((uint32)B_SAVE_REQUESTED, got[0].what);
	entry_ref directory;
	ASSERT_EQ(B_OK, got[0].copy.FindRef("directory", &directory));
	EXPECT_EQ(fFolder + "/sub dir", PathOf(directory));
	const char* name = NULL;
	ASSERT_EQ(B_OK, got[0].copy.FindString("name", &name));
	EXPECT_STREQ("new, one.csv", name);
}

TEST_F(FilePanelTest, ClosingWithoutAChoiceSendsCancelWithTheCodeItWouldHaveSent)
{
	BFilePanel panel(B_OPEN_PANEL, &fTarget);
	panel.SetPanelDirectory(fFolder.c_str());
	panel.Show();
	ASSERT_TRUE(driver::WaitForFilePanel());
	ASSERT_TRUE(driver::CancelFilePanel());
	std::vector<Received> got = WaitForReply();
	ASSERT_EQ(1u, got.size());
	EXPECT_EQ((uint32)B_CANCEL, got[0].what);
	int32 oldWhat = 0;
	EXPECT_EQ(B_OK, got[0].copy.FindInt32("old_what", &oldWhat));
	// No message was given to this panel, so the code it would have sent is the default for
	// opening.
	EXPECT_EQ((int32)B_REFS_RECEIVED, oldWhat);
	EXPECT_FALSE(panel.IsShowing());
}

TEST_F(FilePanelTest, APanelDeletedWhileShownClosesAndSendsNothing)
{
	std::unique_ptr<BFilePanel> panel(new BFilePanel(B_OPEN_PANEL, &fTarget));
	panel->Show();
	ASSERT_TRUE(driver::WaitForFilePanel());
	panel.reset();
	EXPECT_TRUE(driver::WaitForFilePanel(false));
	// Lets the window handle what is already queued; without this, an empty journal could just
	// mean that a message was still waiting.
	driver::WaitForLooper(fWindow);
	EXPECT_TRUE(fJournal.Of("Panel target", B_CANCEL).empty());
	EXPECT_TRUE(fJournal.Of("Panel target", B_REFS_RECEIVED).empty());
}

TEST_F(FilePanelTest, ShowingAShownPanelAgainKeepsOnePanel)
{
	BFilePanel panel(B_OPEN_PANEL, &fTarget);
	panel.SetPanelDirectory(fFolder.c_str());
	panel.Show();
	panel.Show();
	ASSERT_TRUE(driver::WaitForFilePanel());
	ASSERT_TRUE(driver::ChooseInFilePanel("one.csv"));
	std::vector<Received> got = WaitForReply();
	// WaitForReply returns at the first message, so a second panel's message needs this extra time
	// to show up in the count.
	driver::Settle();
	EXPECT_EQ(1u, fJournal.Of("Panel target", B_REFS_RECEIVED).size());
	EXPECT_TRUE(driver::WaitForFilePanel(false));
}

} // namespace
