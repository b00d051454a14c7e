// The window base: the frame record both ways on a real window, its field scanner, and the
// menu item helper.

#include <gtest/gtest.h>

#include <AppDefs.h>
#include <DataIO.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <Screen.h>

#include "Driver.h"
#include "ProgramHarness.h"
#include "WnWindow.h"
#include "WnXmlStream.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Checks how a window's place is stored as text and restored from it, from the field scanner up to
// whole records on a live window, and then the helper that adds menu items. A record holds the
// left, top, right and bottom edges as fractions of the screen's width and height, and a flag for
// minimized. The scanner tests need no program; the others start a ProgramHarness first, because
// they make real windows and menus. Windows are touched under their lock, and Settle comes before
// a frame is read back.
TEST(FrameRecordFields, NextNumberSplitsAtBlanksOnly)
{
	struct Case
	{
		const char* record;
		std::vector<std::string> fields;
	} cases[] = {
	    {"0.1 0.2 0.3", {"0.1", "0.2", "0.3"}},
	    {"  \t0.1\t\t 0.2 \r", {"0.1", "0.2"}},
	    {"0.1\n0.2 x", {"0.1\n0.2", "x"}},
	    {"", {}},
	    {" \t\r ", {}},
	    {"word", {"word"}},
	    {"1e3 -4 +.5", {"1e3", "-4", "+.5"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.record);
		uint32 length = strlen(c.record);
		uint32 position = 0;
		std::vector<std::string> fields;
		// NextNumber moves position on, so the same variable must go into each call. It returns a
		// string the caller frees, and NULL when no field is left.
		while (char* field = WnWindow::NextNumber(c.record, length, &position)) {
			fields.push_back(field);
			free(field);
			// No case has more than three fields, so this ends the loop if the position ever stops
			// moving.
			ASSERT_LE(fields.size(), 10u);
		}
		EXPECT_EQ(fields, c.fields);
	}
}

TEST(FrameRecordFields, NextNumberLeavesThePositionJustAfterTheField)
{
	const char* record = "  12  345";
	uint32 position = 0;
	// The two blanks are at 0 and 1 and "12" at 2 and 3, so the position becomes 4, the blank
	// after the field.
	char* field = WnWindow::NextNumber(record, strlen(record), &position);
	ASSERT_NE(field, nullptr);
	EXPECT_STREQ(field, "12");
	EXPECT_EQ(position, 4u);
	free(field);
	// A length shorter than the text ends the text there.
	field = WnWindow::NextNumber(record, 8, &position);
	// The scan goes on from 4, skips two blanks and finds '3' at 6 and '4' at 7. The '5' at 8 lies
	// beyond the length of 8, so the field is "34" and the next call has nothing left.
	ASSERT_NE(field, nullptr);
	EXPECT_STREQ(field, "34");
	free(field);
	EXPECT_EQ(WnWindow::NextNumber(record, 8, &position), nullptr);
}

TEST(FrameRecordFields, OnlySpaceTabAndCarriageReturnAreWhiteSpace)
{
	// All 256 byte values are tried, which includes the newline, NUL and the bytes that become
	// negative where char is signed.
	for (int c = 0; c < 256; c++) {
		bool blank = c == ' ' || c == '\t' || c == '\r';
		EXPECT_EQ(WnWindow::IsWhiteSpace((char)c), blank) << "byte " << c;
	}
}

// A BRect includes its right and bottom edges: Width() is 209 - 10 = 199 and Height() is 169 - 20
// = 149.
const BRect kStart(10, 20, 209, 169);

// A plain window of the base class, shown, that each case puts back where it started.
class FrameRecordWindow : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fProgram.Start());
		fWindow = new WnWindow(kStart, "Record", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0,
		                       B_CURRENT_WORKSPACE);
		fWindow->Show();
		ASSERT_TRUE(driver::Settle());
	}

	// Puts the window back at kStart and restores it if minimized, so that a record which is
	// refused can be told from one that was applied.
	void Reset()
	{
		ASSERT_TRUE(fWindow->Lock());
		fWindow->Minimize(false);
		fWindow->MoveTo(kStart.left, kStart.top);
		fWindow->ResizeTo(kStart.Width(), kStart.Height());
		fWindow->Unlock();
		ASSERT_TRUE(driver::Settle());
	}

	// Returns ReadFrame's own result. Settle runs after the unlock, so the window can act on the
	// move before the caller looks at its frame.
	int32 Read(const char* record)
	{
		EXPECT_TRUE(fWindow->Lock());
		int32 result = fWindow->ReadFrame(record);
		fWindow->Unlock();
		EXPECT_TRUE(driver::Settle());
		return result;
	}

	std::string Written()
	{
		// The inner block ends the stream's life before the buffer is read. The string is built
		// with its length, since the buffer need not end in a NUL.
		BMallocIO buffer;
		{
			WnXmlStream stream(&buffer);
			EXPECT_TRUE(fWindow->Lock());
			EXPECT_EQ(fWindow->WriteFrame(&stream), 0);
			fWindow->Unlock();
		}
		return std::string(static_cast<const char*>(buffer.Buffer()), buffer.BufferLength());
	}

	BRect Frame()
	{
		EXPECT_TRUE(fWindow->Lock());
		BRect frame = fWindow->Frame();
		fWindow->Unlock();
		return frame;
	}

	bool Minimized()
	{
		EXPECT_TRUE(fWindow->Lock());
		bool minimized = fWindow->IsMinimized();
		fWindow->Unlock();
		return minimized;
	}

	ProgramHarness fProgram;
	WnWindow* fWindow = nullptr;
};

// The fractions worked out in the tests below rest on this size: 1024 by 768 pixels, whose frame
// has a Width() of 1023 and a Height() of 767.
TEST_F(FrameRecordWindow, TheScreenIsTheOneAskedFor)
{
	ASSERT_TRUE(fWindow->Lock());
	BRect screen = BScreen(fWindow).Frame();
	fWindow->Unlock();
	EXPECT_EQ(screen, BRect(0, 0, 1023, 767));
}

TEST_F(FrameRecordWindow, WritesTheFrameRelativeToTheScreen)
{
	ASSERT_TRUE(fWindow->Lock());
	fWindow->MoveTo(100, 50);
	// ResizeTo takes a width and a height, not edges: the right edge becomes 100 + 400 = 500 and
	// the bottom 50 + 350 = 400.
	fWindow->ResizeTo(400, 350);
	fWindow->Unlock();
	ASSERT_TRUE(driver::Settle());
	ASSERT_EQ(Frame(), BRect(100, 50, 500, 400));
	// Each edge over the screen's Width() or Height(), 1023 and 767, to eight places:
	// 100 / 1023 = 0.097751710, 50 / 767 = 0.065189048, 500 / 1023 = 0.488758553,
	// 400 / 767 = 0.521512386 (over 1024 and 768 the first would be 0.09765625).
	EXPECT_EQ(Written(), "<frame>0.09775171 0.06518905 0.48875855 0.52151239 0</frame>\n");

	ASSERT_TRUE(fWindow->Lock());
	fWindow->Minimize(true);
	fWindow->Unlock();
	ASSERT_TRUE(driver::Settle());
	// Minimizing changes the last field only; the four edges are still those of the restored
	// window.
	EXPECT_EQ(Written(), "<frame>0.09775171 0.06518905 0.48875855 0.52151239 1</frame>\n");
}

TEST_F(FrameRecordWindow, AWrittenRecordReadsBackToTheSameFrame)
{
	// One frame fills the screen, which gives the extreme fractions 0 and 1. With eight places the
	// rounding error is at most 0.000000005 * 1023, about 0.000005 of a pixel.
	const BRect frames[] = {BRect(100, 50, 500, 400), BRect(37, 61, 300, 222),
	                        BRect(0, 0, 1023, 767), BRect(613, 409, 1000, 700)};
	for (const BRect& frame : frames) {
		SCOPED_TRACE(testing::PrintToString(frame));
		ASSERT_TRUE(fWindow->Lock());
		fWindow->MoveTo(frame.left, frame.top);
		fWindow->ResizeTo(frame.Width(), frame.Height());
		fWindow->Unlock();
		ASSERT_TRUE(driver::Settle());
		std::string element = Written();
		ASSERT_EQ(element.compare(0, 7, "<frame>"), 0);
		// Cuts out what stands between the tags: "<frame>" is 7 characters long, and the next '<'
		// opens the closing tag. ReadFrame takes the bare record.
		std::string record = element.substr(7, element.find('<', 7) - 7);

		// None of the frames equals kStart, so a read that did nothing would be noticed.
		Reset();
		EXPECT_EQ(Read(record.c_str()), 0);
		EXPECT_EQ(Frame(), frame) << record;
	}
}

struct RecordCase
{
	const char* record;
	// 0 when the record was applied, -1 when it was refused and the window left alone.
	int32 result;
	BRect frame; // where the window is afterwards
	bool minimized;
};

// Four fields are required and the fifth, the flag, may be missing. A newline does not separate
// fields, so the record with one has three and is refused. A refused record must leave the window
// at kStart, not partly moved.
TEST_F(FrameRecordWindow, ReadsRecordsAsTheyCome)
{
	// 0.09775171 * 1023 = 99.9999993, 0.06518905 * 767 = 50.0000014, 0.48875855 * 1023 =
	// 499.9999967, 0.52151239 * 767 = 400.0000031: as floats 100, 50, 500 and 400.
	const BRect stored(100, 50, 500, 400);
	const RecordCase cases[] = {
	    {"0.09775171 0.06518905 0.48875855 0.52151239 0", 0, stored, false},
	    {"0.09775171 0.06518905 0.48875855 0.52151239", 0, stored, false},
	    {"  0.09775171 \t 0.06518905\t\t0.48875855   0.52151239\r", 0, stored, false},
	    {"0.1 0.2 0.3", -1, kStart, false},
	    {"0.1 0.2 0.3 ", -1, kStart, false},
	    {"0.09775171\n0.06518905 0.48875855 0.52151239", -1, kStart, false},
	    {"", -1, kStart, false},
	    // Not a number: 0, or its leading numeric part. Left 0 * 1023 = 0; the width is
	    // 500 - 0, so the right edge stays at 500.
	    {"left 0.06518905 0.48875855 0.52151239", 0, BRect(0, 50, 500, 400), false},
	    {"0.09775171px 0.06518905 0.48875855 0.52151239", 0, stored, false},
	    // The minimized flag: a leading decimal 1 and nothing else.
	    {"0.09775171 0.06518905 0.48875855 0.52151239 1", 0, stored, true},
	    {"0.09775171 0.06518905 0.48875855 0.52151239 01", 0, stored, true},
	    {"0.09775171 0.06518905 0.48875855 0.52151239 1.5", 0, stored, true},
	    {"0.09775171 0.06518905 0.48875855 0.52151239 2", 0, stored, false},
	    {"0.09775171 0.06518905 0.48875855 0.52151239 -1", 0, stored, false},
	    {"0.09775171 0.06518905 0.48875855 0.52151239 yes", 0, stored, false},
	};
	for (const RecordCase& c : cases) {
		// As a std::string the record is printed with its tabs and carriage returns escaped, so
		// the cases can be told apart in a failure.
		SCOPED_TRACE(testing::PrintToString(std::string(c.record)));
		Reset();
		EXPECT_EQ(Read(c.record), c.result);
		EXPECT_EQ(Frame(), c.frame);
		EXPECT_EQ(Minimized(), c.minimized);
	}
}

// ReadsRecordsAsTheyCome cannot show this, because its Reset restores the window before each
// record.
TEST_F(FrameRecordWindow, AMinimizedWindowIsRestoredByARecordWithoutTheFlag)
{
	ASSERT_TRUE(fWindow->Lock());
	fWindow->Minimize(true);
	fWindow->Unlock();
	ASSERT_TRUE(driver::Settle());
	ASSERT_TRUE(Minimized());
	EXPECT_EQ(Read("0.09775171 0.06518905 0.48875855 0.52151239 0"), 0);
	EXPECT_FALSE(Minimized());
}

TEST(FrameRecordOtherScreen, FractionsAreScaledByTheScreenFrame)
{
	// A screen whose frame is 0, 0, 1000, 800.
	ProgramHarness program(1001, 801);
	// The harness is made here and not taken from the fixture, whose program starts with the
	// default screen.
	ASSERT_TRUE(program.Start());
	WnWindow* window = new WnWindow(BRect(10, 10, 100, 100), "Record", B_TITLED_WINDOW_LOOK,
	                                B_NORMAL_WINDOW_FEEL, 0, B_CURRENT_WORKSPACE);
	window->Show();
	ASSERT_TRUE(driver::Settle());

	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(BScreen(window).Frame(), BRect(0, 0, 1000, 800));
	// 0.1 * 1000 = 100, 0.1 * 800 = 80, 0.5 * 1000 = 500, 0.5 * 800 = 400.
	EXPECT_EQ(window->ReadFrame("0.1 0.1 0.5 0.5 0"), 0);
	// The lock is released and Settle called before the frame is read, so that the move has taken
	// effect.
	window->Unlock();
	ASSERT_TRUE(driver::Settle());
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(window->Frame(), BRect(100, 80, 500, 400));
	EXPECT_FALSE(window->IsMinimized());
	BMallocIO buffer;
	{
		WnXmlStream stream(&buffer);
		EXPECT_EQ(window->WriteFrame(&stream), 0);
	}
	window->Unlock();
	// Written back over the same screen: 100 / 1000, 80 / 800, 500 / 1000, 400 / 800.
	EXPECT_EQ(std::string(static_cast<const char*>(buffer.Buffer()), buffer.BufferLength()),
	          "<frame>0.10000000 0.10000000 0.50000000 0.50000000 0</frame>\n");
}

TEST(MenuItems, AddMenuItemAppendsAnItemWithTheCodeAndTheShortcut)
{
	ProgramHarness program;
	ASSERT_TRUE(program.Start());
	BMenu menu("File");
	// The two calls use the two forms of the helper: one is given a code and makes the message
	// itself, the other takes a finished message.
	ASSERT_EQ(WnWindow::AddMenuItem(&menu, "About", B_ABOUT_REQUESTED, 'A'), B_OK);
	BMessage* quit = new BMessage(B_QUIT_REQUESTED);
	ASSERT_EQ(WnWindow::AddMenuItem(&menu, "Quit", quit, 'Q'), B_OK);

	ASSERT_EQ(menu.CountItems(), 2);
	BMenuItem* about = menu.ItemAt(0);
	ASSERT_NE(about->Message(), nullptr);
	EXPECT_EQ(about->Message()->what, (uint32)B_ABOUT_REQUESTED);
	EXPECT_STREQ(about->Label(), "About");
	// 99 is a value that cannot pass the check below, so Shortcut must really have written the
	// modifiers.
	uint32 modifiers = 99;
	EXPECT_EQ(about->Shortcut(&modifiers), 'A');
	EXPECT_EQ(modifiers, 0u);
	// The same pointer, not a copy: the item now owns the message, so the test does not delete it.
	EXPECT_EQ(menu.ItemAt(1)->Message(), quit);
	EXPECT_EQ(menu.ItemAt(1)->Shortcut(), 'Q');
}

} // namespace
