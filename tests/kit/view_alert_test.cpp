// Alerts as the user meets them: a dialog of the display's own that shows its text and
// buttons, answers a waiting Go() or posts "which" to a target, and never holds the display.
// Clicks and keys go through the dialog's window, as a user's would.

#include "app_fixture.h"

#include <Alert.h>
#include <Invoker.h>

#include "DisplayHook.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>

namespace {

const BRect kFrame(100, 100, 399, 299);
// An upper bound only: a wait ends as soon as the answer is there, so the full time is spent just
// when a test fails.
const std::chrono::milliseconds kAnswerTimeout(30 * 1000);

// Atomic because alerts are created on one thread and may be deleted on another, as with GoThread,
// while the test reads the count.
std::atomic<int> gAlertsAlive{0};
std::atomic<int> gInvokersAlive{0};

// Counts itself, so that a test sees Go() delete it.
class TrackedAlert : public BAlert
{
public:
	TrackedAlert(const char* title, const char* text, const char* button0,
	             const char* button1 = NULL, const char* button2 = NULL,
	             button_width width = B_WIDTH_AS_USUAL, alert_type type = B_INFO_ALERT)
	    : BAlert(title, text, button0, button1, button2, width, type)
	{
		gAlertsAlive++;
	}
	~TrackedAlert() override { gAlertsAlive--; }
};

// Counts itself as TrackedAlert does, to show that an invoker given to Go() lives until the answer
// and is deleted after it.
class TrackedInvoker : public BInvoker
{
public:
	TrackedInvoker(BMessage* message, const BHandler* handler) : BInvoker(message, handler)
	{
		gInvokersAlive++;
	}
	~TrackedInvoker() override { gInvokersAlive--; }
};

// A synchronous Go() on a thread of the test, as a window's looper would call it. Left
// unanswered by a failing test, it ends the application, which answers it.
class GoThread
{
public:
	// The alert must come from new, as Go() deletes it. Set its shortcuts before handing it over,
	// and don't touch it afterwards.
	explicit GoThread(BAlert* alert)
	{
		fThread = std::thread([this, alert] {
			// Called without the mutex, so that Answered() can look at the state while Go() is
			// still waiting.
			int32 which = alert->Go();
			// The answer and the flag change under one lock, so whoever sees fDone set also finds
			// the matching fWhich.
			std::lock_guard<std::mutex> hold(fMutex);
			fWhich = which;
			fDone = true;
			fChanged.notify_all();
		});
	}
	~GoThread()
	{
		// An unanswered Go() would keep join() waiting for good. be_app is checked because a test
		// may have ended the application already.
		if (!Answered(std::chrono::milliseconds(0)) && be_app != NULL)
			be_app->PostMessage(B_QUIT_REQUESTED);
		// Needed on every path: destroying a std::thread that is still joinable terminates the
		// program.
		fThread.join();
	}

	// Zero milliseconds makes this a plain look at the state. The predicate covers an answer that
	// came before the wait began, as well as a wake-up without one.
	bool Answered(std::chrono::milliseconds within)
	{
		std::unique_lock<std::mutex> hold(fMutex);
		return fChanged.wait_for(hold, within, [this] { return fDone; });
	}
	// Meaningful once Answered() has returned true; until then it gives the starting value.
	int32 Which()
	{
		std::lock_guard<std::mutex> hold(fMutex);
		return fWhich;
	}

private:
	std::mutex fMutex;
	std::condition_variable fChanged;
	bool fDone = false;
	// Neither a button's index (0 to 2) nor the -1 that Go() returns when the application ends, so
	// a missing answer can't be taken for either.
	int32 fWhich = -2;
	std::thread fThread;
};

// On the display thread: the shown alert with that title, and its buttons left to right.
QWidget* AlertWidget(const char* title)
{
	// The property tells alerts from the other top-level windows, and the visibility check passes
	// over a dialog that is hidden but not yet deleted. The first match wins, so alerts open
	// together in a test need different titles.
	for (QWidget* widget : QApplication::topLevelWidgets()) {
		if (widget->property("wnAlert").isValid() && widget->isVisible() &&
		    widget->windowTitle() == QString::fromUtf8(title))
			return widget;
	}
	return nullptr;
}

std::vector<QPushButton*> ButtonsOf(QWidget* alert)
{
	std::vector<QPushButton*> buttons;
	for (QPushButton* button : alert->findChildren<QPushButton*>())
		buttons.push_back(button);
	// findChildren() follows the object tree, not the screen. Sorting by x makes a button's place
	// in the vector its place in the row, which the tests compare with the index order.
	std::sort(buttons.begin(), buttons.end(),
	          [](QPushButton* a, QPushButton* b) { return a->geometry().x() < b->geometry().x(); });
	return buttons;
}

class Alerts : public AppFixture
{
protected:
	// The counters are global, so a count left over from a failed test would otherwise carry into
	// the next one.
	void SetUp() override
	{
		gAlertsAlive = 0;
		gInvokersAlive = 0;
		AppFixture::SetUp();
	}
};

TEST_F(Alerts, ShowsItsTitleTextAndButtonsInIndexOrderAtTheBottomRight)
{
	const char* text = "The entry \"Mail\" has changed.\nSave it before closing?";
	GoThread answer(new TrackedAlert("Save changes", text, "Cancel", "Don't save", "Save & close"));
	ASSERT_TRUE(driver::WaitForAlert("Save changes"));
	// No button has been pressed yet, and the BAlert is already gone: the dialog on the screen
	// lives on without it while Go() waits.
	EXPECT_EQ(0, gAlertsAlive.load()) << "Go() deletes the alert";
	EXPECT_EQ(text, driver::AlertText("Save changes"));
	EXPECT_EQ((std::vector<std::string>{"Cancel", "Don't save", "Save & close"}),
	          driver::AlertButtons("Save changes"));
	EXPECT_FALSE(answer.Answered(std::chrono::milliseconds(0)));

	// Widgets are looked at on the display thread. An ASSERT in here leaves just the lambda, not
	// the test, so the lines after RunSync() still run.
	display::RunSync([text] {
		QWidget* alert = AlertWidget("Save changes");
		ASSERT_NE(nullptr, alert);
		// Named by its title; the text is the label's alone, so that it is read once.
		EXPECT_EQ(QString("Save changes"), alert->accessibleName());
		EXPECT_EQ(QString(), alert->accessibleDescription());
		QLabel* label = alert->findChild<QLabel*>("wnAlertText");
		ASSERT_NE(nullptr, label);
		EXPECT_EQ(QString::fromUtf8(text), label->accessibleName());
		std::vector<QPushButton*> buttons = ButtonsOf(alert);
		ASSERT_EQ(3u, buttons.size());
		const char* labels[3] = {"Cancel", "Don't save", "Save & close"};
		for (size_t i = 0; i < buttons.size(); i++) {
			QPushButton* button = buttons[i];
			EXPECT_EQ(QString::fromUtf8(labels[i]), button->accessibleName());
			// One row, below the text, 24 pixels high; only the last is the default.
			EXPECT_EQ(buttons[0]->geometry().top(), button->geometry().top());
			EXPECT_GT(button->geometry().top(), label->geometry().bottom());
			EXPECT_EQ(24, button->height());
			EXPECT_EQ(i == 2, button->isDefault()) << labels[i];
		}
		// At the right: no farther from the right edge than the first is from the left one.
		int rightGap = alert->width() - 1 - buttons[2]->geometry().right();
		// QRect::right() is the last pixel inside, hence the "- 1" in rightGap: in an alert 300
		// wide, a button at x 214 that is 75 wide ends at 288 and leaves 299 - 288 = 11 pixels.
		EXPECT_LE(rightGap, buttons[0]->geometry().left());
		EXPECT_LE(rightGap, 16);
		EXPECT_EQ(buttons[2], alert->focusWidget()) << "the default button has the focus";
	});

	ASSERT_TRUE(driver::ClickAlertButton("Save changes", "Don't save"));
	ASSERT_TRUE(answer.Answered(kAnswerTimeout));
	EXPECT_EQ(1, answer.Which());
	EXPECT_FALSE(driver::AlertShown("Save changes"));
}

TEST_F(Alerts, AClickedButtonAnswersGoWithItsIndex)
{
	// The labels go to the alert in this order; click is the label to press and index the answer
	// Go() must give for it.
	struct Case
	{
		const char* buttons[3];
		const char* click;
		int32 index;
	};
	const Case cases[] = {
	    {{"OK", NULL, NULL}, "OK", 0},
	    {{"Quit", "Try again", NULL}, "Quit", 0},
	    {{"Quit", "Try again", NULL}, "Try again", 1},
	    {{"A", "B", "C"}, "A", 0},
	    {{"A", "B", "C"}, "B", 1},
	    {{"A", "B", "C"}, "C", 2},
	    // A missing label ends the buttons there, so the indices stay the arguments' positions.
	    {{"A", NULL, "C"}, "A", 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.click);
		// Destroyed at the end of each round, which joins its thread. The next alert can therefore
		// reuse the title without two of them being open.
		GoThread answer(
		    new TrackedAlert("Choose", "Pick one.", c.buttons[0], c.buttons[1], c.buttons[2]));
		ASSERT_TRUE(driver::WaitForAlert("Choose"));
		// Counts up to the first missing label: {"A", NULL, "C"} gives 1, although a third label
		// was passed.
		size_t count = c.buttons[1] == NULL ? 1 : c.buttons[2] == NULL ? 2 : 3;
		EXPECT_EQ(count, driver::AlertButtons("Choose").size());
		// A label that isn't there is reported as a failed click and must leave the alert open, as
		// the real click after it needs it.
		EXPECT_FALSE(driver::ClickAlertButton("Choose", "no such button"));
		ASSERT_TRUE(driver::ClickAlertButton("Choose", c.click));
		ASSERT_TRUE(answer.Answered(kAnswerTimeout));
		EXPECT_EQ(c.index, answer.Which());
	}
	EXPECT_EQ(0, gAlertsAlive.load());
}

TEST_F(Alerts, KeysPressTheDefaultTheFocusedOrTheShortcutButton)
{
	// A shortcutButton of -1 sets no shortcut. The keys are pressed in order, and the last one is
	// what answers.
	struct Case
	{
		const char* name;
		int32 shortcutButton;
		char shortcut;
		std::vector<const char*> keys;
		int32 index;
	};
	// The focus starts on the default, index 2, so Tab moves it to 0 and then 1, and Shift+Tab
	// from 2 to 1. After the same single Tab, Return still answers 2 while Space answers 0, which
	// tells the default button from the focused one. In the "X" case an answer of 2 shows that X
	// pressed nothing and left the alert to Return.
	const Case cases[] = {
	    {"Enter presses the last button", -1, 0, {"Return"}, 2},
	    {"the keypad's Enter too", -1, 0, {"Enter"}, 2},
	    {"Enter stays with the default when the focus moves", -1, 0, {"Tab", "Return"}, 2},
	    {"Space presses the focused button, first the default", -1, 0, {"Space"}, 2},
	    {"Tab goes left to right, from the last to the first", -1, 0, {"Tab", "Space"}, 0},
	    {"Tab twice", -1, 0, {"Tab", "Tab", "Space"}, 1},
	    {"Shift+Tab goes back", -1, 0, {"Shift+Tab", "Space"}, 1},
	    {"a shortcut character", 1, 'd', {"D"}, 1},
	    {"a shortcut in the other case", 0, 'K', {"K"}, 0},
	    {"a key that is no shortcut does nothing", 0, 'k', {"X", "Return"}, 2},
	    {"a B_ENTER shortcut takes Enter from the default", 0, B_ENTER, {"Return"}, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		BAlert* alert = new TrackedAlert("Keys", "Press a key.", "Keep", "Discard", "Save");
		if (c.shortcutButton >= 0)
			alert->SetShortcut(c.shortcutButton, c.shortcut);
		GoThread answer(alert);
		ASSERT_TRUE(driver::WaitForAlert("Keys"));
		for (const char* key : c.keys)
			ASSERT_TRUE(driver::PressAlertKey("Keys", key)) << key;
		ASSERT_TRUE(answer.Answered(kAnswerTimeout));
		EXPECT_EQ(c.index, answer.Which());
	}
}

TEST_F(Alerts, EscapeAndTheCloseBoxPressTheEscapeButtonOrNothing)
{
	// Without a B_ESCAPE button neither answers; the alert stays until a button is pressed.
	{
		// The block ends this alert's thread before the next part starts.
		GoThread answer(new TrackedAlert("Stays", "Text", "A", "B"));
		ASSERT_TRUE(driver::WaitForAlert("Stays"));
		ASSERT_TRUE(driver::PressAlertKey("Stays", "Escape"));
		ASSERT_TRUE(driver::PressAlertCloseBox("Stays"));
		display::Fence();
		// The wait gives a wrong answer time to arrive; looking at once could miss one still on
		// its way.
		EXPECT_FALSE(answer.Answered(std::chrono::milliseconds(200)));
		EXPECT_TRUE(driver::AlertShown("Stays"));
		ASSERT_TRUE(driver::ClickAlertButton("Stays", "A"));
		ASSERT_TRUE(answer.Answered(kAnswerTimeout));
		EXPECT_EQ(0, answer.Which());
	}
	// With one, both press it, not the default.
	for (bool closeBox : {false, true}) {
		SCOPED_TRACE(closeBox ? "close box" : "Escape");
		BAlert* alert = new TrackedAlert("Escapes", "Text", "Keep", "Cancel", "Save");
		// Button 1 is neither the first nor the default, so an answer of 1 can come from the
		// B_ESCAPE shortcut alone.
		alert->SetShortcut(1, B_ESCAPE);
		GoThread answer(alert);
		ASSERT_TRUE(driver::WaitForAlert("Escapes"));
		if (closeBox)
			ASSERT_TRUE(driver::PressAlertCloseBox("Escapes"));
		else
			ASSERT_TRUE(driver::PressAlertKey("Escapes", "Escape"));
		ASSERT_TRUE(answer.Answered(kAnswerTimeout));
		EXPECT_EQ(1, answer.Which());
		EXPECT_FALSE(driver::AlertShown("Escapes"));
	}
	EXPECT_EQ(0, gAlertsAlive.load());
}

TEST_F(Alerts, AnAsynchronousGoPostsWhichToTheInvokersTarget)
{
	RecordingWindow* window = ShowWindow(kFrame, "target");
	BMessage* message = new BMessage('ansr');
	message->AddString("entry", "Mail");
	BAlert* alert = new TrackedAlert("Async", "Text", "First", "Second", "Third");
	// This form returns at once with a status, not an index. The alert is deleted by then, as the
	// next check shows, while the dialog stays open and the answer comes later as a message.
	EXPECT_EQ(B_OK, alert->Go(new TrackedInvoker(message, window)));
	EXPECT_EQ(0, gAlertsAlive.load());
	ASSERT_TRUE(driver::WaitForAlert("Async"));
	EXPECT_EQ(1, gInvokersAlive.load()) << "the invoker waits for the answer";

	ASSERT_TRUE(driver::ClickAlertButton("Async", "Second"));
	// The click posts the message rather than delivering it, so the journal is read only after
	// things have settled.
	ASSERT_TRUE(driver::Settle());
	std::vector<Received> got = fJournal.Of("target", 'ansr');
	ASSERT_EQ(1u, got.size());
	// Starts at a value no button has, so that a failed lookup can't pass for the expected 1.
	int32 which = -1;
	EXPECT_EQ(B_OK, got[0].copy.FindInt32("which", &which));
	EXPECT_EQ(1, which);
	// The program's own fields must survive: "which" is added to the message given to the invoker,
	// beside "entry".
	const char* entry = NULL;
	EXPECT_EQ(B_OK, got[0].copy.FindString("entry", &entry));
	EXPECT_STREQ("Mail", entry);
	EXPECT_EQ(0, gInvokersAlive.load());
	EXPECT_FALSE(driver::AlertShown("Async"));

	// Without an invoker the alert answers nobody, and goes all the same.
	alert = new TrackedAlert("Unheard", "Text", "OK");
	EXPECT_EQ(B_OK, alert->Go(NULL));
	ASSERT_TRUE(driver::WaitForAlert("Unheard"));
	ASSERT_TRUE(driver::PressAlertKey("Unheard", "Return"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_FALSE(driver::AlertShown("Unheard"));
	// Still the one message from the first alert: the alert without an invoker posted nothing to
	// the window.
	EXPECT_EQ(1u, fJournal.Of("target", 'ansr').size());
	EXPECT_EQ(0, gAlertsAlive.load());
}

TEST_F(Alerts, TheDisplayNeverWaitsForTheTargetNorForAWaitingLooper)
{
	// A window's looper waits in Go(); the display goes on serving, here another alert.
	RecordingWindow* asker = ShowWindow(kFrame, "asker");
	RecordingWindow* other = ShowWindow(BRect(450, 100, 749, 299), "other");
	// Stays at -2 until Go() returns on the asker's thread, which shows below that this looper is
	// still waiting.
	std::atomic<int32> answer{-2};
	// The looper's own thread uses fOnMessage, so it is set with the window locked.
	ASSERT_TRUE(asker->Lock());
	// Runs in the asker's looper, which handles nothing more until "Blocking" is answered.
	asker->fOnMessage = [&answer](BMessage* message) {
		if (message->what == 'ask!')
			answer = (new BAlert("Blocking", "Text", "No", "Yes"))->Go();
	};
	asker->Unlock();
	asker->PostMessage('ask!');
	ASSERT_TRUE(driver::WaitForAlert("Blocking"));

	// The target is held locked: the press posts and returns all the same.
	EXPECT_EQ(
	    B_OK,
	    (new BAlert("Posted", "Text", "A", "B"))->Go(new BInvoker(new BMessage('ansr'), other)));
	ASSERT_TRUE(driver::WaitForAlert("Posted"));
	// With the lock held here, the other window can't handle its message. If the press waited for
	// the target, the click below would never return.
	ASSERT_TRUE(other->Lock());
	ASSERT_TRUE(driver::ClickAlertButton("Posted", "B"));
	EXPECT_FALSE(driver::AlertShown("Posted"));
	// Posted but not yet handled; the count becomes 1 only after the unlock lets the looper run.
	EXPECT_EQ(0u, fJournal.Of("other", 'ansr').size());
	other->Unlock();
	ASSERT_TRUE(driver::WaitForLooper(other));
	ASSERT_EQ(1u, fJournal.Of("other", 'ansr').size());
	EXPECT_EQ(-2, answer.load());

	// Answered last, because the newer "Posted" was open over it. "Yes" is index 1.
	ASSERT_TRUE(driver::ClickAlertButton("Blocking", "Yes"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(1, answer.load());
}

TEST_F(Alerts, SeveralAlertsAreOpenAtOnceAndEachGetsItsOwnAnswer)
{
	// Waiting for this alert before opening the next fixes which of the two is the newer one, and
	// so which is modal over the other.
	GoThread first(new TrackedAlert("First", "One", "A", "B"));
	ASSERT_TRUE(driver::WaitForAlert("First"));
	GoThread second(new TrackedAlert("Second", "Two", "C", "D", "E"));
	ASSERT_TRUE(driver::WaitForAlert("Second"));
	EXPECT_TRUE(driver::AlertShown("First"));
	// The newer one is modal over the older: a click there reaches nothing.
	EXPECT_FALSE(driver::ClickAlertButton("First", "B"));
	EXPECT_FALSE(driver::PressAlertKey("First", "Return"));
	EXPECT_FALSE(first.Answered(std::chrono::milliseconds(100)));

	// "E" is index 2 and the first alert is later answered with 0, so answers that went to the
	// wrong thread would show.
	ASSERT_TRUE(driver::ClickAlertButton("Second", "E"));
	ASSERT_TRUE(second.Answered(kAnswerTimeout));
	EXPECT_EQ(2, second.Which());
	EXPECT_TRUE(driver::AlertShown("First"));
	EXPECT_FALSE(first.Answered(std::chrono::milliseconds(0)));
	ASSERT_TRUE(driver::ClickAlertButton("First", "A"));
	ASSERT_TRUE(first.Answered(kAnswerTimeout));
	EXPECT_EQ(0, first.Which());
}

TEST_F(Alerts, OpenAlertsAreAnsweredWithMinusOneWhenTheApplicationEnds)
{
	// Two waiting calls and one asynchronous alert are left open, so the end of the application
	// has to settle both kinds.
	GoThread first(new TrackedAlert("Left open", "One", "A", "B"));
	ASSERT_TRUE(driver::WaitForAlert("Left open"));
	GoThread second(new TrackedAlert("Also open", "Two", "C"));
	ASSERT_TRUE(driver::WaitForAlert("Also open"));
	RecordingWindow* window = ShowWindow(kFrame, "target");
	EXPECT_EQ(B_OK, (new TrackedAlert("Async open", "Three", "OK"))
	                    ->Go(new TrackedInvoker(new BMessage('ansr'), window)));
	ASSERT_TRUE(driver::WaitForAlert("Async open"));

	// Each dialog is deleted with the display, not left behind.
	static std::atomic<int> dialogsDeleted{0};
	// A static keeps its value when the test is repeated in the same process, so it is cleared
	// here.
	dialogsDeleted = 0;
	display::RunSync([] {
		for (const char* title : {"Left open", "Also open", "Async open"}) {
			QWidget* alert = AlertWidget(title);
			ASSERT_NE(nullptr, alert) << title;
			// Connected while the dialogs are still there. The lambda captures nothing, as it runs
			// long after this block has ended.
			QObject::connect(alert, &QObject::destroyed, [] { dialogsDeleted++; });
		}
	});

	App()->PostMessage(B_QUIT_REQUESTED);
	// The deletions happen while the application ends, so the counter is read only after this.
	ASSERT_TRUE(WaitForEnd());
	EXPECT_EQ(3, dialogsDeleted.load());
	ASSERT_TRUE(first.Answered(kAnswerTimeout));
	ASSERT_TRUE(second.Answered(kAnswerTimeout));
	EXPECT_EQ(-1, first.Which());
	EXPECT_EQ(-1, second.Which());
	EXPECT_EQ(0, gInvokersAlive.load()) << "the unanswered invoker goes with the display";

	// With no display at all, Go() answers at once.
	EXPECT_EQ(-1, (new TrackedAlert("Too late", "Text", "OK"))->Go());
	// Even when it fails, Go() takes both objects over: the checks below find neither the invoker
	// nor the alert alive.
	EXPECT_EQ(B_NO_INIT, (new TrackedAlert("Too late", "Text", "OK"))
	                         ->Go(new TrackedInvoker(new BMessage('ansr'), NULL)));
	EXPECT_EQ(0, gInvokersAlive.load());
	EXPECT_EQ(0, gAlertsAlive.load());
}

TEST_F(Alerts, ButtonWidthsFollowTheWidthMode)
{
	struct Case
	{
		button_width mode;
		const char* name;
	};
	for (Case c : {Case{B_WIDTH_AS_USUAL, "usual"}, Case{B_WIDTH_FROM_WIDEST, "widest"},
	               Case{B_WIDTH_FROM_LABEL, "label"}}) {
		SCOPED_TRACE(c.name);
		GoThread answer(
		    new TrackedAlert("Widths", "Text", "OK", "A much longer label", NULL, c.mode));
		ASSERT_TRUE(driver::WaitForAlert("Widths"));
		display::RunSync([&c] {
			QWidget* alert = AlertWidget("Widths");
			ASSERT_NE(nullptr, alert);
			std::vector<QPushButton*> buttons = ButtonsOf(alert);
			ASSERT_EQ(2u, buttons.size());
			int shortOne = buttons[0]->width(), longOne = buttons[1]->width();
			QFontMetrics metrics(buttons[1]->font());
			// True in all three modes: the button is wider than its text, so the label is never
			// cut.
			EXPECT_GT(longOne, metrics.horizontalAdvance(buttons[1]->text()));
			switch (c.mode) {
			case B_WIDTH_AS_USUAL:
				// The usual mode has a minimum of 75 pixels. "OK" needs less and is widened to it,
				// while the long label grows past it.
				EXPECT_GE(shortOne, 75);
				EXPECT_LT(shortOne, longOne);
				break;
			case B_WIDTH_FROM_WIDEST:
				// The widest label sets the width of both buttons, so "OK" gets as much room as
				// the long one.
				EXPECT_EQ(shortOne, longOne);
				break;
			case B_WIDTH_FROM_LABEL:
				// No minimum applies in this mode, so "OK" falls below the 75 pixels it gets in
				// the usual one.
				EXPECT_LT(shortOne, 75);
				break;
			}
		});
		ASSERT_TRUE(driver::ClickAlertButton("Widths", "OK"));
		ASSERT_TRUE(answer.Answered(kAnswerTimeout));
		EXPECT_EQ(0, answer.Which());
	}
}

TEST_F(Alerts, ALongTextWrapsUnclippedAboveReadableButtons)
{
	// The path has no space to break at, which makes it the hardest word to fit, and the empty
	// line adds a paragraph to the height.
	const char* text =
	    "The settings could not be saved in "
	    "/home/someone-with-a-long-name/.config/wrennick/state.tmp-20261222: No space left "
	    "on device.\n\nThe entries you "
	    "changed are still here. Free some space and try again, or quit without saving and "
	    "lose the changes made since the last save.";
	GoThread answer(new TrackedAlert("Wrennick", text, "Quit without saving", "Try again", NULL,
	                                 B_WIDTH_AS_USUAL, B_STOP_ALERT));
	ASSERT_TRUE(driver::WaitForAlert("Wrennick"));
	std::string path = std::string(WN_TEST_OUTPUT_DIR) + "/alert.png";
	// The picture is written to a file and read back, so the checks below compare what was really
	// drawn with the dialog's size.
	ASSERT_TRUE(driver::AlertScreenshot("Wrennick", path));
	QImage shot(QString::fromStdString(path));
	ASSERT_FALSE(shot.isNull());

	display::RunSync([&shot] {
		QWidget* alert = AlertWidget("Wrennick");
		ASSERT_NE(nullptr, alert);
		EXPECT_EQ(alert->size(), shot.size());
		QLabel* label = alert->findChild<QLabel*>("wnAlertText");
		ASSERT_NE(nullptr, label);
		// Wrapped, not cut: the label is as high as its text needs at its width, and not
		// wider than the screen would like.
		EXPECT_GE(label->height(), label->heightForWidth(label->width()));
		EXPECT_LE(alert->width(), 600);
		QFontMetrics textMetrics(label->font());
		// More than three lines high, which shows that the text did wrap and was given the room
		// for it.
		EXPECT_GT(label->height(), 3 * textMetrics.height());
		// Words are never cut: the longest, a path, fits the width.
		for (const QString& word : label->text().split(QRegularExpression("\\s+")))
			EXPECT_LE(textMetrics.horizontalAdvance(word), label->width()) << word.toStdString();
		for (QPushButton* button : ButtonsOf(alert)) {
			QFontMetrics metrics(button->font());
			// Asks for 8 pixels beyond the text, so that the label does not touch the button's
			// edges.
			EXPECT_LE(metrics.horizontalAdvance(button->text()) + 8, button->width())
			    << button->text().toStdString();
			// The whole button must lie inside the dialog; a long text must not push the row past
			// the bottom edge.
			EXPECT_TRUE(alert->rect().contains(button->geometry()));
		}
	});

	ASSERT_TRUE(driver::ClickAlertButton("Wrennick", "Try again"));
	ASSERT_TRUE(answer.Answered(kAnswerTimeout));
	EXPECT_EQ(1, answer.Which());
}

} // namespace
