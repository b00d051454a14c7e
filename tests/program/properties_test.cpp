// The entry editor, driven offscreen as a user would: its layout, where it opens, what OK sends
// to the window that opened it, and the ways it closes without sending.

#include <gtest/gtest.h>

#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <Message.h>
#include <Messenger.h>
#include <Screen.h>
#include <TextControl.h>
#include <View.h>
#include <Window.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Driver.h"
#include "TempHome.h"
#include "WnEntryPropertiesWindow.h"

#include <ostream>

// Frames print as rectangles in failure messages.
void PrintTo(const BRect& r, std::ostream* os)
{
	*os << "BRect(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

const uint32 kNewEntry = 'newE';
// This code travels both ways. Posted to the editor it fills the fields with an existing entry,
// and after OK the opener gets the same kind of message back, so EntryMessage() and Decode() share
// one layout.
const uint32 kEntryMessage = 'etry';
// The frame the main window asks for: 320 by 250.
const BRect kRequestedFrame(100, 100, 420, 350);

// The key comes first and the value second, and every expected list of rows or pairs relies on
// that order.
typedef std::pair<std::string, std::string> Pair;

// The question asked before what was typed is dropped.
const char* const kDiscardTitle = "Discard Changes";

// The application runs its loop on a thread of its own, so that the test's thread can act as
// the user. The whole run has one private settings folder.
class AppEnvironment : public testing::Environment
{
public:
	void SetUp() override
	{
		// The folder is made before the application exists and dropped only after its thread has
		// ended, so it is there for the application's whole life.
		fHome.reset(new TempHome);
		std::promise<void> started;
		std::future<void> ready = started.get_future();
		// Run() blocks this thread until the application quits, and the application object lives
		// on this thread's stack, so it is destroyed here before the join in TearDown() returns.
		fThread = std::thread([&started] {
			BApplication app("application/x-vnd.HFN-Wrennick-properties-test", B_MULTIPLE_LAUNCH);
			started.set_value();
			app.Run();
		});
		// Without this wait a test could create a window before the application object exists,
		// which windows need.
		ready.wait();
	}

	void TearDown() override
	{
		// The quit request makes Run() return. Only then can the join finish, and only after the
		// join is the settings folder released.
		be_app_messenger.SendMessage(B_QUIT_REQUESTED);
		fThread.join();
		fHome.reset();
	}

private:
	std::unique_ptr<TempHome> fHome;
	std::thread fThread;
};

// The initialiser runs before main(), so the environment is registered when the tests start.
// GoogleTest takes ownership of the object and deletes it, so nothing here may do so.
testing::Environment* const gAppEnvironment = testing::AddGlobalTestEnvironment(new AppEnvironment);

// Stands in for the main window: it opens the editor and keeps every entry message it gets.
class OpenerWindow : public BWindow
{
public:
	explicit OpenerWindow(BRect frame)
	    : BWindow(frame, "Opener", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, B_NOT_ZOOMABLE)
	{
	}

	// This runs in the window's own thread while the test reads from another, hence the lock. The
	// message is stored as a copy because the looper deletes the one it dispatched once this
	// method returns.
	void MessageReceived(BMessage* message) override
	{
		if (message->what != kEntryMessage) {
			BWindow::MessageReceived(message);
			return;
		}
		std::lock_guard<std::mutex> guard(fMutex);
		fReceived.push_back(*message);
	}

	// The list is returned as a copy, so the caller can inspect it without the lock. It holds only
	// what the window has already handled, so callers first wait with driver::WaitForLooper().
	std::vector<BMessage> Received()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		return fReceived;
	}

private:
	// Guards fReceived, which the window's thread writes and the test's thread reads.
	std::mutex fMutex;
	std::vector<BMessage> fReceived;
};

// What an entry message carries, read field by field.
struct EntryFields
{
	// The flags tell a field that is absent from one that is present but empty; the string alone
	// would be empty in both cases.
	bool hasName = false;
	std::string name;
	bool hasUrl = false;
	std::string url;
	std::vector<Pair> pairs;
};

// Keys and values are two parallel arrays in the message, joined by index. The strings found point
// into the message's own data, so they are copied into the result, which can then outlive the
// message.
EntryFields Decode(const BMessage& message)
{
	EntryFields fields;
	const char* text;
	if (message.FindString("name", &text) == B_OK) {
		fields.hasName = true;
		fields.name = text;
	}
	if (message.FindString("url", &text) == B_OK) {
		fields.hasUrl = true;
		fields.url = text;
	}
	const char* value;
	// The first index without a key ends the loop. A key with no value at the same index adds no
	// pair.
	for (int32 i = 0; message.FindString("key", i, &text) == B_OK; i++) {
		if (message.FindString("value", i, &value) == B_OK)
			fields.pairs.push_back(Pair(text, value));
	}
	return fields;
}

// Builds a message on the heap that the caller must dispose of: OpenEditor() deletes the one it is
// given, while a test that posts one itself deletes it afterwards. A NULL url leaves the field out
// altogether, whereas an empty string would add an empty field.
BMessage* EntryMessage(const char* name, const char* url, const std::vector<Pair>& pairs)
{
	BMessage* message = new BMessage(kEntryMessage);
	message->AddString("name", name);
	if (url != NULL)
		message->AddString("url", url);
	for (const Pair& pair : pairs) {
		message->AddString("key", pair.first.c_str());
		message->AddString("value", pair.second.c_str());
	}
	return message;
}

// Every pair is distinct, so a lost, doubled or swapped one shows in a comparison.
// NumberedPairs(7) runs from key0/value0 to key6/value6.
std::vector<Pair> NumberedPairs(int count)
{
	std::vector<Pair> pairs;
	for (int i = 0; i < count; i++)
		pairs.push_back(Pair("key" + std::to_string(i), "value" + std::to_string(i)));
	return pairs;
}

// Closes a window that is still open; safe when it has already gone.
void CloseIfOpen(const BMessenger& messenger)
{
	// LockTarget() fails when the window has gone or the messenger was never set. On success it
	// leaves the window locked, so the window cannot vanish between this check and the Quit()
	// below.
	if (!messenger.LockTarget())
		return;
	BLooper* looper = NULL;
	messenger.Target(&looper);
	// Quit() must be called with the looper locked and ends the window together with its lock, so
	// there is no Unlock(). It does not go through QuitRequested(), so an editor holding unsaved
	// text closes here without asking.
	looper->Quit();
}

// Polls every 10 ms for at most 5 seconds and returns false if the window is still there. It looks
// only at the messenger, since the window's pointer may no longer be used once the window has
// closed.
bool WaitUntilGone(const BMessenger& messenger)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (messenger.IsValid()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return true;
}

// Holds the two windows of a test. A window deletes itself when it quits, so the plain pointers
// say nothing about whether it still exists; the messengers are what tells an open window from a
// closed one.
class PropertiesTest : public testing::Test
{
protected:
	// Runs after a failed assertion too, so a test that stops halfway leaves no window behind for
	// the next one.
	void TearDown() override { CloseWindows(); }

	// Tests that loop over cases call this at the end of each turn, because OpenEditor()
	// overwrites the pointers and messengers and the earlier windows could then no longer be
	// reached. A second call finds nothing to lock and does no harm.
	void CloseWindows()
	{
		CloseIfOpen(fEditorMessenger);
		CloseIfOpen(fOpenerMessenger);
		fEditor = NULL;
		fOpener = NULL;
	}

	// As the main window does it: create the editor beside the opener, post the configure
	// message, show it.
	void OpenEditor(BMessage* configure)
	{
		// Takes ownership of the configure message. The assertion at the end leaves only this
		// helper when it fails, not the test that called it.
		fOpener = new OpenerWindow(BRect(40, 40, 239, 339));
		fOpenerMessenger = BMessenger(fOpener, fOpener);
		fOpener->Show();
		fEditor = new WnEntryPropertiesWindow(kRequestedFrame, fOpener);
		fEditorMessenger = BMessenger(fEditor, fEditor);
		// PostMessage() sends a copy, so the caller's message can be deleted straight away. The
		// copy is queued before the window is shown.
		fEditor->PostMessage(configure);
		delete configure;
		fEditor->Show();
		ASSERT_TRUE(driver::Settle());
	}

	// The background's text controls of that name, top to bottom.
	std::vector<BTextControl*> Controls(const char* name)
	{
		// Several controls share a name, such as the five called "textctrl:key", and FindView()
		// would give only the first, so the children are walked instead. The result follows the
		// order of the children. The pointers are used after the lock is released and hold only
		// while the editor is open.
		std::vector<BTextControl*> found;
		if (!fEditorMessenger.LockTarget())
			return found;
		BView* background = fEditor->FindView("bg");
		for (int32 i = 0; background != NULL && i < background->CountChildren(); i++) {
			BView* child = background->ChildAt(i);
			// The background also holds labels and buttons; the cast leaves out whatever is not a
			// text control.
			BTextControl* control = dynamic_cast<BTextControl*>(child);
			if (control != NULL && strcmp(child->Name(), name) == 0)
				found.push_back(control);
		}
		fEditor->Unlock();
		return found;
	}

	// Returns NULL both when the index is past the last control of that name and when the editor
	// has closed, so a test can check one result for either.
	BTextControl* Control(const char* name, size_t index = 0)
	{
		std::vector<BTextControl*> controls = Controls(name);
		return index < controls.size() ? controls[index] : NULL;
	}

	// Controls() takes and releases its own lock, and the lock is then taken again to read the
	// texts. A closed editor gives an empty list, which differs from a list of empty strings.
	std::vector<std::string> Texts(const char* name)
	{
		std::vector<BTextControl*> controls = Controls(name);
		std::vector<std::string> texts;
		if (!fEditorMessenger.LockTarget())
			return texts;
		for (BTextControl* control : controls)
			texts.push_back(control->Text());
		fEditor->Unlock();
		return texts;
	}

	std::string Title()
	{
		if (!fEditorMessenger.LockTarget())
			return "(closed)";
		// The title is copied while the window is locked, since the pointer belongs to the window
		// and could change or go after the unlock.
		std::string title = fEditor->Title();
		fEditor->Unlock();
		return title;
	}

	// The tests count on typing replacing the whole content, so an empty text clears a field, and
	// on the focus staying in the field typed into. A failed assertion here ends only this helper.
	void Type(const char* name, size_t index, const char* text)
	{
		BTextControl* control = Control(name, index);
		ASSERT_NE(control, nullptr) << name << " " << index;
		ASSERT_TRUE(driver::Type(control, text));
	}

	// Clicks OK, waits for the editor to close and for the opener to take what it was sent.
	std::vector<BMessage> PressOk()
	{
		// These are EXPECT checks because GoogleTest's ASSERT macros need a function that returns
		// nothing. The opener must still be open, as its looper is waited for and its list read at
		// the end.
		EXPECT_TRUE(driver::Click(fEditor, "button:OK"));
		EXPECT_TRUE(WaitUntilGone(fEditorMessenger)) << "OK left the editor open";
		// The editor can be gone while its message still waits in the opener's queue; reading the
		// list without this wait could miss it.
		EXPECT_TRUE(driver::WaitForLooper(fOpener));
		return fOpener->Received();
	}

	OpenerWindow* fOpener = NULL;
	WnEntryPropertiesWindow* fEditor = NULL;
	BMessenger fOpenerMessenger;
	BMessenger fEditorMessenger;
};

TEST_F(PropertiesTest, BuildsEveryViewAtItsPlaceInA320By250Window)
{
	// No opener: the requested frame is used as it stands. The window is never shown.
	fEditor = new WnEntryPropertiesWindow(kRequestedFrame, NULL);
	// The messenger is what TearDown() uses to close the window, even though the window is not
	// shown in this test.
	fEditorMessenger = BMessenger(fEditor, fEditor);

	EXPECT_EQ(fEditor->Frame(), kRequestedFrame);
	// A BRect includes its right and bottom edges: 420 - 100 gives a width of 320, which covers
	// 321 pixels.
	EXPECT_EQ(fEditor->Bounds(), BRect(0, 0, 320, 250));
	EXPECT_STREQ(fEditor->Title(), "WnEntryWindow");
	EXPECT_EQ(fEditor->Look(), B_TITLED_WINDOW_LOOK);
	EXPECT_EQ(fEditor->Feel(), B_NORMAL_WINDOW_FEEL);
	// Resizable.
	EXPECT_EQ(fEditor->Flags(), uint32(B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS));

	BView* background = fEditor->FindView("bg");
	ASSERT_NE(background, nullptr);
	EXPECT_EQ(background->Frame(), BRect(0, 0, 320, 250));
	EXPECT_EQ(background->ResizingMode(), uint32(B_FOLLOW_ALL_SIDES));

	// Label and button sizes depend on the font, so the expected frames are computed from measured
	// widths rather than written as fixed numbers.
	auto width = [background](const char* text) { return background->StringWidth(text); };
	// Both buttons take the width of the longer label. With "Cancel" 40 wide, each button is 60
	// wide: OK runs from 182 to 242 and Cancel from 252 to 312, which leaves a gap of 10.
	float buttonWidth = width("Cancel") + 20;
	const uint32 leftTop = B_FOLLOW_LEFT | B_FOLLOW_TOP;
	const uint32 grows = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP;
	const uint32 rightTop = B_FOLLOW_RIGHT | B_FOLLOW_TOP;
	struct
	{
		const char* name;
		BRect frame;
		uint32 mode;
	} views[] = {
	    {"Name", BRect(5, 5, width("Name") + 10, 15), leftTop},
	    {"text:name", BRect(4, 15, 315, 35), grows},
	    {"URL", BRect(5, 40, width("URL") + 10, 50), leftTop},
	    {"text:url", BRect(4, 50, 315, 70), grows},
	    {"Key", BRect(5, 75, width("Key") + 10, 85), leftTop},
	    {"Value", BRect(157.5, 75, 162.5 + width("Value"), 85), leftTop},
	    {"button:OK", BRect(302 - 2 * buttonWidth, 215, 302 - buttonWidth, 240), rightTop},
	    {"button:Cancel", BRect(312 - buttonWidth, 215, 312, 240), rightTop},
	};
	// Each of these names is expected once, so FindView() is enough here; the rows share their
	// names and are checked separately below.
	for (const auto& expected : views) {
		SCOPED_TRACE(expected.name);
		BView* view = background->FindView(expected.name);
		ASSERT_NE(view, nullptr);
		EXPECT_EQ(view->Parent(), background);
		EXPECT_EQ(view->Frame(), expected.frame);
		EXPECT_EQ(view->ResizingMode(), expected.mode);
	}

	// The five rows, top row first: key column up to 152.5, value column from 156.5.
	std::vector<BTextControl*> keys = Controls("textctrl:key");
	std::vector<BTextControl*> values = Controls("textctrl:value");
	ASSERT_EQ(keys.size(), 5u);
	ASSERT_EQ(values.size(), 5u);
	for (int row = 0; row < 5; row++) {
		SCOPED_TRACE("row " + std::to_string(row));
		// Rows are 25 apart and 20 high. Row 0 starts at 85 and row 4 at 185, so the last one ends
		// at 205, 10 above the buttons.
		float top = 85 + 25 * row;
		EXPECT_EQ(keys[row]->Frame(), BRect(4, top, 152.5, top + 20));
		EXPECT_EQ(values[row]->Frame(), BRect(156.5, top, 315, top + 20));
		EXPECT_EQ(keys[row]->ResizingMode(), leftTop);
		EXPECT_EQ(values[row]->ResizingMode(), grows);
	}

	// Every field shows only its edit area and starts empty.
	std::vector<BTextControl*> fields = {Control("text:name"), Control("text:url")};
	fields.insert(fields.end(), keys.begin(), keys.end());
	fields.insert(fields.end(), values.begin(), values.end());
	for (BTextControl* field : fields) {
		SCOPED_TRACE(field->Name());
		// A divider at 0 gives the control's label no width, so the edit area fills the whole
		// frame.
		EXPECT_EQ(field->Divider(), 0);
		EXPECT_STREQ(field->Text(), "");
		EXPECT_EQ(field->Message(), nullptr);
	}
}

// The default button is what Enter presses from a text field, so these two checks decide that
// Enter leaves the editor rather than sending the entry.
TEST_F(PropertiesTest, CancelIsTheDefaultButtonAndOkIsNot)
{
	fEditor = new WnEntryPropertiesWindow(kRequestedFrame, NULL);
	fEditorMessenger = BMessenger(fEditor, fEditor);

	BButton* cancel = dynamic_cast<BButton*>(fEditor->FindView("button:Cancel"));
	BButton* ok = dynamic_cast<BButton*>(fEditor->FindView("button:OK"));
	ASSERT_NE(cancel, nullptr);
	ASSERT_NE(ok, nullptr);
	EXPECT_TRUE(cancel->IsDefault());
	EXPECT_FALSE(ok->IsDefault());
	EXPECT_EQ(fEditor->DefaultButton(), cancel);
	EXPECT_STREQ(cancel->Label(), "Cancel");
	EXPECT_STREQ(ok->Label(), "OK");
}

TEST_F(PropertiesTest, OpensBesideItsOpenerWhereThereIsRoomOnItsScreen)
{
	BRect s = BScreen().Frame();
	ASSERT_GE(s.Width(), 400);
	ASSERT_GE(s.Height(), 400);
	const float w = kRequestedFrame.Width();
	const float h = kRequestedFrame.Height();

	// The cases cover right, left, above, below and, when no side has room, the requested
	// position. In the first four the opener ends 120 below the screen's top, and 120 + 10 + 250 =
	// 380 fits in the height asserted above, so they also show that a place at the side is
	// preferred to one below. The corner functions capture nothing, as a plain function pointer
	// requires, so they read kRequestedFrame instead of w and h.
	struct
	{
		const char* where;
		BRect opener;
		// The expected left-top corner; the size is always the requested one.
		BPoint (*corner)(BRect opener);
	} cases[] = {
	    {"room on the right", BRect(s.left + 20, s.top + 20, s.left + 220, s.top + 120),
	     [](BRect p) { return BPoint(p.right + 10, p.top); }},
	    {"right edge exactly on the screen's edge",
	     BRect(s.left + 20, s.top + 20, s.right - w - 10, s.top + 120),
	     [](BRect p) { return BPoint(p.right + 10, p.top); }},
	    {"opener at the screen's right edge",
	     BRect(s.right - 220, s.top + 20, s.right - 20, s.top + 120),
	     [](BRect p) { return BPoint(p.left - 10 - kRequestedFrame.Width(), p.top); }},
	    {"left edge exactly on the screen's edge",
	     BRect(s.left + w + 10, s.top + 20, s.right - 20, s.top + 120),
	     [](BRect p) { return BPoint(p.left - 10 - kRequestedFrame.Width(), p.top); }},
	    {"opener as wide as the screen at its bottom",
	     BRect(s.left + 20, s.bottom - 100, s.right - 20, s.bottom - 20),
	     [](BRect p) { return BPoint(p.left, p.top - 10 - kRequestedFrame.Height()); }},
	    {"opener as wide as the screen at its top",
	     BRect(s.left + 20, s.top + 20, s.right - 20, s.top + 100),
	     [](BRect p) { return BPoint(p.left, p.bottom + 10); }},
	    {"opener filling the screen", BRect(s.left + 20, s.top + 20, s.right - 20, s.bottom - 20),
	     [](BRect) { return kRequestedFrame.LeftTop(); }},
	};
	// The two exact cases show that touching the screen's edge still counts as fitting. On a
	// screen from 0 to 1023 the opener's right edge is 1023 - 320 - 10 = 693, and the editor then
	// runs from 703 to 1023.
	for (const auto& c : cases) {
		SCOPED_TRACE(c.where);
		fOpener = new OpenerWindow(c.opener);
		fOpenerMessenger = BMessenger(fOpener, fOpener);
		fEditor = new WnEntryPropertiesWindow(kRequestedFrame, fOpener);
		fEditorMessenger = BMessenger(fEditor, fEditor);

		BPoint corner = c.corner(c.opener);
		EXPECT_EQ(fEditor->Frame(), BRect(corner.x, corner.y, corner.x + w, corner.y + h));
		CloseWindows();
	}
}

// A row is sent only when both its key and its value are filled, and an empty URL is left out of
// the message instead of being sent as an empty string.
TEST_F(PropertiesTest, OkSendsTheNameTheUrlAndTheFullRowsInRowOrder)
{
	struct Case
	{
		const char* what;
		const char* name;
		const char* url;
		std::vector<Pair> rows; // what is typed into rows 1 to 5
		EntryFields expected;
	};
	// In the second case rows 2 and 4 are half filled, so five typed rows come back as three pairs
	// in row order. The third case shows that a blank is content: nothing is trimmed, and a name
	// of two spaces is accepted.
	Case cases[] = {
	    {"a name alone", "Bank", "", {}, {true, "Bank", false, "", {}}},
	    {"rows 1, 3 and 5 full, 2 without value, 4 without key",
	     "Mail",
	     "https://mail.example",
	     {{"user", "alice"}, {"half", ""}, {"pass", "s3cret"}, {"", "lonely"}, {"pin", "1234"}},
	     {true,
	      "Mail",
	      true,
	      "https://mail.example",
	      {{"user", "alice"}, {"pass", "s3cret"}, {"pin", "1234"}}}},
	    {"blanks are a name, taken as typed",
	     "  ",
	     "",
	     {{" ", "x y"}},
	     {true, "  ", false, "", {{" ", "x y"}}}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		OpenEditor(new BMessage(kNewEntry));
		EXPECT_EQ(Title(), "Add Entry");
		Type("text:name", 0, c.name);
		Type("text:url", 0, c.url);
		// A case may give fewer than five rows; the remaining ones stay as the new entry left
		// them, empty.
		for (size_t row = 0; row < c.rows.size(); row++) {
			Type("textctrl:key", row, c.rows[row].first.c_str());
			Type("textctrl:value", row, c.rows[row].second.c_str());
		}

		std::vector<BMessage> received = PressOk();
		// Exactly one message is expected, so sending the entry twice fails as surely as not
		// sending it.
		ASSERT_EQ(received.size(), 1u);
		EXPECT_EQ(received[0].what, kEntryMessage);
		EntryFields got = Decode(received[0]);
		EXPECT_EQ(got.hasName, c.expected.hasName);
		EXPECT_EQ(got.name, c.expected.name);
		EXPECT_EQ(got.hasUrl, c.expected.hasUrl);
		EXPECT_EQ(got.url, c.expected.url);
		EXPECT_EQ(got.pairs, c.expected.pairs);
		CloseWindows();
	}
}

TEST_F(PropertiesTest, AnEntryOfSevenPairsShowsFiveAndGetsAllSevenBack)
{
	// Two more than the five rows can show: key5 and key6 have no control and must still come back
	// after OK.
	std::vector<Pair> pairs = NumberedPairs(7);
	OpenEditor(EntryMessage("Forum", "https://forum.example", pairs));

	EXPECT_EQ(Title(), "Change Entry");
	EXPECT_EQ(Texts("text:name"), std::vector<std::string>{"Forum"});
	EXPECT_EQ(Texts("text:url"), std::vector<std::string>{"https://forum.example"});
	EXPECT_EQ(Texts("textctrl:key"),
	          (std::vector<std::string>{"key0", "key1", "key2", "key3", "key4"}));
	EXPECT_EQ(Texts("textctrl:value"),
	          (std::vector<std::string>{"value0", "value1", "value2", "value3", "value4"}));

	// The shown pairs stay editable; the two the rows cannot show follow them unchanged.
	Type("textctrl:value", 1, "changed");
	Type("textctrl:key", 4, "renamed");
	// The expected list gets the same two edits as the window, so one comparison at the end covers
	// the changed rows, the untouched ones, the hidden pairs and their order.
	pairs[1].second = "changed";
	pairs[4].first = "renamed";

	std::vector<BMessage> received = PressOk();
	ASSERT_EQ(received.size(), 1u);
	EntryFields got = Decode(received[0]);
	EXPECT_EQ(got.name, "Forum");
	EXPECT_EQ(got.url, "https://forum.example");
	EXPECT_EQ(got.pairs, pairs);
}

TEST_F(PropertiesTest, NewEntryAfterChangeEntryEmptiesEveryFieldAndForgetsHiddenPairs)
{
	OpenEditor(EntryMessage("Forum", "https://forum.example", NumberedPairs(7)));
	ASSERT_EQ(Title(), "Change Entry");

	fEditor->PostMessage(kNewEntry);
	// The message is handled in the editor's thread, so the fields may be read only after its
	// looper has caught up.
	ASSERT_TRUE(driver::WaitForLooper(fEditor));

	EXPECT_EQ(Title(), "Add Entry");
	EXPECT_EQ(Texts("text:name"), std::vector<std::string>{""});
	EXPECT_EQ(Texts("text:url"), std::vector<std::string>{""});
	EXPECT_EQ(Texts("textctrl:key"), std::vector<std::string>(5, ""));
	EXPECT_EQ(Texts("textctrl:value"), std::vector<std::string>(5, ""));

	Type("text:name", 0, "Fresh");
	std::vector<BMessage> received = PressOk();
	ASSERT_EQ(received.size(), 1u);
	EntryFields got = Decode(received[0]);
	EXPECT_EQ(got.name, "Fresh");
	EXPECT_FALSE(got.hasUrl);
	// An empty list shows that key5 and key6 of the earlier entry were dropped too; had the editor
	// kept them, OK would have added them to the new entry.
	EXPECT_TRUE(got.pairs.empty());
}

TEST_F(PropertiesTest, ASecondEntryReplacesTheWholeContentOfTheFirst)
{
	OpenEditor(EntryMessage("Forum", "https://forum.example", NumberedPairs(7)));

	// Fewer pairs than before, so rows 3 to 5 have to be emptied, and no URL, so the old one must
	// be cleared rather than left standing.
	std::vector<Pair> two = {{"login", "bob"}, {"password", "hunter2"}};
	BMessage* second = EntryMessage("Shop", NULL, two);
	fEditor->PostMessage(second);
	delete second;
	ASSERT_TRUE(driver::WaitForLooper(fEditor));

	EXPECT_EQ(Title(), "Change Entry");
	EXPECT_EQ(Texts("text:name"), std::vector<std::string>{"Shop"});
	EXPECT_EQ(Texts("text:url"), std::vector<std::string>{""});
	EXPECT_EQ(Texts("textctrl:key"), (std::vector<std::string>{"login", "password", "", "", ""}));
	EXPECT_EQ(Texts("textctrl:value"), (std::vector<std::string>{"bob", "hunter2", "", "", ""}));

	std::vector<BMessage> received = PressOk();
	ASSERT_EQ(received.size(), 1u);
	EntryFields got = Decode(received[0]);
	EXPECT_EQ(got.name, "Shop");
	EXPECT_FALSE(got.hasUrl);
	// Equality with the two pairs also rules out the first entry's hidden pairs being appended
	// after them.
	EXPECT_EQ(got.pairs, two);
}

TEST_F(PropertiesTest, ChangeThenOkGivesBackEveryFieldByteForByte)
{
	// What a state file may hold: bytes that are not UTF-8, and values of any length.
	const std::string name = "Caf\xE9 \xFF";
	const std::string url = "http://caf\xE9.example/\x80";
	// At 100000 bytes this value is past the 64 KB limit for editing. Its first and last bytes
	// differ from the filler, so damage at either end shows up.
	std::string long_value(100000, 'v');
	long_value[0] = '\xE9';
	long_value[99999] = '\xFE';
	// The second literal is split because a hex escape takes in every hex digit that follows:
	// written in one piece, the c of "cret" would become part of the escape.
	std::vector<Pair> pairs = {{"pass\xE9", "s\xFF\xFE"
	                                        "cret"},
	                           {"long", long_value},
	                           {"lf", "two\nlines"}};
	BMessage* entry = EntryMessage(name.c_str(), url.c_str(), pairs);
	BMessage sent = *entry;
	OpenEditor(entry);
	ASSERT_EQ(Title(), "Change Entry");

	std::vector<BMessage> received = PressOk();
	ASSERT_EQ(received.size(), 1u);
	EntryFields got = Decode(received[0]);
	// Compared inside EXPECT_TRUE so that a failure prints a size instead of up to 100000 bytes,
	// some of them not valid text.
	EXPECT_TRUE(got.name == name) << got.name.size() << " bytes";
	EXPECT_TRUE(got.url == url);
	ASSERT_EQ(got.pairs.size(), pairs.size());
	for (size_t i = 0; i < pairs.size(); i++) {
		SCOPED_TRACE("pair " + std::to_string(i));
		EXPECT_TRUE(got.pairs[i].first == pairs[i].first);
		EXPECT_TRUE(got.pairs[i].second == pairs[i].second)
		    << got.pairs[i].second.size() << " bytes";
	}
}

TEST_F(PropertiesTest, AnEditedFieldGivesWhatWasTypedAndTheOthersTheirBytes)
{
	const std::string value = "caf\xE9";
	OpenEditor(EntryMessage("Shop\xA0", "http://shop.example", {{"user", value}, {"pin", "1"}}));

	// Only this one field is typed into. The name and the first value hold bytes that are not
	// valid UTF-8 and must come back unchanged, while this field gives the UTF-8 text that was
	// typed.
	Type("textctrl:value", 1, "na\xC3\xAFve 123");

	std::vector<BMessage> received = PressOk();
	ASSERT_EQ(received.size(), 1u);
	EntryFields got = Decode(received[0]);
	EXPECT_EQ(got.name, "Shop\xA0");
	EXPECT_EQ(got.url, "http://shop.example");
	EXPECT_EQ(got.pairs, (std::vector<Pair>{{"user", value}, {"pin", "na\xC3\xAFve 123"}}));
}

// Each control of that name, whether the user may edit it.
std::vector<bool> Enabled(const std::vector<BTextControl*>& controls, BWindow* window)
{
	// If the window cannot be locked the list stays empty, which matches none of the expected
	// lists. The controls must belong to this window and still exist.
	std::vector<bool> enabled;
	if (!window->Lock())
		return enabled;
	for (BTextControl* control : controls)
		enabled.push_back(control->IsEnabled());
	window->Unlock();
	return enabled;
}

// The text appended to a shortened field, starting with an ellipsis written as its three UTF-8
// bytes. It is display text only and must not turn up in what OK sends.
const char* const kTooLong = "\xE2\x80\xA6 (too long to edit here; kept as it is)";

TEST_F(PropertiesTest, AFieldTooLongToEditIsShownShortenedReadOnlyAndGivenBackWhole)
{
	// Up to 64 KB a field is edited as usual; past that it shows its first 200 bytes, cut
	// before a character's continuation byte, and says why.
	const std::string name(64 * 1024 + 1, 'n');
	// The two sides of the limit: 65536 bytes can still be edited, while the name above, with
	// 65537, cannot.
	const std::string fits(64 * 1024, 'f');
	// The single leading byte puts each two-byte character at an odd position. Bytes 199 and 200
	// then form one character, so a cut at 200 would split it and the shown text has to stop after
	// 199 bytes.
	std::string big = "a";
	while (big.size() < 2 * 1024 * 1024)
		big += "\xC3\xA9"; // an e with an accent, two bytes; byte 200 continues one
	const std::string key(100000, 'k');
	// The limit applies to each field on its own: the second row has a long value beside an
	// editable key, and the third a long key beside an editable value.
	std::vector<Pair> pairs = {{"fits", fits}, {"big", big}, {key, "v"}};
	OpenEditor(EntryMessage(name.c_str(), "http://long.example", pairs));

	EXPECT_EQ(Texts("text:name"), std::vector<std::string>{name.substr(0, 200) + kTooLong});
	EXPECT_EQ(Texts("textctrl:value"),
	          (std::vector<std::string>{fits, big.substr(0, 199) + kTooLong, "v", "", ""}));
	EXPECT_EQ(Texts("textctrl:key"),
	          (std::vector<std::string>{"fits", "big", key.substr(0, 200) + kTooLong, "", ""}));
	EXPECT_EQ(Enabled(Controls("text:name"), fEditor), std::vector<bool>{false});
	EXPECT_EQ(Enabled(Controls("textctrl:value"), fEditor),
	          (std::vector<bool>{true, false, true, true, true}));
	EXPECT_EQ(Enabled(Controls("textctrl:key"), fEditor),
	          (std::vector<bool>{true, true, false, true, true}));

	// What can be edited still is; the rest comes back as it was.
	Type("text:url", 0, "http://other.example");
	std::vector<BMessage> received = PressOk();
	ASSERT_EQ(received.size(), 1u);
	EntryFields got = Decode(received[0]);
	EXPECT_TRUE(got.name == name) << got.name.size() << " bytes";
	EXPECT_EQ(got.url, "http://other.example");
	ASSERT_EQ(got.pairs.size(), pairs.size());
	for (size_t i = 0; i < pairs.size(); i++) {
		EXPECT_TRUE(got.pairs[i] == pairs[i]) << "pair " << i << ": " << got.pairs[i].first.size()
		                                      << " and " << got.pairs[i].second.size() << " bytes";
	}
}

TEST_F(PropertiesTest, AnEntryAfterOneTooLongToEditCanBeEditedWholeAgain)
{
	// At 70000 bytes both the name and the first value are over the limit, so both fields are
	// read-only before the second entry arrives.
	OpenEditor(
	    EntryMessage(std::string(70000, 'n').c_str(), NULL, {{"big", std::string(70000, 'v')}}));
	BMessage* second = EntryMessage("Shop", NULL, {{"login", "bob"}});
	fEditor->PostMessage(second);
	delete second;
	ASSERT_TRUE(driver::WaitForLooper(fEditor));

	EXPECT_EQ(Texts("text:name"), std::vector<std::string>{"Shop"});
	EXPECT_EQ(Enabled(Controls("text:name"), fEditor), std::vector<bool>{true});
	EXPECT_EQ(Enabled(Controls("textctrl:value"), fEditor), std::vector<bool>(5, true));
	// Typed into the very row that was read-only for the first entry. Getting "alice" back shows
	// that the field is editable and that no kept long value overrides it.
	Type("textctrl:value", 0, "alice");
	std::vector<BMessage> received = PressOk();
	ASSERT_EQ(received.size(), 1u);
	EntryFields got = Decode(received[0]);
	EXPECT_EQ(got.name, "Shop");
	EXPECT_EQ(got.pairs, (std::vector<Pair>{{"login", "alice"}}));
}

TEST_F(PropertiesTest, OkWithoutANameKeepsTheEditorOpenWithTheFocusInTheName)
{
	// The configure messages are created once with the table, and OpenEditor() deletes the one it
	// gets, so each case can be used only for a single turn.
	struct
	{
		const char* what;
		BMessage* configure;
	} cases[] = {
	    {"a new entry typed without a name", new BMessage(kNewEntry)},
	    {"a changed entry whose name was deleted",
	     EntryMessage("Old", "http://old.example", {{"user", "alice"}})},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		OpenEditor(c.configure);
		Type("text:name", 0, "");
		Type("text:url", 0, "http://bank.example");
		Type("textctrl:key", 0, "user");
		Type("textctrl:value", 0, "bob");
		// The focus is in the value field when OK is clicked.
		ASSERT_TRUE(driver::Click(fEditor, "button:OK"));
		// The editor is expected to stay, so there is no closing to wait for; everything set off
		// by the click has to finish before the checks mean anything.
		ASSERT_TRUE(driver::Settle());

		ASSERT_TRUE(driver::IsOpen(fEditor)) << "OK closed the editor";
		EXPECT_TRUE(fOpener->Received().empty());
		// The focus was in the value field, so finding it in the name shows that the refused OK
		// moved it there.
		EXPECT_EQ(driver::FocusedView(fEditor), Control("text:name"));
		// Nothing typed is lost: with a name, OK sends it all.
		EXPECT_EQ(Texts("textctrl:value")[0], "bob");
		Type("text:name", 0, "Bank");
		std::vector<BMessage> received = PressOk();
		ASSERT_EQ(received.size(), 1u);
		EntryFields got = Decode(received[0]);
		EXPECT_EQ(got.name, "Bank");
		EXPECT_EQ(got.url, "http://bank.example");
		EXPECT_EQ(got.pairs, std::vector<Pair>{Pair("user", "bob")});
		CloseWindows();
	}
}

TEST_F(PropertiesTest, TabGoesThroughTheFieldsAndButtonsInTheirOrderOnScreen)
{
	OpenEditor(new BMessage(kNewEntry));
	// The order on screen gives 14 stops: name, URL, key and value of each of the five rows, then
	// OK and Cancel.
	std::vector<BView*> expected = {Control("text:name"), Control("text:url")};
	for (size_t row = 0; row < 5; row++) {
		expected.push_back(Control("textctrl:key", row));
		expected.push_back(Control("textctrl:value", row));
	}
	// Control() does its own locking, but the buttons are looked up directly and need the window
	// locked around the calls.
	ASSERT_TRUE(fEditor->Lock());
	expected.push_back(fEditor->FindView("button:OK"));
	expected.push_back(fEditor->FindView("button:Cancel"));
	fEditor->Unlock();
	for (BView* view : expected)
		ASSERT_NE(view, nullptr);

	// Typing nothing puts the focus in the name, which gives the walk a known starting point.
	ASSERT_TRUE(driver::Type(Control("text:name"), ""));
	EXPECT_EQ(driver::FocusedView(fEditor), expected[0]);
	for (size_t i = 1; i <= expected.size(); i++) {
		SCOPED_TRACE(i);
		// After 14 presses the index is 14 % 14 = 0, so the last turn checks the step from Cancel
		// back to the name.
		ASSERT_TRUE(driver::PressKey(fEditor, "Tab"));
		// After Cancel, round to the name again.
		EXPECT_EQ(driver::FocusedView(fEditor), expected[i % expected.size()]);
	}
	// And back with Shift+Tab: Cancel before OK.
	ASSERT_TRUE(driver::PressKey(fEditor, "Shift+Tab"));
	// The loop ended on the name, so one step back is Cancel, the last stop, and the next is OK,
	// the one before it.
	EXPECT_EQ(driver::FocusedView(fEditor), expected.back());
	ASSERT_TRUE(driver::PressKey(fEditor, "Shift+Tab"));
	EXPECT_EQ(driver::FocusedView(fEditor), expected[expected.size() - 2]);
}

TEST_F(PropertiesTest, OkKeepsTheEditorOpenWhenItsOpenerHasGone)
{
	OpenEditor(new BMessage(kNewEntry));
	Type("text:name", 0, "Orphan");
	// From here on the opener's pointer must not be used; the messenger still works and reports
	// the window as gone, which also lets TearDown() skip it.
	CloseIfOpen(fOpenerMessenger);
	ASSERT_TRUE(WaitUntilGone(fOpenerMessenger));

	ASSERT_TRUE(driver::Click(fEditor, "button:OK"));
	ASSERT_TRUE(driver::Settle());
	ASSERT_TRUE(driver::IsOpen(fEditor)) << "OK closed the editor, losing the entry";
	EXPECT_EQ(Texts("text:name"), std::vector<std::string>{"Orphan"});

	// The refused OK did not count as saving: the typed name is still a change, so Cancel has to
	// ask before the editor closes.
	ASSERT_TRUE(driver::Click(fEditor, "button:Cancel"));
	ASSERT_TRUE(driver::WaitForAlert(kDiscardTitle));
	ASSERT_TRUE(driver::ClickAlertButton(kDiscardTitle, "Discard"));
	EXPECT_TRUE(WaitUntilGone(fEditorMessenger));
}

// The ways of leaving the editor without OK.
struct CloseWay
{
	const char* how;
	bool (*close)(WnEntryPropertiesWindow* editor);
};

// Enter is among them because Cancel is the default button. The two key presses act on the focused
// view, so the tests type into a field before using them.
const CloseWay kCloseWays[] = {
    {"the Cancel button",
     [](WnEntryPropertiesWindow* editor) { return driver::Click(editor, "button:Cancel"); }},
    {"Enter in a field",
     [](WnEntryPropertiesWindow* editor) { return driver::PressKey(editor, "Return"); }},
    {"Escape in a field",
     [](WnEntryPropertiesWindow* editor) { return driver::PressKey(editor, "Escape"); }},
    {"the close box",
     [](WnEntryPropertiesWindow* editor) { return driver::PressCloseBox(editor); }},
};

// What counts as a change is the difference between the fields and the entry that was loaded, not
// whether anything was typed on the way.
TEST_F(PropertiesTest, LeavingWithoutChangesClosesAtOnceWithoutSending)
{
	for (const CloseWay& way : kCloseWays) {
		SCOPED_TRACE(way.how);
		OpenEditor(EntryMessage("Kept", "https://kept.example", {{"user", "alice"}}));
		// Typed, then typed back: the fields hold what they were given.
		Type("text:name", 0, "Edited");
		Type("text:name", 0, "Kept");

		EXPECT_TRUE(way.close(fEditor));
		EXPECT_TRUE(WaitUntilGone(fEditorMessenger));
		// Checked once the editor has gone, so a question that appeared at any point and stayed on
		// screen would be found.
		EXPECT_FALSE(driver::AlertShown(kDiscardTitle));
		// Lets the opener handle whatever is still queued, so that an empty list means nothing was
		// sent and not that something has yet to arrive.
		EXPECT_TRUE(driver::WaitForLooper(fOpener));
		EXPECT_TRUE(fOpener->Received().empty());
		CloseWindows();
	}
}

TEST_F(PropertiesTest, LeavingAfterTypingAsksAndKeepEditingKeepsEveryByte)
{
	for (const CloseWay& way : kCloseWays) {
		SCOPED_TRACE(way.how);
		OpenEditor(new BMessage(kNewEntry));
		Type("text:name", 0, "Bank");
		// This row has a value but no key, so OK would leave it out; it must still survive the
		// question unchanged. The accented letter, the quotes and the markup characters would
		// reveal any escaping or re-encoding.
		Type("textctrl:value", 4, "s3cr\xC3\xA9t \"<&>\"");

		ASSERT_TRUE(way.close(fEditor));
		ASSERT_TRUE(driver::WaitForAlert(kDiscardTitle));
		EXPECT_EQ(driver::AlertText(kDiscardTitle), "Discard the changes to this entry?");
		EXPECT_EQ(driver::AlertButtons(kDiscardTitle),
		          (std::vector<std::string>{"Discard", "Keep Editing"}));
		// Keep Editing is the default: Enter in the question keeps the entry too.
		ASSERT_TRUE(driver::PressAlertKey(kDiscardTitle, "Return"));
		// The answer to the question reaches the editor through its own messages. Once they are
		// handled, an editor that was going to close would have done so.
		ASSERT_TRUE(driver::Settle());
		EXPECT_FALSE(driver::AlertShown(kDiscardTitle));
		ASSERT_TRUE(driver::IsOpen(fEditor)) << "the editor closed, dropping what was typed";
		EXPECT_EQ(Texts("text:name"), std::vector<std::string>{"Bank"});
		EXPECT_EQ(Texts("textctrl:value")[4], "s3cr\xC3\xA9t \"<&>\"");
		EXPECT_TRUE(fOpener->Received().empty());

		// Asked again, Discard closes and sends nothing.
		ASSERT_TRUE(way.close(fEditor));
		ASSERT_TRUE(driver::WaitForAlert(kDiscardTitle));
		ASSERT_TRUE(driver::ClickAlertButton(kDiscardTitle, "Discard"));
		EXPECT_TRUE(WaitUntilGone(fEditorMessenger));
		EXPECT_TRUE(driver::WaitForLooper(fOpener));
		EXPECT_TRUE(fOpener->Received().empty());
		CloseWindows();
	}
}

TEST_F(PropertiesTest, EscapeInTheQuestionKeepsEditingAndAskingTwiceShowsOneQuestion)
{
	OpenEditor(EntryMessage("Kept", NULL, {{"user", "alice"}}));
	// This key has no value, so OK would send the same pair as before. The question is asked all
	// the same, because the content of the fields is compared and not the message they would
	// produce.
	Type("textctrl:key", 1, "pin");
	ASSERT_TRUE(driver::PressKey(fEditor, "Escape"));
	// A second request to leave comes straight after the first. Only one question may result, so
	// the single Escape below must leave none on screen.
	ASSERT_TRUE(driver::PressCloseBox(fEditor));
	ASSERT_TRUE(driver::WaitForAlert(kDiscardTitle));
	ASSERT_TRUE(driver::PressAlertKey(kDiscardTitle, "Escape"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_FALSE(driver::AlertShown(kDiscardTitle)) << "a second question was left on screen";
	ASSERT_TRUE(driver::IsOpen(fEditor));
	EXPECT_EQ(Texts("textctrl:key")[1], "pin");
}

TEST_F(PropertiesTest, EnterOnAFocusedButtonPressesItAndCtrlEnterOrCtrlSMeanOk)
{
	struct
	{
		const char* how;
		bool (*press)(WnEntryPropertiesWindow* editor);
	} cases[] = {
	    {"Enter with OK focused",
	     [](WnEntryPropertiesWindow* editor) {
		     // From the last value field, Tab reaches OK.
		     return driver::PressKey(editor, "Tab") && driver::PressKey(editor, "Return");
	     }},
	    {"Ctrl+Enter in a field",
	     [](WnEntryPropertiesWindow* editor) { return driver::PressKey(editor, "Ctrl+Return"); }},
	    {"Ctrl+S in a field",
	     [](WnEntryPropertiesWindow* editor) { return driver::PressKey(editor, "Ctrl+S"); }},
	};
	// Each turn types into the last value field last, so the focus is one Tab away from OK when
	// the case's keys are pressed.
	for (const auto& c : cases) {
		SCOPED_TRACE(c.how);
		OpenEditor(new BMessage(kNewEntry));
		Type("text:name", 0, "Mail");
		Type("textctrl:key", 4, "user");
		Type("textctrl:value", 4, "carol");
		ASSERT_TRUE(c.press(fEditor));
		EXPECT_TRUE(WaitUntilGone(fEditorMessenger)) << "the editor stayed open";
		ASSERT_TRUE(driver::WaitForLooper(fOpener));
		std::vector<BMessage> received = fOpener->Received();
		ASSERT_EQ(received.size(), 1u);
		EntryFields got = Decode(received[0]);
		EXPECT_EQ(got.name, "Mail");
		EXPECT_EQ(got.pairs, std::vector<Pair>{Pair("user", "carol")});
		CloseWindows();
	}

	// Enter on a focused Cancel is Cancel, and asks since the name was typed.
	OpenEditor(new BMessage(kNewEntry));
	// A value alone in the fifth row is the only change here, and it is enough for Cancel to ask.
	Type("textctrl:value", 4, "dave");
	// From the last value field the first Tab reaches OK and the second reaches Cancel.
	ASSERT_TRUE(driver::PressKey(fEditor, "Tab"));
	ASSERT_TRUE(driver::PressKey(fEditor, "Tab"));
	ASSERT_TRUE(driver::PressKey(fEditor, "Return"));
	ASSERT_TRUE(driver::WaitForAlert(kDiscardTitle));
	// The editor stays open with its text, and TearDown() then closes it through Quit(), which
	// asks nothing.
	ASSERT_TRUE(driver::ClickAlertButton(kDiscardTitle, "Keep Editing"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_TRUE(fOpener->Received().empty());
}

TEST_F(PropertiesTest, WideningTheEditorWidensItsFieldsAndKeepsTheButtonsAtTheRight)
{
	OpenEditor(new BMessage(kNewEntry));
	// Frames from before the resize are kept, so the checks compare how far each edge moved
	// instead of relying on absolute positions.
	BRect nameBefore = Control("text:name")->Frame();
	BRect valueBefore = Control("textctrl:value", 2)->Frame();
	BRect keyBefore = Control("textctrl:key", 2)->Frame();
	// The size is given in pixels, while a BRect's width is one less: 521 pixels give bounds up to
	// 520, which is 200 more than the 320 at the start. The height stays the same.
	ASSERT_TRUE(driver::ResizeByUser(fEditor, 521, 251));
	ASSERT_TRUE(driver::Settle());

	ASSERT_TRUE(fEditor->Lock());
	BRect bounds = fEditor->Bounds();
	BRect ok = fEditor->FindView("button:OK")->Frame();
	BRect cancel = fEditor->FindView("button:Cancel")->Frame();
	fEditor->Unlock();
	EXPECT_EQ(bounds, BRect(0, 0, 520, 250));
	EXPECT_EQ(Control("text:name")->Frame(),
	          BRect(nameBefore.left, nameBefore.top, nameBefore.right + 200, nameBefore.bottom));
	EXPECT_EQ(
	    Control("textctrl:value", 2)->Frame(),
	    BRect(valueBefore.left, valueBefore.top, valueBefore.right + 200, valueBefore.bottom));
	// Only the value column grows; the keys are tied to the left and keep both position and width.
	EXPECT_EQ(Control("textctrl:key", 2)->Frame(), keyBefore);
	// Cancel's right edge started at 312 and moves by the full 200. OK moves by the same amount,
	// so the gap of 10 between them remains.
	EXPECT_EQ(cancel.right, 512);
	EXPECT_EQ(cancel.left - ok.right, 10);
}

TEST_F(PropertiesTest, ANarrowFrameIsWidenedSoTheTitleAndBothButtonsFit)
{
	// The platform's own 150-pixel editor cut its title to "Ad…ck".
	fOpener = new OpenerWindow(BRect(40, 40, 239, 339));
	fOpenerMessenger = BMessenger(fOpener, fOpener);
	fOpener->Show();
	// Set up by hand because OpenEditor() asks for the 320 wide frame, while this test needs one
	// only 150 wide.
	fEditor = new WnEntryPropertiesWindow(BRect(100, 100, 250, 350), fOpener);
	fEditorMessenger = BMessenger(fEditor, fEditor);
	fEditor->PostMessage(kNewEntry);
	fEditor->Show();
	ASSERT_TRUE(driver::Settle());

	// Made as narrow as the user can: the limit holds.
	ASSERT_TRUE(driver::ResizeByUser(fEditor, 60, 100));
	ASSERT_TRUE(driver::Settle());
	ASSERT_TRUE(fEditor->Lock());
	BRect bounds = fEditor->Bounds();
	BView* background = fEditor->FindView("bg");
	// The longer of the two titles is measured, so the room it needs covers "Add Entry" as well.
	float title = background->StringWidth("Change Entry");
	BRect ok = fEditor->FindView("button:OK")->Frame();
	fEditor->Unlock();
	// The bounds were read after the attempt to shrink the window to 60 by 100, so this measures
	// the lower limit on its size. With a title 80 wide the width must be at least 80 * 1.5 + 100
	// = 220.
	EXPECT_GE(bounds.Width(), title * 1.5f + 100) << "no room for the whole title";
	EXPECT_GE(ok.left, 4) << "OK left the window";
	EXPECT_EQ(bounds.Height(), 250) << "the height holds the rows and the buttons";
	// It opened beside the opener, never over it.
	EXPECT_GE(fEditor->Frame().left, fOpener->Frame().right);
}

} // namespace
