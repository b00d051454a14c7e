// Frames and resizing: the inclusive BRect on real widgets, every resizing mode on a resize by
// the user and by the program, a frame set while the window is minimized or hidden, the scroll
// view around a list, and a screenshot of a layout like the program's main window.

#include "app_fixture.h"

#include <Button.h>
#include <ListItem.h>
#include <ListView.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Screen.h>
#include <ScrollView.h>
#include <String.h>
#include <StringView.h>
#include <View.h>

#include "DisplayHook.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QListView>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

namespace {

// Adds nothing to AppFixture; it only gives the tests below their group name.
class ViewLayout : public AppFixture
{
};

// Where a widget really is, in pixels, in its parent.
QRect Pixels(BView* view)
{
	// Filled in by the display's side through the reference, so RunSync has to be done before the
	// return. A view without a widget leaves it a null rectangle, which no expected frame matches.
	QRect result;
	display::RunSync([view, &result] {
		if (QWidget* widget = display::WidgetOf(display::PeerOf(view)))
			result = widget->geometry();
	});
	return result;
}

// A BRect's width is right minus left, one less than the pixels it covers: 10 to 109 has width 99
// but covers 100 columns. The program's side is checked with BRect, Qt's side with QRect, which
// counts pixels.
TEST_F(ViewLayout, AFrameCoversItsRightAndBottomEdges)
{
	BView* view = new BView(BRect(10, 20, 109, 69), "v", B_FOLLOW_NONE, B_WILL_DRAW);
	RecordingWindow* window =
	    ShowWindow(BRect(80, 80, 440, 380), "w", [view](BWindow* w) { w->AddChild(view); });
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(BRect(80, 80, 440, 380), window->Frame());
	EXPECT_EQ(BRect(0, 0, 360, 300), window->Bounds());
	EXPECT_EQ(BRect(10, 20, 109, 69), view->Frame());
	EXPECT_EQ(BRect(0, 0, 99, 49), view->Bounds());
	window->MoveTo(100, 50);
	// Takes width and height in the BRect sense: from (100, 50) this puts the right edge at 499
	// and the bottom at 399, which is 400 by 350 pixels in Qt.
	window->ResizeTo(399, 349);
	EXPECT_EQ(BRect(100, 50, 499, 399), window->Frame());
	window->Unlock();
	EXPECT_EQ(QRect(10, 20, 100, 50), Pixels(view));
	QRect content;
	display::RunSync(
	    [window, &content] { content = display::WidgetOf(display::PeerOf(window))->geometry(); });
	EXPECT_EQ(QRect(100, 50, 400, 350), content);
}

// One resizing mode and its expected result. The name becomes the end of the test's name, so it
// may hold only letters and digits.
struct ModeCase
{
	const char* name;
	uint32 mode;
	BRect after; // the child's frame once the parent grew by 40 by 30
};

class ResizingModes : public AppFixture, public ::testing::WithParamInterface<ModeCase>
{
};

// A child at (10, 20, 59, 49) in a 200 by 100 window that grows to 240 by 130.
TEST_P(ResizingModes, TheChildKeepsItsDistancesToTheNamedEdges)
{
	const ModeCase& c = GetParam();
	BView* child = new BView(BRect(10, 20, 59, 49), "child", c.mode, B_WILL_DRAW);
	// The same child one level deeper, in a parent that follows all sides.
	BView* parent = new BView(BRect(0, 0, 199, 99), "parent", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	BView* nested = new BView(BRect(10, 20, 59, 49), "nested", c.mode, B_WILL_DRAW);
	// The parent grows from 200 by 100 to 240 by 130 together with the window, so the nested child
	// sees the same growth as the direct one and must end at the same frame.
	parent->AddChild(nested);
	RecordingWindow* window = ShowWindow(BRect(50, 50, 249, 149), "w", [&](BWindow* w) {
		w->AddChild(child);
		w->AddChild(parent);
	});

	// By the user, through Qt's resize.
	ASSERT_TRUE(driver::ResizeByUser(window, 240, 130));
	ASSERT_TRUE(window->Lock());
	// ResizeByUser counts pixels, so the window grew by 40 and 30. An edge that follows right or
	// bottom moves by that much, the others stay: right and top turns 10..59 into 50..99 across,
	// while left and right together keep 10 and move only 59 to 99.
	EXPECT_EQ(c.after, child->Frame());
	EXPECT_EQ(c.after, nested->Frame());
	// And back, by the program: every distance is restored.
	window->ResizeTo(199, 99);
	// Going back to the exact starting frame shows that a resize leaves no rounding or drift
	// behind that would add up over many resizes.
	EXPECT_EQ(BRect(10, 20, 59, 49), child->Frame());
	EXPECT_EQ(BRect(10, 20, 59, 49), nested->Frame());
	window->Unlock();
}

// Two cases expect an unmoved child: left with top, and none, which behaves the same here. The
// lambda names each run after its case, so a failure names the mode and not just an index.
INSTANTIATE_TEST_SUITE_P(
    Modes, ResizingModes,
    ::testing::Values(
        ModeCase{"LeftTop", B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 20, 59, 49)},
        ModeCase{"None", B_FOLLOW_NONE, BRect(10, 20, 59, 49)},
        ModeCase{"RightTop", B_FOLLOW_RIGHT | B_FOLLOW_TOP, BRect(50, 20, 99, 49)},
        ModeCase{"LeftBottom", B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, BRect(10, 50, 59, 79)},
        ModeCase{"RightBottom", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(50, 50, 99, 79)},
        ModeCase{"LeftRightTop", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 20, 99, 49)},
        ModeCase{"LeftTopBottom", B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(10, 20, 59, 79)},
        ModeCase{"RightTopBottom", B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM, BRect(50, 20, 99, 79)},
        ModeCase{"LeftRightBottom", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, BRect(10, 50, 99, 79)},
        ModeCase{"AllSides", B_FOLLOW_ALL_SIDES, BRect(10, 20, 99, 79)}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

// Lets the display's event loop deliver what the platform has reported, as it does between
// requests. Socket notifiers wait, so that no request runs inside this one.
void DeliverPlatformEvents()
{
	display::RunSync([] { QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers); });
}

// The two ways to put a window aside; both must keep a frame set in the meantime.
struct AsideCase
{
	const char* name;
	bool minimize; // or hide
};

class WindowAside : public AppFixture, public ::testing::WithParamInterface<AsideCase>
{
};

TEST_P(WindowAside, AFrameSetMeanwhileStandsWhenThePlatformReportsAndWhenTheWindowIsBack)
{
	// The frame the requests below add up to: moved to (100, 50), then 400 and 350 added for the
	// right and bottom edges.
	const BRect set(100, 50, 500, 400);
	RecordingWindow* window = ShowWindow(BRect(10, 20, 209, 169), "w");
	// Lets the reports from showing the window arrive first, so that the ones still pending later
	// come from the requests below.
	ASSERT_TRUE(driver::Settle());
	bool minimize = GetParam().minimize;
	// One run of requests with nothing delivered between them: the platform's report of the
	// first move is still on its way when the window is put aside and given its frame.
	display::RunSync([window, minimize] {
		// This position is the bait. If its late report were taken as news, the frame would fall
		// back to (30, 40) instead of staying at (100, 50).
		window->MoveTo(30, 40);
		if (minimize)
			window->Minimize(true);
		else
			window->Hide();
		window->MoveTo(100, 50);
		window->ResizeTo(400, 350);
	});
	DeliverPlatformEvents();
	ASSERT_TRUE(window->Lock());
	// First check, with the window still aside: the delivered reports must not have replaced the
	// frame the program set.
	EXPECT_EQ(set, window->Frame());
	if (minimize)
		window->Minimize(false);
	else
		window->Show();
	window->Unlock();
	// Bringing the window back makes the platform report again, so deliver those reports too
	// before the second check.
	DeliverPlatformEvents();

	ASSERT_TRUE(window->Lock());
	EXPECT_FALSE(window->IsMinimized());
	EXPECT_EQ(set, window->Frame());
	window->Unlock();
	// Where the platform has put the window.
	BRect placed;
	display::RunSync([window, &placed] {
		QWidget* widget = display::WidgetOf(display::PeerOf(window));
		// Without a native window there is no position to read. The rectangle then keeps its
		// invalid default and the comparison below fails, where using the null handle would crash.
		if (widget == nullptr || widget->windowHandle() == nullptr)
			return;
		QRect r = widget->windowHandle()->geometry();
		// From Qt's position and pixel count to inclusive edges: x 100 with width 401 gives a
		// right edge of 500.
		placed = BRect(r.x(), r.y(), r.x() + r.width() - 1, r.y() + r.height() - 1);
	});
	EXPECT_EQ(set, placed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowAside, ::testing::Values(AsideCase{"Minimized", true}, AsideCase{"Hidden", false}),
    [](const ::testing::TestParamInfo<AsideCase>& info) { return info.param.name; });

TEST_F(ViewLayout, AResizeBeforeTheWindowIsShownMovesTheViewsToo)
{
	BView* right = new BView(BRect(150, 10, 189, 29), "right", B_FOLLOW_RIGHT | B_FOLLOW_TOP, 0);
	// Built directly and not with ShowWindow, because the resize has to come before Show.
	RecordingWindow* window = new RecordingWindow(&fJournal, BRect(0, 0, 199, 99), "w");
	window->AddChild(right);
	window->ResizeTo(299, 99);
	// The window grew by 100 in width only, so both side edges of the view move from 150 and 189
	// to 250 and 289. The frame must be right at once, before there is anything on screen.
	EXPECT_EQ(BRect(250, 10, 289, 29), right->Frame());
	window->Show();
	ASSERT_TRUE(driver::WaitForLooper(window));
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(BRect(250, 10, 289, 29), right->Frame());
	window->Unlock();
	// The widget has to start out at the moved place: 250 to 289 is 40 pixels, 10 to 29 is 20.
	EXPECT_EQ(QRect(250, 10, 40, 20), Pixels(right));
}

TEST_F(ViewLayout, AFractionalFrameReadsBackAsGivenAndFollowsAResize)
{
	// Qt's widget geometry is in whole pixels, so the half pixel survives only if the view keeps
	// its own frame and does not read it back from the widget.
	BView* view = new BView(BRect(71.5, 85, 145, 105), "v", B_FOLLOW_LEFT_RIGHT, 0);
	RecordingWindow* window =
	    ShowWindow(BRect(0, 0, 149, 249), "w", [view](BWindow* w) { w->AddChild(view); });
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(BRect(71.5, 85, 145, 105), view->Frame());
	window->ResizeTo(159, 249);
	// The window grew by 10, so the right edge goes from 145 to 155 while the left one keeps its
	// fraction.
	EXPECT_EQ(BRect(71.5, 85, 155, 105), view->Frame());
	window->Unlock();
}

TEST_F(ViewLayout, TheScrollBarsLieOutsideTheListsFrame)
{
	BListView* list =
	    new BListView(BRect(5, 16, 172, 209), "list", B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL_SIDES);
	// The frame line adds 1 on each side and a bar 14 more at the right and bottom. The list's 5,
	// 16, 172, 209 thus becomes 4, 15, 172 + 1 + 14 = 187 and 209 + 1 + 14 = 224.
	BScrollView* scroll =
	    new BScrollView("scroll", list, B_FOLLOW_ALL_SIDES, 0, true, true, B_FANCY_BORDER);
	// The scroll view grows by the frame line and the 14-pixel bars.
	EXPECT_EQ(BRect(4, 15, 187, 224), scroll->Frame());
	RecordingWindow* window =
	    ShowWindow(BRect(80, 80, 440, 380), "w", [scroll](BWindow* w) { w->AddChild(scroll); });
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(BRect(4, 15, 187, 224), scroll->Frame());
	// The list keeps the size the program gave it.
	EXPECT_EQ(168, list->Bounds().Width() + 1);
	EXPECT_EQ(194, list->Bounds().Height() + 1);
	window->Unlock();

	// Qt's viewport, where the rows are drawn, is exactly the list's frame.
	QRect viewport, vertical, horizontal;
	display::RunSync([list, &viewport, &vertical, &horizontal] {
		QListView* widget = static_cast<QListView*>(display::WidgetOf(display::PeerOf(list)));
		QWidget* scrollWidget = widget->parentWidget();
		// Mapped to the parent of the scroll view, the coordinates in which the list's frame was
		// given, so the two can be compared directly.
		QPoint origin = widget->viewport()->mapTo(scrollWidget->parentWidget(), QPoint(0, 0));
		viewport = QRect(origin, widget->viewport()->size());
		vertical = widget->verticalScrollBar()->geometry();
		horizontal = widget->horizontalScrollBar()->geometry();
	});
	EXPECT_EQ(QRect(5, 16, 168, 194), viewport);
	EXPECT_EQ(14, vertical.width());
	EXPECT_EQ(14, horizontal.height());

	ASSERT_TRUE(driver::ResizeByUser(window, 401, 331));
	ASSERT_TRUE(window->Lock());
	// 401 by 331 pixels is 40 and 30 more than the window had. The scroll view takes all of it,
	// and since the bars keep their thickness the list grows by the same: 168 to 208 across.
	EXPECT_EQ(BRect(4, 15, 227, 254), scroll->Frame());
	EXPECT_EQ(208, list->Bounds().Width() + 1);
	window->Unlock();
}

TEST_F(ViewLayout, TheScreenFrameIncludesItsLastPixel)
{
	BScreen screen;
	QRect geometry;
	display::RunSync([&geometry] { geometry = QGuiApplication::primaryScreen()->geometry(); });
	// Qt gives a size in pixels while BRect names the last pixel, hence the minus one: a screen
	// 800 wide starting at 0 ends at 799.
	EXPECT_EQ(BRect(geometry.x(), geometry.y(), geometry.x() + geometry.width() - 1,
	                geometry.y() + geometry.height() - 1),
	          screen.Frame());
	RecordingWindow* window = ShowWindow(BRect(10, 10, 109, 109), "w");
	// Asking for the screen by way of a window must give the same answer as asking for the default
	// one.
	EXPECT_EQ(screen.Frame(), BScreen(window).Frame());
}

TEST_F(ViewLayout, TruncateStringCutsTheEndWithAnEllipsisOnlyWhenTheTextDoesNotFit)
{
	BView* view = new BView(BRect(0, 0, 99, 99), "v", B_FOLLOW_NONE, 0);
	RecordingWindow* window =
	    ShowWindow(BRect(0, 0, 199, 199), "w", [view](BWindow* w) { w->AddChild(view); });
	ASSERT_TRUE(window->Lock());
	const char* text = "user name for the web site";
	float full = view->StringWidth(text);
	// A guard for the cases below: half of the full width must still leave room for an ellipsis
	// and some text.
	ASSERT_GT(full, 50);
	EXPECT_LT(view->StringWidth("user"), full);

	struct Case
	{
		float width;
		bool cut;
	} cases[] = {{full + 10, false}, {full, false}, {full - 1, true}, {full / 2, true}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.width);
		BString string(text);
		view->TruncateString(&string, B_TRUNCATE_END, c.width);
		if (!c.cut) {
			EXPECT_STREQ(text, string.String());
			continue;
		}
		std::string cut = string.String();
		// The three UTF-8 bytes of the single character U+2026, not three dots.
		const std::string ellipsis = "\xE2\x80\xA6";
		// The subtraction below is unsigned and would wrap around for a shorter string.
		ASSERT_GE(cut.size(), ellipsis.size());
		EXPECT_EQ(ellipsis, cut.substr(cut.size() - ellipsis.size()));
		std::string kept = cut.substr(0, cut.size() - ellipsis.size());
		// Position 0 means that the kept part is a prefix of the text. An empty one passes too, as
		// when only the ellipsis fits.
		EXPECT_EQ(0u, std::string(text).find(kept)) << "not the start of the text: " << cut;
		// The limit holds for the whole result, so room for the ellipsis has to be taken from the
		// text.
		EXPECT_LE(view->StringWidth(string.String()), c.width);
	}
	// Bytes that are not UTF-8 come back unchanged when they fit.
	BString raw("a\xff"
	            "b");
	view->TruncateString(&raw, B_TRUNCATE_END, 500);
	// The literal is in two pieces because a hex escape takes every hex digit that follows, and b
	// is one.
	EXPECT_STREQ("a\xff"
	             "b",
	             raw.String());
	window->Unlock();
}

// The main window's layout at its default frame: every caption must show whole. The PNG is
// kept in the build folder for a look.
TEST_F(ViewLayout, AMainWindowLikeLayoutShowsItsCaptionsUnclipped)
{
	// The right and bottom edges of the window's bounds, not pixel counts: the window is 361 by
	// 301 pixels.
	const float W = 360, H = 300;
	// Reaches one past the window's right edge, so it is 362 pixels wide and 17 high; the geometry
	// check at the end expects this and not the window's width.
	BMenuBar* bar = new BMenuBar(BRect(0, 0, W + 1, 16), NULL, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
	                             B_ITEMS_IN_ROW, false);
	BMenu* file = new BMenu("File");
	file->AddItem(new BMenuItem("About", new BMessage(B_ABOUT_REQUESTED), 'A'));
	file->AddSeparatorItem();
	file->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q'));
	bar->AddItem(file);
	// Starts at 17, just below the bar's last row, 16. All views added to it are placed relative
	// to that corner.
	BView* bg = new BView(BRect(0, 17, W, H - 14), "bg", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	bg->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	BListView* list = new BListView(BRect(5, 16, 172, H - 91), "EntryList");
	BScrollView* scroll =
	    new BScrollView("ScrollEntryList", list, B_FOLLOW_ALL_SIDES, 0, true, true);
	bg->AddChild(scroll);
	// Fills the corner where the two scroll bars meet: with H at 300 it spans 174..187 and
	// 211..224, 14 by 14 pixels, ending at the scroll view's right and bottom edges.
	BView* plug = new BView(BRect(174, H - 89, 187, H - 76), "entry plug",
	                        B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, 0);
	plug->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	bg->AddChild(plug);
	bg->AddChild(new BStringView(BRect(5, 5, 172, 15), "Entries", "Entries"));
	bg->AddChild(new BStringView(BRect(5, H - 70, 172, H - 60), "Entry string", "12 items"));
	// One width for all three buttons, taken from the wider of these two captions plus 20 for the
	// space around it, so it adapts to the font in use.
	float B = std::max(bg->StringWidth("Remove"), bg->StringWidth("Change")) + 20;
	const char* labels[] = {"Add", "Change", "Remove"};
	std::vector<BButton*> buttons;
	for (int i = 0; i < 3; i++) {
		// Each button starts 5 after the right edge of the one before: 5, B + 10, 2B + 15.
		float left = 5 + i * (B + 5);
		buttons.push_back(new BButton(BRect(left, H - 55, left + B, H - 31), labels[i], labels[i],
		                              new BMessage('btn0' + i), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM));
		bg->AddChild(buttons.back());
	}
	float t1 = bg->StringWidth("Go to website");
	bg->AddChild(new BStringView(BRect(192, 5, 192 + t1 + 5, 15), "label", "Go to website",
	                             B_FOLLOW_RIGHT | B_FOLLOW_TOP));
	buttons.push_back(new BButton(BRect(192, 13, W - 5, 37), "button:copyurl",
	                              "https://example.org", new BMessage('cpyU'),
	                              B_FOLLOW_RIGHT | B_FOLLOW_TOP));
	bg->AddChild(buttons.back());
	float t2 = bg->StringWidth("Copy to paste buffer");
	bg->AddChild(new BStringView(BRect(192, 47, 192 + t2 + 5, 57), "label", "Copy to paste buffer",
	                             B_FOLLOW_RIGHT | B_FOLLOW_TOP));
	buttons.push_back(new BButton(BRect(192, 57, W - 5, 81), "button:value", "password",
	                              new BMessage('pstV'), B_FOLLOW_RIGHT | B_FOLLOW_TOP));
	bg->AddChild(buttons.back());
	// Kept because a BListView does not own its items; the test has to delete them itself at the
	// end.
	std::vector<BStringItem*> rows;
	for (const char* name : {"bank", "mail", "shop with a long name that does not fit"}) {
		rows.push_back(new BStringItem(name));
		list->AddItem(rows.back());
	}
	RecordingWindow* window =
	    ShowWindow(BRect(80, 80, 80 + W, 80 + H), "Wrennick", [&](BWindow* w) {
		    w->AddChild(bar);
		    w->AddChild(bg);
		    w->SetKeyMenuBar(bar);
	    });

	std::string path = std::string(WN_TEST_OUTPUT_DIR) + "/main_window_layout.png";
	ASSERT_TRUE(driver::Screenshot(window, path));
	QImage shot(QString::fromStdString(path));
	// A shot of any other size would mean that the layout was not captured at its default frame.
	ASSERT_EQ(QSize(361, 301), shot.size());

	// Each caption's text fits inside its widget with room to spare, in the plain font.
	display::RunSync([&] {
		// Fonts and widget sizes are read on the display's side, where the widgets live. The
		// checks are EXPECT, since a failing ASSERT would only leave the lambda and not the test.
		for (BButton* button : buttons) {
			QWidget* widget = display::WidgetOf(display::PeerOf(button));
			QFontMetrics metrics(widget->font());
			QString label = QString::fromUtf8(button->Label());
			// The 8 spare pixels leave room for the button's own edges, which also take up part of
			// the widget's width.
			EXPECT_LE(metrics.horizontalAdvance(label) + 8, widget->width()) << button->Label();
			EXPECT_LE(metrics.height(), widget->height()) << button->Label();
		}
		QWidget* menu = display::WidgetOf(display::PeerOf(bar));
		EXPECT_EQ(QRect(0, 0, 362, 17), menu->geometry());
		// Only ascent plus descent has to fit in the bar's 17 pixels, which is what the glyphs
		// themselves need.
		EXPECT_LE(QFontMetrics(menu->font()).ascent() + QFontMetrics(menu->font()).descent(), 17);
	});
	ASSERT_TRUE(window->Lock());
	for (BStringItem* row : rows) {
		// Removed before it is deleted, so the list never holds a pointer to a freed item. The
		// lock around the loop keeps the window's thread from using the list halfway through.
		list->RemoveItem(row);
		delete row;
	}
	window->Unlock();
}

} // namespace
