#ifndef WN_MAIN_WINDOW_TEST_H
#define WN_MAIN_WINDOW_TEST_H

// What the main window's tests share: the program started on a state of given entries, the
// list, selecting a row as a user does, and the editor when it is open.

#include <gtest/gtest.h>

#include <ListView.h>
#include <Window.h>

#include "Driver.h"
#include "ProgramHarness.h"

#include <string>
#include <sys/stat.h>

// The frame record of the main window's default frame on the 1024 by 768 screen.
static const char* const kRecord = "0.07820137 0.10430248 0.43010753 0.49543677 0";

class MainWindowTest : public testing::Test
{
public:
	// Starts the program on a state with these entries (none: a first start).
	void StartWith(const std::string& entries)
	{
		if (!entries.empty()) {
			ASSERT_EQ(mkdir((fProgram.Home().ConfigDir() + "/Hollowfen").c_str(), 0700), 0);
			ASSERT_EQ(mkdir(fProgram.SettingsDir().c_str(), 0700), 0);
			ASSERT_TRUE(WriteWholeFile(fProgram.StatePath(), StateDocument(kRecord, entries)));
		}
		ASSERT_TRUE(fProgram.Start());
		fWindow = fProgram.MainWindow();
		ASSERT_NE(fWindow, nullptr);
		fList = EntryList(fWindow);
		ASSERT_NE(fList, nullptr);
	}

	void Select(int32 row)
	{
		ASSERT_TRUE(driver::ClickRow(fList, row));
		ASSERT_TRUE(driver::Settle());
		ASSERT_EQ(SelectedRow(fWindow), row);
	}

	// The open editor, or NULL.
	BWindow* Editor()
	{
		BWindow* editor = driver::WindowTitled("Add Entry");
		return editor != NULL ? editor : driver::WindowTitled("Change Entry");
	}

	ProgramHarness fProgram;
	BWindow* fWindow = nullptr;
	BListView* fList = nullptr;
};

#endif
