// The main window's views as built for the default frame, and how they follow a resize.

#include <gtest/gtest.h>

#include <AppDefs.h>
#include <Button.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include "Driver.h"
#include "ProgramHarness.h"
#include "WnApplication.h"
#include "WnEntryWindow.h"

#include <string.h>

namespace {

// Compares the views of the freshly started main window with a table of expected frames, resizing
// modes, flags and messages, and checks its menus and size limits. Button and caption widths
// depend on the font, so SetUp measures them in the running window and Cases() computes the
// expected frames from them; it must not be called before that. ExpectFrames looks up each view in
// the table and compares it with either the default or the grown frame. Views are looked up by
// name and position among those of the same name.
struct ViewCase
{
	const char* name; // NULL: the menu bar
	// Needed because the two captions on the right are both named "label": 0 is the upper one, 1
	// the lower.
	int nth;          // among the views of that name
	// NULL for a direct child of the window, whose Parent() is then expected to be NULL.
	const char* parent;
	BRect frame;   // in "bg" coordinates, or the window's for its own children
	BRect resized; // after the window grew by 200 by 100
	uint32 mode;
	uint32 flags;
	uint32 code; // of a button's or control's message, 0 for none
};

class MainLayout : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fProgram.Start());
		fWindow = fProgram.MainWindow();
		ASSERT_NE(fWindow, nullptr);
		BView* bg = Named("bg", 0);
		ASSERT_NE(bg, nullptr);
		// The widths are measured in the window's own view and under its lock, so they come from
		// the font the program really uses.
		ASSERT_TRUE(fWindow->Lock());
		float change = bg->StringWidth("Change");
		float remove = bg->StringWidth("Remove");
		// The three buttons under the list share one width, that of the wider of these two labels
		// plus 20. With labels 38 and 40 wide, each button is 60 wide.
		fB = (change > remove ? change : remove) + 20;
		fT1 = bg->StringWidth("Go to website");
		fT2 = bg->StringWidth("Copy to paste buffer");
		fWindow->Unlock();
	}

	BView* Named(const char* name, int nth)
	{
		if (name == NULL) {
			// EXPECT instead of ASSERT, because an ASSERT can only be used in a function that
			// returns nothing.
			EXPECT_TRUE(fWindow->Lock());
			BView* bar = fWindow->KeyMenuBar();
			fWindow->Unlock();
			return bar;
		}
		std::vector<BView*> views = ViewsNamed(fWindow, name);
		// Fewer views of that name than asked for gives NULL, which the callers have to check.
		return nth < (int)views.size() ? views[nth] : NULL;
	}

	std::vector<ViewCase> Cases()
	{
		float B = fB;
		const uint32 bottomLeft = B_FOLLOW_LEFT | B_FOLLOW_BOTTOM;
		const uint32 topRight = B_FOLLOW_RIGHT | B_FOLLOW_TOP;
		const uint32 button = B_WILL_DRAW | B_NAVIGABLE;
		// The second frame follows from the mode. Following left and right moves only the right
		// edge by 200 (the find field's 187 becomes 387), following right moves both sides (192 to
		// 355 becomes 392 to 555), and following the bottom moves a view down by 100 (245 becomes
		// 345). The three buttons stand 5 apart: with fB at 60 they span 5 to 65, 70 to 130 and
		// 135 to 195.
		return {
		    {NULL, 0, NULL, BRect(0, 0, 361, 16), BRect(0, 0, 561, 16),
		     B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, 0, 0},
		    {"bg", 0, NULL, BRect(0, 17, 360, 286), BRect(0, 17, 560, 386), B_FOLLOW_ALL_SIDES,
		     B_WILL_DRAW, 0},
		    {"text:find", 0, "bg", BRect(4, 16, 187, 36), BRect(4, 16, 387, 36),
		     B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE, 0},
		    {"EntryList", 0, "ScrollEntryList", BRect(5, 41, 172, 209), BRect(5, 41, 372, 309),
		     B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE, 'iEnI'},
		    {"entry plug", 0, "bg", BRect(174, 211, 187, 224), BRect(374, 311, 387, 324),
		     B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, 0, 0},
		    // The caption and the count follow the list's width.
		    {"Entries", 0, "bg", BRect(5, 5, 172, 15), BRect(5, 5, 372, 15),
		     B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW, 0},
		    {"Entry string", 0, "bg", BRect(5, 230, 172, 240), BRect(5, 330, 372, 340),
		     B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW, 0},
		    {"button:AddEntry", 0, "bg", BRect(5, 245, 5 + B, 269), BRect(5, 345, 5 + B, 369),
		     bottomLeft, button, 'addE'},
		    {"button:ChangeEntry", 0, "bg", BRect(10 + B, 245, 10 + 2 * B, 269),
		     BRect(10 + B, 345, 10 + 2 * B, 369), bottomLeft, button, 'iEnI'},
		    {"button:RemoveEntry", 0, "bg", BRect(15 + 2 * B, 245, 15 + 3 * B, 269),
		     BRect(15 + 2 * B, 345, 15 + 3 * B, 369), bottomLeft, button, 'rmvE'},
		    {"plug", 0, NULL, BRect(0, 287, 346, 301), BRect(0, 387, 546, 401),
		     B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW, 0},
		    {"label", 0, "bg", BRect(192, 5, 192 + fT1 + 5, 15), BRect(392, 5, 392 + fT1 + 5, 15),
		     topRight, B_WILL_DRAW, 0},
		    {"button:copyurl", 0, "bg", BRect(192, 13, 355, 37), BRect(392, 13, 555, 37), topRight,
		     button, 'cpyU'},
		    {"label", 1, "bg", BRect(192, 47, 192 + fT2 + 5, 57), BRect(392, 47, 392 + fT2 + 5, 57),
		     topRight, B_WILL_DRAW, 0},
		};
	}

	void ExpectFrames(bool resized)
	{
		for (const ViewCase& c : Cases()) {
			SCOPED_TRACE(std::string(c.name ? c.name : "menu bar") + " #" + std::to_string(c.nth));
			BView* view = Named(c.name, c.nth);
			// Leaves the helper at the first missing view, so the views after it in the table are
			// not compared.
			ASSERT_NE(view, nullptr);
			EXPECT_EQ(FrameInBackground(fWindow, view), resized ? c.resized : c.frame);
		}
	}

	ProgramHarness fProgram;
	BWindow* fWindow = nullptr;
	float fB = 0;
	float fT1 = 0;
	float fT2 = 0;
};

TEST_F(MainLayout, EveryViewHasItsFrameModeFlagsAndMessage)
{
	ExpectFrames(false);
	for (const ViewCase& c : Cases()) {
		SCOPED_TRACE(std::string(c.name ? c.name : "menu bar") + " #" + std::to_string(c.nth));
		BView* view = Named(c.name, c.nth);
		ASSERT_NE(view, nullptr);
		// Up to the Unlock below only EXPECT and ADD_FAILURE are used: an ASSERT would return from
		// the test with the window still locked.
		ASSERT_TRUE(fWindow->Lock());
		EXPECT_EQ(view->ResizingMode(), c.mode);
		// The flags of the menu bar are not compared, so the 0 in its row says nothing about them.
		if (c.name != NULL) {
			EXPECT_EQ(view->Flags(), c.flags);
		}
		BView* parent = view->Parent();
		if (c.parent == NULL) {
			EXPECT_EQ(parent, nullptr);
		} else if (parent == NULL) {
			ADD_FAILURE() << "no parent";
		} else {
			EXPECT_STREQ(parent->Name(), c.parent);
		}

		// The code in the table is compared only for buttons and for the list. For other views its
		// 0 is not looked at.
		BButton* button = dynamic_cast<BButton*>(view);
		if (button != NULL) {
			BMessage* message = button->Message();
			EXPECT_EQ(message != NULL ? message->what : 0, c.code);
			const void* data = NULL;
			ssize_t size = 0;
			void* pointer = NULL;
			// Each button's message must carry the button's own address in the field "button". The
			// size is checked before copying, and a missing or odd-sized field leaves the pointer
			// NULL, so the comparison below fails.
			if (message != NULL &&
			    message->FindData("button", B_POINTER_TYPE, &data, &size) == B_OK &&
			    size == (ssize_t)sizeof(pointer))
				memcpy(&pointer, data, sizeof(pointer));
			EXPECT_EQ(pointer, button);
		}
		BListView* list = dynamic_cast<BListView*>(view);
		if (list != NULL) {
			EXPECT_EQ(list->ListType(), B_SINGLE_SELECTION_LIST);
			BMessage* selection = list->SelectionMessage();
			BMessage* invocation = list->InvocationMessage();
			// The selection message is the same for any list, while the table's code is for the
			// invocation. That code, 'iEnI', is also the Change button's, so invoking a row and
			// pressing Change send the same command.
			EXPECT_EQ(selection != NULL ? selection->what : 0, (uint32)'iEnS');
			EXPECT_EQ(invocation != NULL ? invocation->what : 0, c.code);
		}
		fWindow->Unlock();
	}
}

TEST_F(MainLayout, TheWindowIsADocumentWindowWithAFileMenu)
{
	// Released when the test returns, so the ASSERTs in this test cannot leave the window locked.
	LooperLock lock(fWindow);
	ASSERT_TRUE(lock.IsLocked());
	EXPECT_STREQ(fWindow->Title(), "Wrennick");
	EXPECT_EQ(fWindow->Look(), B_DOCUMENT_WINDOW_LOOK);
	EXPECT_EQ(fWindow->Feel(), B_NORMAL_WINDOW_FEEL);
	EXPECT_EQ(fWindow->Flags(), (uint32)(B_NOT_ZOOMABLE | B_WILL_ACCEPT_FIRST_CLICK));

	BMenuBar* bar = fWindow->KeyMenuBar();
	ASSERT_NE(bar, nullptr);
	EXPECT_EQ(bar->Layout(), B_ITEMS_IN_ROW);
	ASSERT_EQ(bar->CountItems(), 2);
	EXPECT_STREQ(bar->ItemAt(1)->Label(), "Entry");
	BMenu* file = bar->ItemAt(0)->Submenu();
	ASSERT_NE(file, nullptr);
	EXPECT_STREQ(bar->ItemAt(0)->Label(), "File");
	// The title in the bar only opens its submenu and has no command of its own.
	EXPECT_EQ(bar->ItemAt(0)->Message(), nullptr);
	EXPECT_EQ(file->Layout(), B_ITEMS_IN_COLUMN);
	// The protection's items as they apply to a plain state: only Protect.
	struct FileItem
	{
		const char* label; // NULL: a separator
		uint32 command;
		char shortcut;
		bool enabled;
	};
	const FileItem fileItems[] = {
	    {"About", B_ABOUT_REQUESTED, 'A', true},
	    {NULL, 0, 0, true},
	    {"Protect with Passphrase…", WnApplication::kAskProtect, 0, true},
	    {"Change Passphrase…", WnApplication::kAskChange, 0, false},
	    {"Remove Protection…", WnApplication::kAskRemove, 0, false},
	    {"Forget on this computer", WnApplication::kAskForget, 0, false},
	    {"Lock", WnApplication::kLock, 'L', false},
	    {NULL, 0, 0, true},
	    {"Import…", WnEntryWindow::IMPORT, 0, true},
	    {"Export…", WnEntryWindow::EXPORT, 0, true},
	    {NULL, 0, 0, true},
	    {"Quit", B_QUIT_REQUESTED, 'Q', true},
	};
	// An ASSERT because the loop uses the menu's count to index the table: a longer menu would
	// read past the table's end.
	ASSERT_EQ(file->CountItems(), (int32)(sizeof(fileItems) / sizeof(fileItems[0])));
	for (int32 i = 0; i < file->CountItems(); i++) {
		SCOPED_TRACE(i);
		const FileItem& wanted = fileItems[i];
		BMenuItem* item = file->ItemAt(i);
		if (wanted.label == NULL) {
			EXPECT_TRUE(item->IsSeparator());
			// For a separator only its kind is checked. The other values in its row just fill the
			// place.
			continue;
		}
		EXPECT_STREQ(item->Label(), wanted.label);
		EXPECT_EQ(item->Command(), wanted.command);
		EXPECT_EQ(item->Shortcut(), wanted.shortcut);
		EXPECT_EQ(item->IsEnabled(), wanted.enabled);
	}

	// Beside it, "Entry": the buttons' commands and the keyboard's own, with their keys.
	BMenu* entry = bar->ItemAt(1)->Submenu();
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(bar->ItemAt(1)->Message(), nullptr);
	struct Item
	{
		const char* label; // NULL: a separator
		uint32 command;
		char shortcut;
	};
	// Add, Change, Remove and Open URL have the same codes as the buttons in Cases(). Copy has
	// neither command nor key because it opens a submenu.
	const Item items[] = {
	    {"Add", 'addE', 'N'},
	    {"Change", 'iEnI', 'E'},
	    {"Remove", 'rmvE', B_DELETE},
	    {NULL, 0, 0},
	    {"Copy", 0, 0},
	    {"Open URL", 'cpyU', 'U'},
	    {NULL, 0, 0},
	    {"Find Entry", 'fndE', 'F'},
	    {"Undo", 'undo', 'Z'},
	};
	ASSERT_EQ(entry->CountItems(), (int32)(sizeof(items) / sizeof(items[0])));
	for (int32 i = 0; i < entry->CountItems(); i++) {
		SCOPED_TRACE(i);
		BMenuItem* item = entry->ItemAt(i);
		if (items[i].label == NULL) {
			EXPECT_TRUE(item->IsSeparator());
			continue;
		}
		EXPECT_STREQ(item->Label(), items[i].label);
		EXPECT_EQ(item->Command(), items[i].command);
		// Starts at a value that is not expected, so finding 0 afterwards shows that the call
		// really set it.
		uint32 modifiers = 1;
		EXPECT_EQ(item->Shortcut(&modifiers), items[i].shortcut);
		EXPECT_EQ(modifiers, 0u);
	}
	// Index 4 is Copy, counting the separator at 3.
	EXPECT_NE(entry->ItemAt(4)->Submenu(), nullptr);
}

TEST_F(MainLayout, GrowingTheWindowWidensTheListAndMovesTheRightSideWithTheEdge)
{
	ASSERT_TRUE(driver::ResizeByUser(fWindow, 561, 401));
	ASSERT_TRUE(driver::Settle());
	ASSERT_TRUE(fWindow->Lock());
	// The driver is given a size in pixels, while a BRect includes its last pixel: 561 by 401
	// pixels end at 560 and 400.
	EXPECT_EQ(fWindow->Bounds(), BRect(0, 0, 560, 400));
	fWindow->Unlock();
	ExpectFrames(true);

	// And back.
	ASSERT_TRUE(driver::ResizeByUser(fWindow, 361, 301));
	ASSERT_TRUE(driver::Settle());
	ExpectFrames(false);
}

TEST_F(MainLayout, TheSizeLimitsHold)
{
	float minWidth, maxWidth, minHeight, maxHeight;
	ASSERT_TRUE(fWindow->Lock());
	fWindow->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
	fWindow->Unlock();
	// At least the buttons under the list side by side, and the right-hand side with its first
	// paste button above them (what each view needs is tested with the views themselves).
	EXPECT_GE(minWidth, 15 + 3 * fB + 5);
	// Adds up to 146. In the table, 17 is the top of "bg", 57 the bottom of the lower caption, 24
	// the height of the buttons under the list and 14 that of "plug".
	EXPECT_GE(minHeight, 17 + 57 + 29 + 5 + 24 + 14);
	// The default frame is 360 by 300, so limits above that would keep the window from opening at
	// the frames in the table.
	EXPECT_LE(minWidth, 360);
	EXPECT_LE(minHeight, 300);
	EXPECT_EQ(maxWidth, 100000);
	EXPECT_EQ(maxHeight, 100000);

	// The user cannot make it smaller.
	ASSERT_TRUE(driver::ResizeByUser(fWindow, 40, 40));
	ASSERT_TRUE(driver::Settle());
	ASSERT_TRUE(fWindow->Lock());
	BRect bounds = fWindow->Bounds();
	fWindow->Unlock();
	// The bounds start at 0, so their right and bottom are the width and height and can be
	// compared with the limits directly. The 40 by 40 asked for is well below both.
	EXPECT_EQ(bounds.right, minWidth);
	EXPECT_EQ(bounds.bottom, minHeight);
}

} // namespace
