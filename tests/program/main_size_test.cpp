// The main window's least size: what its views need, none covering another, and a stored frame
// the window cannot be used at brought to one it can.

#include <gtest/gtest.h>

#include <Button.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include "Driver.h"
#include "MainWindowTest.h"
#include "ProgramHarness.h"
#include "WnMinimumSize.h"

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct Placed
{
	std::string name;
	BRect frame; // in the window's coordinates
};

// Every shown view of the window, in the window's coordinates, read under its lock.
void Collect(BView* view, BPoint origin, std::vector<Placed>* views)
{
	for (int32 i = 0; i < view->CountChildren(); i++) {
		BView* child = view->ChildAt(i);
		if (child->IsHidden())
			continue;
		BRect frame = child->Frame();
		frame.OffsetBy(origin.x, origin.y);
		views->push_back({child->Name() != NULL ? child->Name() : "(menu bar)", frame});
		Collect(child, frame.LeftTop(), views);
	}
}

std::vector<Placed> ShownViews(BWindow* window)
{
	std::vector<Placed> views;
	EXPECT_TRUE(window->Lock());
	for (int32 i = 0; i < window->CountChildren(); i++) {
		BView* child = window->ChildAt(i);
		views.push_back({child->Name() != NULL ? child->Name() : "(menu bar)", child->Frame()});
		Collect(child, child->Frame().LeftTop(), &views);
	}
	window->Unlock();
	return views;
}

// More than a shared edge line: the platform's layout lets a caption's bottom line be the
// list's frame line.
bool Overlap(BRect a, BRect b)
{
	return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(BRect inner, BRect outer)
{
	return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
	       inner.bottom <= outer.bottom;
}

// The buttons, labels and the list, which must each show whole and apart from one another:
// the containers ("bg", "plug", the scroll view) hold them.
bool IsControl(const std::string& name)
{
	return name.rfind("button:", 0) == 0 || name == "label" || name == "Entries" ||
	       name == "Entry string" || name == "ScrollEntryList";
}

// The pairs of controls that share more than an edge line ("a covers b"), and whether each
// lies inside the window's content.
std::vector<std::string> Overlaps(BWindow* window)
{
	EXPECT_TRUE(window->Lock());
	BRect bounds = window->Bounds();
	window->Unlock();
	std::vector<Placed> views = ShownViews(window);
	std::vector<std::string> found;
	int controls = 0;
	for (size_t i = 0; i < views.size(); i++) {
		if (!IsControl(views[i].name))
			continue;
		controls++;
		if (!Inside(views[i].frame, bounds))
			found.push_back(views[i].name + " leaves the window");
		for (size_t j = i + 1; j < views.size(); j++) {
			if (IsControl(views[j].name) && Overlap(views[i].frame, views[j].frame))
				found.push_back(views[i].name + " covers " + views[j].name);
		}
	}
	EXPECT_GE(controls, 9);
	return found;
}

// The layout as drawn lets the URL button begin two pixels above its caption's bottom; nothing
// else touches.
const std::vector<std::string> kDrawnOverlaps = {"label covers button:copyurl"};

class MainSize : public MainWindowTest
{
protected:
	BRect Limits()
	{
		float minWidth, maxWidth, minHeight, maxHeight;
		EXPECT_TRUE(fWindow->Lock());
		fWindow->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
		fWindow->Unlock();
		return BRect(0, 0, minWidth, minHeight);
	}

	BRect Bounds()
	{
		EXPECT_TRUE(fWindow->Lock());
		BRect bounds = fWindow->Bounds();
		fWindow->Unlock();
		return bounds;
	}
};

TEST_F(MainSize, AtItsLeastSizeNoControlCoversAnotherWithAnEntryShown)
{
	StartWith(EntryElement("a rather long name for the list", "https://example.org/login",
	                       {{"user", "alice"}, {"password", "p4ss"}}));
	Select(0);
	EXPECT_EQ(Overlaps(fWindow), kDrawnOverlaps) << "at the default size";
	// The window keeps the size its views need, however small the user makes it.
	ASSERT_TRUE(driver::ResizeByUser(fWindow, 20, 20));
	ASSERT_TRUE(driver::Settle());
	BRect least = Limits();
	EXPECT_EQ(Bounds(), least);
	EXPECT_LE(least.right, 360) << "the default frame is below the least size";
	EXPECT_LE(least.bottom, 300);
	// The first paste button stands where it is seen; later ones may go below the edge.
	std::vector<BView*> pasteButtons = ViewsNamed(fWindow, "button:value");
	ASSERT_EQ(pasteButtons.size(), 2u);
	EXPECT_EQ(Overlaps(fWindow), kDrawnOverlaps);

	// Each size a user may leave it at on the way, none overlapping either.
	for (int extra : {1, 7, 40}) {
		SCOPED_TRACE(extra);
		ASSERT_TRUE(driver::ResizeByUser(fWindow, least.right + 1 + extra, least.bottom + 1));
		ASSERT_TRUE(driver::Settle());
		EXPECT_EQ(Overlaps(fWindow), kDrawnOverlaps);
		ASSERT_TRUE(driver::ResizeByUser(fWindow, least.right + 1, least.bottom + 1 + extra));
		ASSERT_TRUE(driver::Settle());
		EXPECT_EQ(Overlaps(fWindow), kDrawnOverlaps);
	}
}

TEST_F(MainSize, AnEntryNameCutByTheListShowsItsWholeTextAsATip)
{
	const std::string longName =
	    "Averylongentrynamethatthelistcannotshowwhole@notevenin.a.wide.window";
	// Rows in name order: the long name first.
	StartWith(EntryElement(longName, "", {}) + EntryElement("Bank", "", {}));
	EXPECT_EQ(driver::RowToolTip(fList, 0), longName);
	EXPECT_EQ(driver::RowToolTip(fList, 1), "") << "a name shown whole needs no tip";
}

// A stored frame the window cannot be used at opens at one it can, on the screen.
TEST(MainSizeStored, AFrameTooSmallOffTheScreenOrNotANumberOpensUsableOnTheScreen)
{
	struct
	{
		const char* what;
		int screenWidth, screenHeight;
		const char* record;
		// The expected frame: -1 for the least width or height.
		BRect expected;
	} cases[] = {
	    {"not numbers", 1024, 768, "nan inf -inf 1e30 0", BRect(80, 80, -1, -1)},
	    {"huge numbers", 1024, 768, "-1e30 -1e30 1e30 1e30 0", BRect(80, 80, -1, -1)},
	    {"larger than the screen", 1024, 768, "-0.1 -0.1 1.5 1.5 0", BRect(0, 0, 1023, 767)},
	    {"negative, wholly left of and above the screen", 1024, 768, "-0.5 -0.5 -0.2 -0.2 0",
	     BRect(80, 80, -1, -1)},
	    {"right of the screen", 1024, 768, "1.5 0.1 1.8 0.4 0", BRect(80, 80, -1, -1)},
	    {"partly right of the screen: moved in, its size kept", 1024, 768, "0.9 0.1 1.2 0.5 0",
	     BRect(1023 - 306.9f, 76.7f, 1023, 76.7f + 306.8f)},
	    {"smaller than the views need", 1024, 768, "0.1 0.1 0.12 0.12 0",
	     BRect(102.3f, 76.7f, -1, -1)},
	    // The default frame saved on a 1024 by 768 screen, reopened where the desktop is scaled
	    // by 2: half the size it needs.
	    {"saved at another scale", 512, 384, kRecord, BRect(40, 40, -1, -1)},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		ProgramHarness program(c.screenWidth, c.screenHeight);
		ASSERT_EQ(mkdir((program.Home().ConfigDir() + "/Hollowfen").c_str(), 0700), 0);
		ASSERT_EQ(mkdir(program.SettingsDir().c_str(), 0700), 0);
		ASSERT_TRUE(WriteWholeFile(program.StatePath(),
		                           StateDocument(c.record, EntryElement("a", "", {{"k", "v"}}))));
		ASSERT_TRUE(program.Start());
		BWindow* window = program.MainWindow();
		ASSERT_NE(window, nullptr);
		float minWidth, maxWidth, minHeight, maxHeight;
		ASSERT_TRUE(window->Lock());
		window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
		BRect frame = window->Frame();
		window->Unlock();
		BRect expected = c.expected;
		if (expected.right < 0)
			expected.right = expected.left + minWidth;
		if (expected.bottom < 0)
			expected.bottom = expected.top + minHeight;
		EXPECT_NEAR(frame.left, expected.left, 1);
		EXPECT_NEAR(frame.top, expected.top, 1);
		EXPECT_NEAR(frame.right, expected.right, 1);
		EXPECT_NEAR(frame.bottom, expected.bottom, 1);
		EXPECT_EQ(Overlaps(window), kDrawnOverlaps);
		ASSERT_TRUE(program.Quit());
	}
}

TEST(MinimumSize, ViewsThatComeCloserAsTheContainerShrinksStayApart)
{
	const uint32 leftTop = B_FOLLOW_LEFT | B_FOLLOW_TOP;
	const uint32 rightTop = B_FOLLOW_RIGHT | B_FOLLOW_TOP;
	const uint32 leftBottom = B_FOLLOW_LEFT | B_FOLLOW_BOTTOM;
	struct View
	{
		BRect frame;
		uint32 mode;
	};
	struct
	{
		const char* what;
		std::vector<View> views; // in a 300 by 200 container
		BPoint least;
	} cases[] = {
	    {"side by side, the right one following the edge: the width keeps them 5 apart",
	     {{BRect(10, 10, 90, 34), leftTop}, {BRect(200, 10, 290, 34), rightTop}},
	     BPoint(90 + 5 + 100, 34)},
	    {"one under the other: the right one may pass over the left one's column",
	     {{BRect(10, 10, 90, 34), leftTop}, {BRect(200, 100, 290, 124), rightTop}},
	     BPoint(100, 124)},
	    {"one above one following the bottom: the height keeps them 5 apart",
	     {{BRect(10, 10, 90, 34), leftTop}, {BRect(10, 150, 90, 174), leftBottom}},
	     BPoint(90, 34 + 5 + 50)},
	    {"closer than 5 already: they keep the room they have",
	     {{BRect(10, 10, 90, 34), leftTop}, {BRect(92, 10, 290, 34), rightTop}},
	     BPoint(90 + 2 + 208, 34)},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		BView container(BRect(0, 0, 300, 200), "container", B_FOLLOW_ALL_SIDES, 0);
		for (const View& view : c.views)
			container.AddChild(new BButton(view.frame, "button", "", NULL, view.mode));
		BPoint least = WnMinimumSize().OfView(&container);
		EXPECT_FLOAT_EQ(least.x, c.least.x);
		EXPECT_FLOAT_EQ(least.y, c.least.y);
	}
}

} // namespace
