// The main window used as a user uses it: adding, changing, renaming and removing entries
// through the editor and the list, and what the right-hand side shows for the selection.

#include <gtest/gtest.h>

#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <ListView.h>
#include <Message.h>
#include <StringView.h>
#include <TextControl.h>
#include <Window.h>

#include "Driver.h"
#include "MainWindowTest.h"
#include "ProgramHarness.h"

#include <chrono>
#include <stdlib.h>
#include <sys/stat.h>
#include <thread>

namespace {

// A vector rather than a map, so comparing two of them also checks the order of the pairs and how
// often a key occurs.
typedef std::vector<std::pair<std::string, std::string>> Pairs;
typedef std::vector<std::string> Texts;

// Fixture that drives the editor and reads back the main window. ClickButton and Enter act and
// then wait for the program to settle; RightSide, TextOf and ExpectSelectionButtons read the
// outcome, so they belong after one of those.
class MainCommands : public MainWindowTest
{
protected:
	// Settles after the click, so the caller can read the result at once. A failed ASSERT returns
	// from this helper only and not from the test, which is why the tests check for the editor
	// window themselves afterwards.
	void ClickButton(const char* name)
	{
		ASSERT_TRUE(driver::Click(fWindow, name));
		ASSERT_TRUE(driver::Settle());
	}

	// The editor's rows share one view name, so nth picks the row, counted from 0 in the order
	// ViewsNamed gives. The result is NULL if there are too few such views or the view is no text
	// control.
	BTextControl* Field(BWindow* editor, const char* name, int nth = 0)
	{
		std::vector<BView*> views = ViewsNamed(editor, name);
		return nth < (int)views.size() ? dynamic_cast<BTextControl*>(views[nth]) : NULL;
	}

	// Gives a readable placeholder instead of crashing when the control is missing or the window
	// cannot be locked; the comparison in the test then fails and prints it.
	std::string TextOf(BWindow* editor, const char* name, int nth = 0)
	{
		BTextControl* control = Field(editor, name, nth);
		if (control == NULL || !editor->Lock())
			return "(no control)";
		// Copied while the window is locked, because Text() points into the control's own buffer.
		std::string text = control->Text();
		editor->Unlock();
		return text;
	}

	// Typing replaces what the field held: the tests that change an entry type "user" over "user"
	// and expect "user" back.
	void Type(BWindow* editor, const char* name, int nth, const std::string& text)
	{
		BTextControl* control = Field(editor, name, nth);
		ASSERT_NE(control, nullptr) << name << " #" << nth;
		ASSERT_TRUE(driver::Type(control, text.c_str()));
	}

	// Types a whole entry into the open editor and presses OK.
	void Enter(const std::string& name, const std::string& url, const Pairs& pairs)
	{
		BWindow* editor = Editor();
		ASSERT_NE(editor, nullptr);
		Type(editor, "text:name", 0, name);
		Type(editor, "text:url", 0, url);
		// Writes all five rows, so rows left from the entry being changed are emptied. With two
		// pairs, rows 0 and 1 are filled and rows 2 to 4 cleared. A sixth pair would be dropped
		// without a word.
		for (int i = 0; i < 5; i++) {
			Type(editor, "textctrl:key", i, i < (int)pairs.size() ? pairs[i].first : "");
			Type(editor, "textctrl:value", i, i < (int)pairs.size() ? pairs[i].second : "");
		}
		ASSERT_TRUE(driver::Click(editor, "button:OK"));
		ASSERT_TRUE(driver::Settle());
		// Pressing OK must close the window. The pointer is only passed on here, not dereferenced,
		// since the window may be gone.
		EXPECT_FALSE(driver::IsOpen(editor));
	}

	// The right-hand side: the URL button and the shown paste buttons' keys and values.
	struct Shown
	{
		// The button's label, which is "No URL" for an entry without one and when nothing is
		// selected.
		std::string url;
		bool urlEnabled;
		// Keys are taken from the button labels, so a key too long for its button appears here in
		// its shortened form.
		Pairs pairs;
	};
	// Gathers what a user can see now. It also expects each visible paste button to be enabled, so
	// calling it is a check in itself.
	Shown RightSide()
	{
		Shown shown;
		ButtonState url = ButtonNamed(fWindow, "button:copyurl");
		shown.url = url.label;
		shown.urlEnabled = url.enabled;
		for (BButton* button : PasteButtons(fWindow)) {
			ButtonState state = StateOf(fWindow, button);
			// Buttons are kept when a shorter entry is shown, so hidden ones may still be there
			// and must not count as pairs.
			if (!state.hidden) {
				EXPECT_TRUE(state.enabled) << state.label;
				shown.pairs.push_back({state.label, state.value});
			}
		}
		return shown;
	}

	// Change and Remove follow the selection, while Add has to stay enabled in both cases.
	void ExpectSelectionButtons(bool enabled)
	{
		EXPECT_EQ(ButtonNamed(fWindow, "button:ChangeEntry").enabled, enabled);
		EXPECT_EQ(ButtonNamed(fWindow, "button:RemoveEntry").enabled, enabled);
		EXPECT_TRUE(ButtonNamed(fWindow, "button:AddEntry").enabled);
	}
};

TEST_F(MainCommands, AddingThroughTheEditorListsSelectsAndShowsTheEntry)
{
	StartWith("");
	ClickButton("button:AddEntry");
	BWindow* editor = driver::WindowTitled("Add Entry");
	ASSERT_NE(editor, nullptr);
	Enter("bank", "https://bank.example/login", {{"user", "alice"}, {"password", "s3cret"}});

	EXPECT_EQ(RowTexts(fWindow), Texts{"bank"});
	// The entry was not clicked, so this shows that saving it selected it.
	EXPECT_EQ(SelectedRow(fWindow), 0);
	EXPECT_EQ(CountText(fWindow), "1 item");
	ExpectSelectionButtons(true);
	Shown shown = RightSide();
	EXPECT_EQ(shown.url, "https://bank.example/login");
	EXPECT_TRUE(shown.urlEnabled);
	EXPECT_EQ(shown.pairs, (Pairs{{"user", "alice"}, {"password", "s3cret"}}));

	// A second entry goes in name order and becomes the selection.
	ClickButton("button:AddEntry");
	// Sorts before "bank" and so takes row 0, pushing "bank" to row 1.
	Enter("aardvark", "", {{"pin", "0000"}});
	EXPECT_EQ(RowTexts(fWindow), (Texts{"aardvark", "bank"}));
	EXPECT_EQ(SelectedRow(fWindow), 0);
	EXPECT_EQ(CountText(fWindow), "2 items");
	shown = RightSide();
	EXPECT_EQ(shown.url, "No URL");
	EXPECT_FALSE(shown.urlEnabled);
	EXPECT_EQ(shown.pairs, (Pairs{{"pin", "0000"}}));

	// And both are in the state written at quit.
	ASSERT_TRUE(fProgram.Quit());
	std::string saved;
	ASSERT_TRUE(ReadWholeFile(fProgram.StatePath(), &saved));
	// The whole document is compared, so order matters: "aardvark" comes first although it was
	// added second, and the pairs keep the order in which they were typed.
	EXPECT_EQ(saved, StateDocument(kRecord,
	                               EntryElement("aardvark", "", {{"pin", "0000"}}) +
	                                   EntryElement("bank", "https://bank.example/login",
	                                                {{"user", "alice"}, {"password", "s3cret"}})));
}

TEST_F(MainCommands, APasteButtonPutsExactlyItsValueOnTheClipboard)
{
	StartWith(EntryElement("site", "", {{"user", "abc"}, {"password", "p4ss"}}));
	Select(0);
	std::vector<BButton*> buttons = PasteButtons(fWindow);
	ASSERT_EQ(buttons.size(), 2u);
	std::string text;
	// The second button belongs to the second pair. The longer value is copied first, so that a
	// byte left over from "p4ss" would show up after "abc" is copied.
	ASSERT_TRUE(driver::Click(buttons[1]));
	ASSERT_TRUE(driver::Settle());
	ASSERT_TRUE(ClipboardText(&text));
	EXPECT_EQ(text, "p4ss");
	// The next copy replaces it: three bytes, no terminating zero.
	ASSERT_TRUE(driver::Click(buttons[0]));
	ASSERT_TRUE(driver::Settle());
	ASSERT_TRUE(ClipboardText(&text));
	EXPECT_EQ(text, std::string("abc", 3));
}

struct ChangeWay
{
	const char* name;
	bool doubleClick;
};

// googletest finds this by argument lookup and prints the name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const ChangeWay& way, std::ostream* os)
{
	*os << way.name;
}

class ChangeWays : public MainCommands, public testing::WithParamInterface<ChangeWay>
{
};

// Both ways must open the same editor, filled with the same entry, and lead to the same result.
TEST_P(ChangeWays, OpenTheEditorOnTheEntryAndReplaceIt)
{
	StartWith(EntryElement("A", "a.example", {{"user", "a1"}}) +
	          EntryElement("B", "", {{"user", "b1"}}));
	if (GetParam().doubleClick) {
		// No Select call comes first: the double click alone has to choose the row and open the
		// editor.
		ASSERT_TRUE(driver::DoubleClickRow(fList, 0));
		ASSERT_TRUE(driver::Settle());
	} else {
		Select(0);
		ClickButton("button:ChangeEntry");
	}
	BWindow* editor = driver::WindowTitled("Change Entry");
	ASSERT_NE(editor, nullptr);
	EXPECT_EQ(TextOf(editor, "text:name"), "A");
	EXPECT_EQ(TextOf(editor, "text:url"), "a.example");
	EXPECT_EQ(TextOf(editor, "textctrl:key", 0), "user");
	EXPECT_EQ(TextOf(editor, "textctrl:value", 0), "a1");
	// The entry has one pair, so the second row must be blank.
	EXPECT_EQ(TextOf(editor, "textctrl:key", 1), "");

	// The name stays "A", so the entry is replaced in place: still two rows, now with two pairs.
	Enter("A", "a.example", {{"user", "a2"}, {"otp", "123456"}});
	EXPECT_EQ(RowTexts(fWindow), (Texts{"A", "B"}));
	EXPECT_EQ(CountText(fWindow), "2 items");
	EXPECT_EQ(SelectedRow(fWindow), 0);
	EXPECT_EQ(RightSide().pairs, (Pairs{{"user", "a2"}, {"otp", "123456"}}));
}

INSTANTIATE_TEST_SUITE_P(Ways, ChangeWays,
                         testing::Values(ChangeWay{"DoubleClick", true},
                                         ChangeWay{"ChangeButton", false}),
                         [](const testing::TestParamInfo<ChangeWay>& info) {
	                         // Becomes the suffix of the test's name, so it must be unique and
	                         // hold only letters, digits and underscores.
	                         return std::string(info.param.name);
                         });

TEST_F(MainCommands, RenamingAddsAnEntryUnderTheNewNameAndKeepsTheOld)
{
	StartWith(EntryElement("A", "", {{"user", "a1"}}) + EntryElement("C", "", {{"user", "c1"}}));
	Select(0);
	ClickButton("button:ChangeEntry");
	Enter("B", "", {{"user", "a2"}});

	EXPECT_EQ(RowTexts(fWindow), (Texts{"A", "B", "C"}));
	EXPECT_EQ(CountText(fWindow), "3 items");
	// "B" sorts between "A" and "C", so the selection moves from row 0 to row 1 along with the
	// saved entry.
	EXPECT_EQ(SelectedRow(fWindow), 1);
	EXPECT_EQ(RightSide().pairs, (Pairs{{"user", "a2"}}));
	Select(0);
	EXPECT_EQ(RightSide().pairs, (Pairs{{"user", "a1"}}));
}

TEST_F(MainCommands, RenamingOntoAnotherEntryReplacesThatOne)
{
	StartWith(EntryElement("A", "", {{"user", "a1"}}) + EntryElement("C", "", {{"user", "c1"}}));
	Select(0);
	ClickButton("button:ChangeEntry");
	Enter("C", "c.example", {{"user", "a2"}});

	// Saving under the existing name "C" overwrites that entry and leaves "A" alone, so the count
	// stays at two.
	EXPECT_EQ(RowTexts(fWindow), (Texts{"A", "C"}));
	EXPECT_EQ(CountText(fWindow), "2 items");
	EXPECT_EQ(SelectedRow(fWindow), 1);
	Shown shown = RightSide();
	EXPECT_EQ(shown.url, "c.example");
	EXPECT_EQ(shown.pairs, (Pairs{{"user", "a2"}}));
	Select(0);
	EXPECT_EQ(RightSide().pairs, (Pairs{{"user", "a1"}}));
}

TEST_F(MainCommands, RemovingKeepsThePositionSelectedUntilTheLastRowGoes)
{
	StartWith(EntryElement("A", "", {{"k", "a"}}) + EntryElement("B", "", {{"k", "b"}}) +
	          EntryElement("C", "c.example", {{"k", "c"}, {"k2", "c2"}}));
	Select(1);
	ClickButton("button:RemoveEntry");
	EXPECT_EQ(RowTexts(fWindow), (Texts{"A", "C"}));
	EXPECT_EQ(CountText(fWindow), "2 items");
	// "C" moves up into row 1 when "B" goes, so the same position now selects "C".
	EXPECT_EQ(SelectedRow(fWindow), 1);
	ExpectSelectionButtons(true);
	Shown shown = RightSide();
	EXPECT_EQ(shown.url, "c.example");
	EXPECT_EQ(shown.pairs, (Pairs{{"k", "c"}, {"k2", "c2"}}));

	// Removing the last row leaves nothing selected.
	ClickButton("button:RemoveEntry");
	EXPECT_EQ(RowTexts(fWindow), Texts{"A"});
	EXPECT_EQ(CountText(fWindow), "1 item");
	// Row 1 is past the end of the one row left, and the selection is dropped instead of moving up
	// to "A".
	EXPECT_LT(SelectedRow(fWindow), 0);
	ExpectSelectionButtons(false);
	shown = RightSide();
	EXPECT_EQ(shown.url, "No URL");
	EXPECT_FALSE(shown.urlEnabled);
	EXPECT_TRUE(shown.pairs.empty());
	EXPECT_EQ(PasteButtons(fWindow).size(), 2u); // hidden, not destroyed
}

TEST_F(MainCommands, AddWhileTheEditorIsOpenReusesIt)
{
	StartWith(EntryElement("A", "", {{"user", "a1"}}));
	ClickButton("button:AddEntry");
	BWindow* editor = driver::WindowTitled("Add Entry");
	ASSERT_NE(editor, nullptr);
	// Leaves a draft in the editor, so the checks below can tell whether switching to another
	// entry clears it.
	Type(editor, "text:name", 0, "half typed");

	// Change on the selected entry reconfigures the same editor.
	Select(0);
	ClickButton("button:ChangeEntry");
	// Comparing pointers shows that it is the same window under a new title, not a second one.
	EXPECT_EQ(driver::WindowTitled("Change Entry"), editor);
	EXPECT_EQ(TextOf(editor, "text:name"), "A");

	ClickButton("button:AddEntry");
	EXPECT_EQ(driver::WindowTitled("Add Entry"), editor);
	EXPECT_EQ(driver::WindowTitled("Change Entry"), nullptr);
	EXPECT_EQ(TextOf(editor, "text:name"), "");
	EXPECT_EQ(TextOf(editor, "textctrl:key", 0), "");
	// The main window and one editor make two windows, so index 1 is taken and index 2 is empty.
	ASSERT_TRUE(be_app->Lock());
	EXPECT_NE(be_app->WindowAt(1), nullptr);
	EXPECT_EQ(be_app->WindowAt(2), nullptr);
	be_app->Unlock();
}

TEST_F(MainCommands, AnEntryMessageWithoutANameChangesNothing)
{
	StartWith(EntryElement("A", "", {{"user", "a1"}}));
	// Posted straight to the main window, without the editor. PostMessage copies the message, so
	// one on the stack will do.
	BMessage nameless('etry');
	nameless.AddString("url", "x.example");
	nameless.AddString("key", "k");
	nameless.AddString("value", "v");
	ASSERT_EQ(fWindow->PostMessage(&nameless), B_OK);
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(RowTexts(fWindow), Texts{"A"});
	EXPECT_EQ(CountText(fWindow), "1 item");
	EXPECT_LT(SelectedRow(fWindow), 0);
}

TEST_F(MainCommands, QuittingWithTheEditorOpenClosesItWithoutAddingAnything)
{
	StartWith("");
	ClickButton("button:AddEntry");
	BWindow* editor = driver::WindowTitled("Add Entry");
	ASSERT_NE(editor, nullptr);
	Type(editor, "text:name", 0, "draft");
	Type(editor, "textctrl:key", 0, "k");
	Type(editor, "textctrl:value", 0, "v");

	// The key goes to the main window while the editor still holds the draft. The state file is
	// read only after the program has ended, because it is written at quit.
	ASSERT_TRUE(driver::PressKey(fWindow, "Ctrl+Q"));
	ASSERT_TRUE(fProgram.WaitForEnd());
	std::string saved;
	ASSERT_TRUE(ReadWholeFile(fProgram.StatePath(), &saved));
	EXPECT_EQ(saved, StateDocument(kRecord, ""));
}

TEST_F(MainCommands, PasteButtonsAreMadeReusedAndHiddenAsEntriesAreShown)
{
	StartWith(EntryElement("four", "", {{"k1", "v1"}, {"k2", "v2"}, {"k3", "v3"}, {"k4", "v4"}}) +
	          EntryElement("one", "one.example", {{"only", "single"}}) +
	          EntryElement("three", "", {{"a", "1"}, {"b", "2"}, {"c", "3"}}));
	// The list is in name order: four, one, three.
	Select(2); // three
	std::vector<BButton*> buttons = PasteButtons(fWindow);
	ASSERT_EQ(buttons.size(), 3u);
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		ButtonState state = StateOf(fWindow, buttons[i]);
		// Each button starts 29 below the one before, so the tops are 57, 86 and 115.
		EXPECT_EQ(state.frame, BRect(192, 57 + 29 * i, 355, 81 + 29 * i));
		EXPECT_FALSE(state.hidden);
	}
	EXPECT_EQ(RightSide().pairs, (Pairs{{"a", "1"}, {"b", "2"}, {"c", "3"}}));

	Select(1); // one
	// The same pointers in the same order: the buttons are reused, and the two not needed are
	// hidden.
	EXPECT_EQ(PasteButtons(fWindow), buttons);
	EXPECT_EQ(RightSide().pairs, (Pairs{{"only", "single"}}));
	EXPECT_TRUE(StateOf(fWindow, buttons[1]).hidden);
	EXPECT_TRUE(StateOf(fWindow, buttons[2]).hidden);
	EXPECT_EQ(ButtonNamed(fWindow, "button:copyurl").label, "one.example");
	EXPECT_TRUE(ButtonNamed(fWindow, "button:copyurl").enabled);

	Select(0); // four
	std::vector<BButton*> now = PasteButtons(fWindow);
	ASSERT_EQ(now.size(), 4u);
	// The first three are the old buttons again; only the fourth is new.
	EXPECT_EQ(std::vector<BButton*>(now.begin(), now.begin() + 3), buttons);
	// Three steps of 29 make 87, which puts the fourth button at 144 to 168.
	EXPECT_EQ(StateOf(fWindow, now[3]).frame, BRect(192, 57 + 87, 355, 81 + 87));
	EXPECT_EQ(RightSide().pairs, (Pairs{{"k1", "v1"}, {"k2", "v2"}, {"k3", "v3"}, {"k4", "v4"}}));
	EXPECT_EQ(ButtonNamed(fWindow, "button:copyurl").label, "No URL");
	EXPECT_FALSE(ButtonNamed(fWindow, "button:copyurl").enabled);
}

TEST_F(MainCommands, AButtonMadeAfterWideningLinesUpWithTheOthers)
{
	StartWith(EntryElement("one", "", {{"only", "single"}}) +
	          EntryElement("two", "", {{"a", "1"}, {"b", "2"}}));
	Select(0);
	// Done while an entry with one pair is shown, so the second button does not exist yet and is
	// made only by the Select below, at the new width.
	ASSERT_TRUE(driver::ResizeByUser(fWindow, 561, 301));
	ASSERT_TRUE(driver::Settle());
	Select(1);
	std::vector<BButton*> buttons = PasteButtons(fWindow);
	ASSERT_EQ(buttons.size(), 2u);
	EXPECT_EQ(ButtonNamed(fWindow, "button:copyurl").frame, BRect(392, 13, 555, 37));
	// Widening moved the buttons 200 to the right, from 192 to 392, and kept their width. The new
	// button must start there too.
	EXPECT_EQ(StateOf(fWindow, buttons[0]).frame, BRect(392, 57, 555, 81));
	EXPECT_EQ(StateOf(fWindow, buttons[1]).frame, BRect(392, 86, 555, 110));
}

TEST_F(MainCommands, ALongKeyIsShortenedWhileTheButtonCopiesTheWholeValue)
{
	const std::string key = "an-extremely-long-key-name-that-cannot-fit-into-a-paste-button";
	// 320 characters with a distinct start and end, so a cut anywhere would be noticed.
	const std::string value = "the-whole-value-" + std::string(300, 'v') + "-end";
	StartWith(EntryElement("long", "", {{key, value}}));
	Select(0);
	std::vector<BButton*> buttons = PasteButtons(fWindow);
	ASSERT_EQ(buttons.size(), 1u);
	ButtonState state = StateOf(fWindow, buttons[0]);
	const std::string ellipsis = "\xE2\x80\xA6"; // the kit's "…"
	// Guards the subtraction below: a label shorter than the three bytes of the ellipsis would
	// make the unsigned position wrap around.
	ASSERT_GT(state.label.size(), ellipsis.size());
	EXPECT_LT(state.label.size(), key.size());
	EXPECT_EQ(state.label.substr(state.label.size() - ellipsis.size()), ellipsis);
	std::string kept = state.label.substr(0, state.label.size() - ellipsis.size());
	// What stands before the ellipsis must be the start of the key, so the cut is at the end and
	// not in the middle.
	EXPECT_EQ(key.compare(0, kept.size(), kept), 0) << state.label;

	ASSERT_TRUE(driver::Click(buttons[0]));
	ASSERT_TRUE(driver::Settle());
	std::string text;
	ASSERT_TRUE(ClipboardText(&text));
	EXPECT_EQ(text, value);
}

TEST_F(MainCommands, AKeyThatFitsIsShownWhole)
{
	StartWith(EntryElement("short", "https://a.example", {{"user", "u"}}));
	Select(0);
	std::vector<BButton*> buttons = PasteButtons(fWindow);
	ASSERT_EQ(buttons.size(), 1u);
	EXPECT_EQ(StateOf(fWindow, buttons[0]).label, "user");
	EXPECT_EQ(ButtonNamed(fWindow, "button:copyurl").label, "https://a.example");
}

} // namespace

namespace {

// Tells a missing status line, which gives the placeholder, from an empty one, which gives "". A
// NULL text counts as empty.
std::string StatusText(BWindow* window)
{
	std::vector<BView*> views = ViewsNamed(window, "status");
	BStringView* view = views.empty() ? NULL : dynamic_cast<BStringView*>(views[0]);
	if (view == NULL || !window->Lock())
		return "(no status line)";
	std::string text = view->Text() != NULL ? view->Text() : "";
	window->Unlock();
	return text;
}

TEST_F(MainCommands, ACopySaysWhatWasCopiedAndCountsDownToTheClear)
{
	// The kit's real half minute, counted down second by second.
	StartWith(EntryElement("site", "", {{"user", "abc"}, {"password", "p4ss"}}));
	Select(0);
	std::vector<BButton*> buttons = PasteButtons(fWindow);
	ASSERT_EQ(buttons.size(), 2u);
	ASSERT_TRUE(driver::Click(buttons[0]));
	ASSERT_TRUE(driver::Settle());
	// Must be read within the first second after the click, before the count drops to 29.
	EXPECT_EQ(StatusText(fWindow), "Copied user; clears in 30 s");
	// A second copy starts again, and names what it copied.
	ASSERT_TRUE(driver::Click(buttons[1]));
	ASSERT_TRUE(driver::Settle());

	// Starts with the text shown now and grows only when the text changes, so it ends up as each
	// distinct text in order.
	std::vector<std::string> seen = {StatusText(fWindow)};
	// Leaves 15 seconds beyond the half minute, so a countdown that stalls fails the comparison
	// instead of hanging the test.
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(45);
	while (seen.back() != "Clipboard cleared" && std::chrono::steady_clock::now() < deadline) {
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
		std::string now = StatusText(fWindow);
		if (now != seen.back())
			seen.push_back(now);
	}
	std::vector<std::string> wanted;
	// Thirty texts, from 30 down to 1. There is no "0 s", because the cleared text takes its
	// place.
	for (int left = 30; left >= 1; left--)
		wanted.push_back("Copied password; clears in " + std::to_string(left) + " s");
	wanted.push_back("Clipboard cleared");
	EXPECT_EQ(seen, wanted);
	std::string text;
	EXPECT_FALSE(ClipboardText(&text))
	    << "the line says cleared while the value is still held: " << text;
}

TEST_F(MainCommands, AnEmptyListSaysHowToAddAnEntryUntilThereIsOne)
{
	const std::string hint = "No entries yet: Ctrl+N (Entry > Add) adds one, File > Import… brings them in.";
	StartWith("");
	EXPECT_EQ(StatusText(fWindow), hint);
	ClickButton("button:AddEntry");
	Enter("bank", "", {{"user", "alice"}});
	EXPECT_EQ(StatusText(fWindow), "");
	// Needs no Select first, since saving the entry left it selected.
	ClickButton("button:RemoveEntry");
	EXPECT_EQ(RowTexts(fWindow), Texts{});
	EXPECT_EQ(StatusText(fWindow), hint);
}

struct UrlCase
{
	const char* name;
	const char* url;
	// Whether an alert is expected in place of the browser.
	bool refused;
};

void PrintTo(const UrlCase& c, std::ostream* os)
{
	*os << c.name;
}

class UrlLaunch : public MainCommands, public testing::WithParamInterface<UrlCase>
{
};

// A URL the browser would read as an option is not handed to it, and the user is told why.
TEST_P(UrlLaunch, AUrlThatBeginsWithADashIsRefusedWithAReason)
{
	StartWith(EntryElement("site", GetParam().url, {{"user", "abc"}}));
	Select(0);
	ClickButton("button:copyurl");
	if (GetParam().refused) {
		// The alert is waited for here, while the other branch relies on the settling in
		// ClickButton before it checks that none is shown.
		ASSERT_TRUE(driver::WaitForAlert("URL not opened"));
		std::string text = driver::AlertText("URL not opened");
		EXPECT_NE(text.find("begins with \"-\""), std::string::npos) << text;
		EXPECT_NE(text.find("option"), std::string::npos) << text;
		EXPECT_TRUE(driver::PressAlertKey("URL not opened", "Escape"));
	} else {
		EXPECT_FALSE(driver::AlertShown("URL not opened"));
	}
}

INSTANTIATE_TEST_SUITE_P(Urls, UrlLaunch,
                         testing::Values(UrlCase{"Option", "--utility-cmd-prefix=xterm", true},
                                         UrlCase{"Dash", "-", true},
                                         UrlCase{"NoScheme", "www.example.org/-x", false},
                                         UrlCase{"InnerDash", "https://a.example/--x", false}),
                         [](const testing::TestParamInfo<UrlCase>& info) {
	                         return std::string(info.param.name);
                         });

} // namespace
