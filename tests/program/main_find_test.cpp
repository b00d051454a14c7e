// The main window's find field, used as a user uses it: typing filters the list by name, URL
// or key in any case and selects the first match; Down and Up go through the matches; Escape
// shows every entry again and keeps the selection; the count line says how many are shown.

#include <gtest/gtest.h>

#include <Button.h>
#include <ListView.h>
#include <Message.h>
#include <TextControl.h>
#include <Window.h>

#include "Driver.h"
#include "MainWindowTest.h"
#include "ProgramHarness.h"
#include "WnEntryWindow.h"

#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> Texts;

std::string Entries()
{
	return EntryElement("Ärztekammer", "https://aerzte.example", {{"Mitglied", "a1"}}) +
	       EntryElement("bank", "https://bank.example", {{"user", "b1"}, {"PIN", "4711"}}) +
	       EntryElement("mail", "https://post.example", {{"user", "m1"}}) +
	       EntryElement("Mainstream", "", {{"user", "ms1"}}) +
	       EntryElement("shop", "", {{"customer", "zmail"}}) +
	       EntryElement("ΣΟΦΙΑ", "", {{"user", "s1"}});
}

class MainFind : public MainWindowTest
{
protected:
	BTextControl* FindField()
	{
		std::vector<BView*> views = ViewsNamed(fWindow, "text:find");
		return views.empty() ? NULL : dynamic_cast<BTextControl*>(views[0]);
	}

	void TypeFind(const std::string& text, bool atEnd = false)
	{
		BTextControl* field = FindField();
		ASSERT_NE(field, nullptr);
		ASSERT_TRUE(atEnd ? driver::TypeAtEnd(field, text.c_str())
		                  : driver::Type(field, text.c_str()));
		ASSERT_TRUE(driver::Settle());
	}

	void Press(const char* key)
	{
		ASSERT_TRUE(driver::PressKey(fWindow, key)) << key;
		ASSERT_TRUE(driver::Settle());
	}

	std::string SelectedName()
	{
		int32 row = SelectedRow(fWindow);
		Texts rows = RowTexts(fWindow);
		return row >= 0 && row < (int32)rows.size() ? rows[row] : "(none)";
	}

	std::string FirstShownValue()
	{
		for (BButton* button : PasteButtons(fWindow)) {
			ButtonState state = StateOf(fWindow, button);
			if (!state.hidden)
				return state.value;
		}
		return "(none)";
	}

	std::string Clipboard()
	{
		std::string text;
		return ClipboardText(&text) ? text : "(nothing)";
	}
};

struct FindCase
{
	const char* typed;
	Texts rows;
};

class MainFindCases : public MainFind, public testing::WithParamInterface<FindCase>
{
};

TEST_P(MainFindCases, ShowOnlyTheEntriesThatHoldTheTextAndSelectTheFirst)
{
	StartWith(Entries());
	TypeFind(GetParam().typed);
	EXPECT_EQ(RowTexts(fWindow), GetParam().rows) << GetParam().typed;
	const size_t count = GetParam().rows.size();
	EXPECT_EQ(CountText(fWindow), std::to_string(count) + " of 6 items");
	if (count > 0) {
		EXPECT_EQ(SelectedRow(fWindow), 0);
		EXPECT_EQ(ButtonNamed(fWindow, "button:ChangeEntry").enabled, true);
	} else {
		EXPECT_EQ(SelectedRow(fWindow), -1);
		EXPECT_EQ(ButtonNamed(fWindow, "button:ChangeEntry").enabled, false);
	}
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MainFindCases,
    testing::Values(
        // The middle of a name, in the other case; other scripts fold too.
        FindCase{"AIN", {"Mainstream"}}, FindCase{"ai", {"Mainstream", "mail"}},
        FindCase{"äRZTE", {"Ärztekammer"}}, FindCase{"σοφ", {"ΣΟΦΙΑ"}},
        // The URL and the keys count; the values never do ("zmail" is shop's value).
        FindCase{"POST.ex", {"mail"}}, FindCase{"pin", {"bank"}}, FindCase{"customer", {"shop"}},
        FindCase{"zmail", {}}, FindCase{"4711", {}}, FindCase{"nothing like it", {}}));

TEST_F(MainFind, CtrlOneCopiesTheFirstMatchsFirstValueAtOnce)
{
	StartWith(Entries());
	Press("Ctrl+F");
	EXPECT_EQ(driver::FocusedView(fWindow), static_cast<BView*>(FindField()));
	TypeFind("STREA");
	EXPECT_EQ(SelectedName(), "Mainstream");
	Press("Ctrl+1");
	EXPECT_EQ(Clipboard(), "ms1");
}

TEST_F(MainFind, DownAndUpGoThroughTheMatchesAndStopAtTheEnds)
{
	StartWith(Entries());
	TypeFind("user");
	ASSERT_EQ(RowTexts(fWindow), (Texts{"Mainstream", "bank", "mail", "ΣΟΦΙΑ"}));
	const struct
	{
		const char* key;
		const char* selected;
	} steps[] = {{"Down", "bank"}, {"Down", "mail"}, {"Down", "ΣΟΦΙΑ"},    {"Down", "ΣΟΦΙΑ"},
	             {"Up", "mail"},   {"Up", "bank"},   {"Up", "Mainstream"}, {"Up", "Mainstream"}};
	for (const auto& step : steps) {
		Press(step.key);
		EXPECT_EQ(SelectedName(), step.selected) << "after " << step.key;
	}
	// The focus stayed in the field, and its text is as typed.
	EXPECT_EQ(driver::FocusedView(fWindow), static_cast<BView*>(FindField()));
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_STREQ(FindField()->Text(), "user");
	fWindow->Unlock();
	EXPECT_EQ(FirstShownValue(), "ms1");
}

TEST_F(MainFind, EscapeShowsEveryEntryAgainAndKeepsTheSelection)
{
	StartWith(Entries());
	TypeFind("ai");
	Press("Down");
	ASSERT_EQ(SelectedName(), "mail");
	Press("Escape");
	EXPECT_EQ(RowTexts(fWindow),
	          (Texts{"Mainstream", "bank", "mail", "shop", "Ärztekammer", "ΣΟΦΙΑ"}));
	EXPECT_EQ(SelectedName(), "mail");
	EXPECT_EQ(CountText(fWindow), "6 items");
	EXPECT_EQ(FirstShownValue(), "m1");
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_STREQ(FindField()->Text(), "");
	fWindow->Unlock();
}

TEST_F(MainFind, TypingOnNarrowsAndDeletingWidensTheSameAsTypingAfresh)
{
	StartWith(Entries());
	// "m" is in bank's URL (example), shop's key (customer) and Ärztekammer.
	const Texts m{"Mainstream", "bank", "mail", "shop", "Ärztekammer"};
	TypeFind("m");
	EXPECT_EQ(RowTexts(fWindow), m);
	TypeFind("a", true); // "ma"
	EXPECT_EQ(RowTexts(fWindow), (Texts{"Mainstream", "mail"}));
	TypeFind("il", true); // "mail"
	EXPECT_EQ(RowTexts(fWindow), (Texts{"mail"}));
	EXPECT_EQ(SelectedName(), "mail");
	Press("Backspace"); // "mai": more again
	EXPECT_EQ(RowTexts(fWindow), (Texts{"Mainstream", "mail"}));
	Press("Backspace");
	Press("Backspace"); // "m"
	EXPECT_EQ(RowTexts(fWindow), m);
	Press("Backspace"); // empty: everything, as Escape shows it
	EXPECT_EQ(RowTexts(fWindow).size(), 6u);
	EXPECT_EQ(CountText(fWindow), "6 items");
}

TEST_F(MainFind, AnyBytesAndAnyLengthFilterWithoutHarm)
{
	StartWith(Entries());
	const std::string texts[] = {std::string(10000, 'M'), std::string("\xFF\xFE\xC3", 3),
	                             std::string("a\xC0\xAF", 3), std::string(10000, 'a') + "\xFF"};
	for (const std::string& text : texts) {
		// Set as bytes, as no keyboard types them, then told as a change would be.
		ASSERT_TRUE(fWindow->Lock());
		FindField()->SetText(text.c_str());
		fWindow->PostMessage(WnEntryWindow::FIND_CHANGED);
		fWindow->Unlock();
		ASSERT_TRUE(driver::Settle());
		EXPECT_EQ(RowTexts(fWindow), Texts{});
		EXPECT_EQ(CountText(fWindow), "0 of 6 items");
	}
	TypeFind(std::string(300, 'A'));
	EXPECT_EQ(RowTexts(fWindow), Texts{});
	Press("Escape");
	EXPECT_EQ(RowTexts(fWindow).size(), 6u);
}

TEST_F(MainFind, AChangedEntryIsShownOrHiddenByTheFilter)
{
	StartWith(Entries());
	TypeFind("bank");
	ASSERT_EQ(RowTexts(fWindow), (Texts{"bank"}));
	// Removing the only match leaves nothing shown; undoing brings it back under the filter.
	// (In the field, Delete and Ctrl+Z edit its text: the menu does it.)
	ASSERT_TRUE(driver::ChooseMenuItem(fWindow, "Remove"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(RowTexts(fWindow), Texts{});
	EXPECT_EQ(CountText(fWindow), "0 of 5 items");
	ASSERT_TRUE(driver::ChooseMenuItem(fWindow, "Undo"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(RowTexts(fWindow), (Texts{"bank"}));
	EXPECT_EQ(CountText(fWindow), "1 of 6 items");
}

// Ctrl+Z in the find field undoes the field's own typing while there is some; with nothing of
// its own to undo it undoes the last change to the list, as from anywhere else in the window.
TEST_F(MainFind, CtrlZInTheFindFieldUndoesItsTypingFirstThenTheLastChange)
{
	StartWith(Entries());
	ASSERT_TRUE(driver::ChooseMenuItem(fWindow, "Remove")); // nothing selected: nothing goes
	ASSERT_TRUE(driver::ClickRow(EntryList(fWindow), 1));
	ASSERT_TRUE(driver::ChooseMenuItem(fWindow, "Remove"));
	ASSERT_TRUE(driver::Settle());
	ASSERT_EQ(CountText(fWindow), "5 items");
	Press("Ctrl+F");
	ASSERT_EQ(driver::FocusedView(fWindow), static_cast<BView*>(FindField()));
	TypeFind("ma");
	ASSERT_EQ(CountText(fWindow), "2 of 5 items");
	Press("Ctrl+Z");
	EXPECT_EQ(CountText(fWindow), "5 items") << "the field's typing was not undone first";
	Press("Ctrl+Z");
	EXPECT_EQ(CountText(fWindow), "6 items") << "the removal was not undone";
	EXPECT_EQ(driver::FocusedView(fWindow), static_cast<BView*>(FindField()));
}

TEST_F(MainFind, AnEntrySavedInTheEditorIsShownEvenWhenTheFindTextHidesIt)
{
	StartWith(Entries());
	TypeFind("bank");
	ASSERT_EQ(RowTexts(fWindow), (Texts{"bank"}));
	// Changed and kept under the filter: the text stays.
	ASSERT_TRUE(driver::ChooseMenuItem(fWindow, "Change"));
	ASSERT_TRUE(driver::Settle());
	BWindow* editor = Editor();
	ASSERT_NE(editor, nullptr);
	std::vector<BView*> values = ViewsNamed(editor, "textctrl:value");
	ASSERT_FALSE(values.empty());
	ASSERT_TRUE(driver::Type(dynamic_cast<BTextControl*>(values[0]), "b2"));
	ASSERT_TRUE(driver::Click(editor, "button:OK"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(RowTexts(fWindow), (Texts{"bank"}));
	EXPECT_EQ(FirstShownValue(), "b2");

	// A new entry the text does not find: the text goes, and the entry is shown selected.
	ASSERT_TRUE(driver::ChooseMenuItem(fWindow, "Add"));
	ASSERT_TRUE(driver::Settle());
	editor = Editor();
	ASSERT_NE(editor, nullptr);
	ASSERT_TRUE(
	    driver::Type(dynamic_cast<BTextControl*>(ViewsNamed(editor, "text:name")[0]), "zebra"));
	ASSERT_TRUE(driver::Click(editor, "button:OK"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(RowTexts(fWindow).size(), 7u);
	EXPECT_EQ(SelectedName(), "zebra");
	EXPECT_EQ(CountText(fWindow), "7 items");
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_STREQ(FindField()->Text(), "");
	fWindow->Unlock();
}

} // namespace
