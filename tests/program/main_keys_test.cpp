// The main window from the keyboard: the shortcuts of the job, the "Entry" menu that shows
// them, and undo of the changes to the entries.

#include <gtest/gtest.h>

#include <Button.h>
#include <ListView.h>
#include <Message.h>
#include <TextControl.h>
#include <View.h>
#include <Window.h>

#include "Driver.h"
#include "MainWindowTest.h"
#include "ProgramHarness.h"
#include "WnUndoStack.h"

#include <cstring>
#include <functional>
#include <sys/stat.h>

namespace {

// Drives the main window through key presses, menu choices and the entry editor, then compares the
// rows, the paste buttons, the clipboard and the state file with what is expected. MainKeys holds
// the shared steps. Single shortcuts run from a table in which a case may prepare the window first
// and then checks the result, while longer sequences such as undo are tests of their own. A test
// has to start the program with its entries before it selects or presses anything. The last test
// uses the undo stack alone, without a window.
typedef std::vector<std::pair<std::string, std::string>> Pairs;
typedef std::vector<std::string> Texts;

// Counts from 1, so that a pair's number is also the digit of its shortcut: Numbered(2) gives
// k1/v1 and k2/v2, and Ctrl+2 is expected to copy v2. A count of 0 gives no pairs.
Pairs Numbered(int count)
{
	Pairs pairs;
	for (int i = 1; i <= count; i++)
		pairs.push_back({"k" + std::to_string(i), "v" + std::to_string(i)});
	return pairs;
}

// "bank" with a URL and ten pairs, "mail" and "shop" with one pair and none.
std::string ThreeEntries()
{
	// The names are in sorted order, so the tests can rely on rows 0, 1 and 2 being bank, mail and
	// shop.
	return EntryElement("bank", "https://bank.example", Numbered(10)) +
	       EntryElement("mail", "", {{"user", "m1"}}) + EntryElement("shop", "", {{"user", "s1"}});
}

class MainKeys : public MainWindowTest
{
public:
	// A failed ASSERT here returns from Press only. The calling test carries on, and its later
	// checks may then fail as a consequence.
	void Press(const char* key)
	{
		ASSERT_TRUE(driver::PressKey(fWindow, key)) << key;
		ASSERT_TRUE(driver::Settle());
	}

	// Gives a text in parentheses when the name cannot be read. A check for an empty name field,
	// as after Ctrl+N, therefore fails if no editor opened instead of passing by accident.
	std::string EditorName()
	{
		BWindow* editor = Editor();
		if (editor == NULL)
			return "(no editor)";
		std::vector<BView*> fields = ViewsNamed(editor, "text:name");
		// Held until the return, because the field's text belongs to the editor's window and is
		// copied into the result under its lock.
		LooperLock lock(editor);
		if (fields.empty() || !lock.IsLocked())
			return "(no field)";
		return static_cast<BTextControl*>(fields[0])->Text();
	}

	// Fills the open editor with a name and pairs (the URL left as it is) and presses OK.
	void EditAndOk(const std::string& name, const Pairs& pairs)
	{
		BWindow* editor = Editor();
		ASSERT_NE(editor, nullptr);
		std::vector<BView*> names = ViewsNamed(editor, "text:name");
		std::vector<BView*> keys = ViewsNamed(editor, "textctrl:key");
		std::vector<BView*> values = ViewsNamed(editor, "textctrl:value");
		ASSERT_EQ(names.size(), 1u);
		ASSERT_EQ(keys.size(), 5u);
		ASSERT_EQ(values.size(), 5u);
		ASSERT_TRUE(driver::Type(static_cast<BTextControl*>(names[0]), name.c_str()));
		// Writes all five rows, typing empty text into those without a pair, so nothing the editor
		// was opened with survives. With one pair given, row 0 gets it and rows 1 to 4 are
		// emptied. A sixth pair would be left out without any failure.
		for (size_t i = 0; i < 5; i++) {
			const char* key = i < pairs.size() ? pairs[i].first.c_str() : "";
			const char* value = i < pairs.size() ? pairs[i].second.c_str() : "";
			ASSERT_TRUE(driver::Type(static_cast<BTextControl*>(keys[i]), key));
			ASSERT_TRUE(driver::Type(static_cast<BTextControl*>(values[i]), value));
		}
		ASSERT_TRUE(driver::Click(editor, "button:OK"));
		ASSERT_TRUE(driver::Settle());
		// The editor has to be gone before the next step, since Editor() and the shortcuts that
		// follow would otherwise meet the old one.
		ASSERT_FALSE(driver::IsOpen(editor));
	}

	// What the right-hand side shows: the shown paste buttons' keys and values.
	Pairs Shown()
	{
		Pairs shown;
		for (BButton* button : PasteButtons(fWindow)) {
			ButtonState state = StateOf(fWindow, button);
			// Hidden buttons are left out, so the result can be compared directly with the pairs
			// of the selected entry.
			if (!state.hidden)
				shown.push_back({state.label, state.value});
		}
		return shown;
	}

	std::string Clipboard()
	{
		std::string text;
		// A clipboard without text is told apart from one that holds an empty text.
		return ClipboardText(&text) ? text : "(nothing)";
	}

	std::string Saved()
	{
		std::string saved;
		// An unreadable state file gives a text no test expects, so a comparison fails with a
		// readable message.
		return ReadWholeFile(fProgram.StatePath(), &saved) ? saved : "(unreadable)";
	}
};

// One shortcut and what it should do. The functions get the fixture as a pointer because the table
// is built outside any test object.
struct KeyCase
{
	const char* name;
	const char* key;
	// Run before the key, with "bank" selected.
	std::function<void(MainKeys*)> before;
	// Runs once the key has been pressed and the program has settled.
	std::function<void(MainKeys*)> check;
};

// GoogleTest finds this by its name and argument type and uses it to describe a failing case.
// Without it the struct would be printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os)
{
	*os << c.name;
}

void ExpectCopied(MainKeys* t, const char* value)
{
	EXPECT_EQ(t->Clipboard(), value);
}

// A nullptr in the third place makes an empty function, which the test skips. Each case gets a
// freshly started program, so none depends on what another removed or copied.
const KeyCase kKeyCases[] = {
    {"CtrlN_Add", "Ctrl+N", nullptr,
     [](MainKeys* t) {
	     EXPECT_NE(driver::WindowTitled("Add Entry"), nullptr);
	     EXPECT_EQ(t->EditorName(), "");
     }},
    {"CtrlE_Change", "Ctrl+E", nullptr,
     [](MainKeys* t) {
	     EXPECT_NE(driver::WindowTitled("Change Entry"), nullptr);
	     EXPECT_EQ(t->EditorName(), "bank");
     }},
    {"Return_Change", "Return", nullptr,
     [](MainKeys* t) {
	     EXPECT_NE(driver::WindowTitled("Change Entry"), nullptr);
	     EXPECT_EQ(t->EditorName(), "bank");
     }},
    {"Delete_Remove", "Delete", nullptr,
     [](MainKeys* t) {
	     // The parentheses around the braced list are needed: the macro would otherwise split its
	     // arguments at the comma between the two names.
	     EXPECT_EQ(RowTexts(t->fWindow), (Texts{"mail", "shop"}));
	     EXPECT_EQ(t->Editor(), nullptr);
	     EXPECT_TRUE(WaitForContent(
	         t->fProgram.StatePath(),
	         StateDocument(kRecord, EntryElement("mail", "", {{"user", "m1"}}) +
	                                    EntryElement("shop", "", {{"user", "s1"}}))));
     }},
    {"Ctrl1_FirstValue", "Ctrl+1", nullptr, [](MainKeys* t) { ExpectCopied(t, "v1"); }},
    {"Ctrl2_SecondValue", "Ctrl+2", nullptr, [](MainKeys* t) { ExpectCopied(t, "v2"); }},
    {"Ctrl9_NinthValue", "Ctrl+9", nullptr, [](MainKeys* t) { ExpectCopied(t, "v9"); }},
    {"CtrlF_FocusesTheFindField", "Ctrl+F",
     [](MainKeys* t) {
	     // The focus on a paste button, away from the list.
	     ASSERT_TRUE(driver::Click(PasteButtons(t->fWindow)[3]));
	     ASSERT_TRUE(driver::Settle());
     },
     [](MainKeys* t) {
	     // at() throws when there is no such view, which fails the test, where [0] would read past
	     // the end of an empty vector.
	     BView* find = ViewsNamed(t->fWindow, "text:find").at(0);
	     EXPECT_EQ(driver::FocusedView(t->fWindow), find);
	     t->Press("S");
	     t->Press("H");
	     // The two letters narrow the list to the one matching name. "shop" is now row 0 of the
	     // narrowed list, not row 2 as in the full one.
	     EXPECT_EQ(RowTexts(t->fWindow), (Texts{"shop"}));
	     EXPECT_EQ(SelectedRow(t->fWindow), 0);
	     EXPECT_EQ(t->Shown(), (Pairs{{"user", "s1"}}));
     }},
    {"TypeAheadInTheListStillJumps", "S",
     [](MainKeys* t) {
	     // The test runs outside the window's thread, so the focus may only be changed under the
	     // window's lock.
	     ASSERT_TRUE(t->fWindow->Lock());
	     t->fList->MakeFocus(true);
	     t->fWindow->Unlock();
     },
     [](MainKeys* t) {
	     EXPECT_EQ(SelectedRow(t->fWindow), 2);
	     // Same letter as in the find field case, but with the focus in the list it moves the
	     // selection to row 2 and leaves all three rows in place.
	     EXPECT_EQ(RowTexts(t->fWindow), (Texts{"bank", "mail", "shop"}));
	     EXPECT_EQ(t->Shown(), (Pairs{{"user", "s1"}}));
     }},
};

// The parameter is added in a subclass so that MainKeys itself stays usable for the plain TEST_F
// tests below.
class MainKeyCases : public MainKeys, public testing::WithParamInterface<KeyCase>
{
};

TEST_P(MainKeyCases, DoTheirCommandOnTheSelectedEntry)
{
	StartWith(ThreeEntries());
	Select(0);
	// An empty std::function throws when it is called, hence the check.
	if (GetParam().before)
		GetParam().before(this);
	Press(GetParam().key);
	GetParam().check(this);
}

INSTANTIATE_TEST_SUITE_P(Keys, MainKeyCases, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) {
	                         // The name becomes part of the test's name, so it must be unique in
	                         // the table and keep to letters, digits and underscores.
	                         return std::string(info.param.name);
                         });

TEST_F(MainKeys, WithoutASelectionOnlyAddFindAndUndoHaveSomethingToDo)
{
	StartWith(ThreeEntries());
	const std::string before = Saved();
	// Counts from here on, after the start, so that only saves caused by the keys below are seen.
	// Comparing the file's text alone would miss a save that writes the same text again.
	RenameCounter saves(fProgram.SettingsDir(), "state");
	ASSERT_TRUE(saves.IsValid());
	// The clipboard is compared with what it held before, so the test does not depend on it being
	// empty at the start.
	const std::string clipboard = Clipboard();
	// Ctrl+Z belongs in this list because nothing has been changed yet and there is no step to
	// undo.
	for (const char* key : {"Ctrl+E", "Delete", "Ctrl+1", "Ctrl+9", "Ctrl+U", "Ctrl+Z"}) {
		SCOPED_TRACE(key);
		Press(key);
		EXPECT_EQ(Editor(), nullptr);
		EXPECT_EQ(RowTexts(fWindow), (Texts{"bank", "mail", "shop"}));
		EXPECT_LT(SelectedRow(fWindow), 0);
		EXPECT_EQ(Clipboard(), clipboard);
	}
	// A pair the selected entry does not have copies nothing either.
	Select(1);
	// "mail" has a single pair, so the second shortcut has no value to copy although an entry is
	// selected.
	Press("Ctrl+2");
	EXPECT_EQ(Clipboard(), clipboard);
	EXPECT_EQ(saves.Count(), 0);
	EXPECT_EQ(Saved(), before);
}

TEST_F(MainKeys, TheFirstDownWithNothingSelectedSelectsTheFirstEntry)
{
	StartWith(ThreeEntries());
	// Ctrl+F puts the keyboard in the list, still with nothing selected.
	Press("Ctrl+F");
	// If Ctrl+F selected a row by itself, the first Down would not be tested from an empty
	// selection. The focus is in the find field, as the Ctrl+F case above checks, and the arrows
	// are still expected to move the list's selection.
	ASSERT_LT(SelectedRow(fWindow), 0);
	Press("Down");
	EXPECT_EQ(SelectedRow(fWindow), 0);
	// From there on the arrows move as ever.
	Press("Down");
	EXPECT_EQ(SelectedRow(fWindow), 1);
	Press("Up");
	EXPECT_EQ(SelectedRow(fWindow), 0);
}

TEST_F(MainKeys, TheEntryMenuShowsEachCommandWithItsKey)
{
	StartWith(ThreeEntries());
	struct Item
	{
		const char* label;
		const char* shortcut;
		// Whether the item is enabled while no entry is selected.
		bool enabledUnselected;
	};
	const Item items[] = {
	    {"Add", "Ctrl+N", true},   {"Change", "Ctrl+E", false},   {"Remove", "Del", false},
	    {"Copy", "", false},       {"Open URL", "Ctrl+U", false}, {"Find Entry", "Ctrl+F", true},
	    {"Undo", "Ctrl+Z", false}, {"About", "Ctrl+A", true},     {"Quit", "Ctrl+Q", true},
	};
	for (const Item& item : items) {
		SCOPED_TRACE(item.label);
		driver::MenuItemShown shown = driver::MenuItemState(fWindow, item.label);
		// Stops at a missing item, since its other values would say nothing about the menu.
		ASSERT_TRUE(shown.found);
		EXPECT_EQ(shown.shortcut, item.shortcut);
		EXPECT_EQ(shown.enabled, item.enabledUnselected);
	}
	EXPECT_TRUE(driver::MenuItemState(fWindow, "Copy").items.empty());

	// With "bank" selected everything is enabled but Undo; Copy lists its keys, the first nine
	// with Ctrl and their number.
	Select(0);
	for (const Item& item : items) {
		SCOPED_TRACE(item.label);
		// "bank" has both a URL and pairs, so Open URL and Copy are enabled too. Undo stays off
		// because selecting an entry is not a change.
		EXPECT_EQ(driver::MenuItemState(fWindow, item.label).enabled,
		          strcmp(item.label, "Undo") != 0);
	}
	Texts keys;
	for (const auto& pair : Numbered(10))
		keys.push_back(pair.first);
	EXPECT_EQ(driver::MenuItemState(fWindow, "Copy").items, keys);
	EXPECT_EQ(driver::MenuItemState(fWindow, "k1").shortcut, "Ctrl+1");
	EXPECT_EQ(driver::MenuItemState(fWindow, "k9").shortcut, "Ctrl+9");
	// Ctrl takes a single digit, so the tenth key has no shortcut and can only be chosen from the
	// menu, as the next step does.
	EXPECT_EQ(driver::MenuItemState(fWindow, "k10").shortcut, "");
	ASSERT_TRUE(driver::ChooseMenuItem(fWindow, "k10"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(Clipboard(), "v10");

	// "mail" has no URL and one pair.
	Select(1);
	EXPECT_FALSE(driver::MenuItemState(fWindow, "Open URL").enabled);
	// Shows that only the missing URL disables Open URL, not the selection of "mail" as such.
	EXPECT_TRUE(driver::MenuItemState(fWindow, "Change").enabled);
	EXPECT_EQ(driver::MenuItemState(fWindow, "Copy").items, Texts{"user"});
	ASSERT_TRUE(driver::ChooseMenuItem(fWindow, "user"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(Clipboard(), "m1");

	// Chosen from the menu, Remove and Undo do what their keys do.
	ASSERT_TRUE(driver::ChooseMenuItem(fWindow, "Remove"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(RowTexts(fWindow), (Texts{"bank", "shop"}));
	EXPECT_TRUE(driver::MenuItemState(fWindow, "Undo").enabled);
	ASSERT_TRUE(driver::ChooseMenuItem(fWindow, "Undo"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(RowTexts(fWindow), (Texts{"bank", "mail", "shop"}));
	// The undone entry returns to its sorted place between the other two and is selected there.
	EXPECT_EQ(SelectedRow(fWindow), 1);
	// The removal was the only step, so undoing it leaves nothing to undo.
	EXPECT_FALSE(driver::MenuItemState(fWindow, "Undo").enabled);

	// The last row removed: nothing selected, and the menu follows the buttons.
	Select(2);
	Press("Delete");
	// No row follows the removed one, so nothing takes over the selection. After a removal higher
	// up, the row that moves into the place is selected.
	EXPECT_LT(SelectedRow(fWindow), 0);
	EXPECT_FALSE(driver::MenuItemState(fWindow, "Remove").enabled);
	EXPECT_FALSE(driver::MenuItemState(fWindow, "Copy").enabled);
	EXPECT_TRUE(driver::MenuItemState(fWindow, "Copy").items.empty());
}

struct MenuKey
{
	const char* name;
	const char* key;
};

class MainMenuKeys : public MainKeys, public testing::WithParamInterface<MenuKey>
{
};

TEST_P(MainMenuKeys, OpenTheFileMenu)
{
	StartWith(ThreeEntries());
	Select(0);
	// Makes sure no menu is open beforehand, so the title found after the key is due to the key.
	EXPECT_EQ(driver::OpenMenuTitle(fWindow), "");
	Press(GetParam().key);
	EXPECT_EQ(driver::OpenMenuTitle(fWindow), "File");
	ASSERT_TRUE(driver::CloseMenus(fWindow));
}

INSTANTIATE_TEST_SUITE_P(Keys, MainMenuKeys,
                         testing::Values(MenuKey{"F10", "F10"}, MenuKey{"AltF", "Alt+F"}),
                         [](const testing::TestParamInfo<MenuKey>& info) {
	                         return std::string(info.param.name);
                         });

TEST_F(MainKeys, UndoGoesBackThroughEachKindOfChangeAndSavesEachStep)
{
	// Kept as they were at the start, because the undo steps below must bring back exactly these
	// texts.
	const std::string a = EntryElement("A", "", {{"user", "a1"}});
	const std::string b = EntryElement("B", "", {{"user", "b1"}});
	const std::string c = EntryElement("C", "", {{"user", "c1"}});
	StartWith(a + b + c);

	// 1. Remove B.
	Select(1);
	Press("Delete");
	// 2. Change A in place.
	Select(0);
	Press("Ctrl+E");
	EditAndOk("A", {{"user", "a2"}});
	// 3. Add D, a new name.
	Press("Ctrl+N");
	EditAndOk("D", {{"pin", "d1"}});
	// 4. Add under the name C, replacing it.
	Press("Ctrl+N");
	EditAndOk("C", {{"user", "c2"}, {"otp", "c3"}});
	// 5. Rename A to E: E is added, A stays.
	Select(0);
	// Row 0 is still A. The editor is opened on A, but OK with another name adds an entry, so four
	// rows follow instead of three.
	Press("Ctrl+E");
	EditAndOk("E", {{"user", "a3"}});
	EXPECT_EQ(RowTexts(fWindow), (Texts{"A", "C", "D", "E"}));
	// The state after all five changes has to be in the file first, or a late save could be
	// mistaken for one made by an undo.
	ASSERT_TRUE(WaitForContent(
	    fProgram.StatePath(),
	    StateDocument(kRecord, EntryElement("A", "", {{"user", "a2"}}) +
	                               EntryElement("C", "", {{"user", "c2"}, {"otp", "c3"}}) +
	                               EntryElement("D", "", {{"pin", "d1"}}) +
	                               EntryElement("E", "", {{"user", "a3"}}))));

	struct Step
	{
		const char* undoes;
		Texts rows;
		int32 selected; // -1: whatever stays selected is not looked at
		Pairs shown;
		std::string saved;
	};
	// Newest change first, so changes 5 to 1 are undone in that order. Each saved text is the
	// whole state after that undo: once the replacing add is undone, C is back to c1 while A still
	// has a2 from change 2.
	const Step steps[] = {
	    {"the rename",
	     {"A", "C", "D"},
	     -1,
	     {},
	     EntryElement("A", "", {{"user", "a2"}}) +
	         EntryElement("C", "", {{"user", "c2"}, {"otp", "c3"}}) +
	         EntryElement("D", "", {{"pin", "d1"}})},
	    {"the replacing add",
	     {"A", "C", "D"},
	     1,
	     {{"user", "c1"}},
	     EntryElement("A", "", {{"user", "a2"}}) + c + EntryElement("D", "", {{"pin", "d1"}})},
	    {"the new add", {"A", "C"}, -1, {}, EntryElement("A", "", {{"user", "a2"}}) + c},
	    {"the change", {"A", "C"}, 0, {{"user", "a1"}}, a + c},
	    {"the removal", {"A", "B", "C"}, 1, {{"user", "b1"}}, a + b + c},
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.undoes);
		EXPECT_TRUE(driver::MenuItemState(fWindow, "Undo").enabled);
		Press("Ctrl+Z");
		EXPECT_EQ(RowTexts(fWindow), step.rows);
		// A negative number also skips the comparison of the shown pairs, which depend on the
		// selected row.
		if (step.selected >= 0) {
			EXPECT_EQ(SelectedRow(fWindow), step.selected);
			EXPECT_EQ(Shown(), step.shown);
		}
		EXPECT_TRUE(WaitForContent(fProgram.StatePath(), StateDocument(kRecord, step.saved)))
		    << Saved();
	}

	// Nothing left to undo: the key changes nothing and saves nothing.
	EXPECT_FALSE(driver::MenuItemState(fWindow, "Undo").enabled);
	// Created after the last undo's save was found in the file, so only the extra Ctrl+Z could
	// raise the count.
	RenameCounter saves(fProgram.SettingsDir(), "state");
	ASSERT_TRUE(saves.IsValid());
	Press("Ctrl+Z");
	EXPECT_EQ(RowTexts(fWindow), (Texts{"A", "B", "C"}));
	EXPECT_EQ(saves.Count(), 0);

	// And what was undone is what the next start reads.
	ASSERT_TRUE(fProgram.Quit());
	// Read after the program has quit, so a save made on the way out is covered as well.
	EXPECT_EQ(Saved(), StateDocument(kRecord, a + b + c));
}

TEST_F(MainKeys, RemovalsOneAfterAnotherComeBackInTurn)
{
	StartWith(ThreeEntries());
	for (int i = 0; i < 3; i++) {
		// Row 0 each time: the rows below move up, so bank, mail and shop are removed in this
		// order and come back in the reverse one.
		Select(0);
		Press("Delete");
	}
	EXPECT_TRUE(RowTexts(fWindow).empty());
	const Texts back[] = {{"shop"}, {"mail", "shop"}, {"bank", "mail", "shop"}};
	for (const Texts& rows : back) {
		Press("Ctrl+Z");
		EXPECT_EQ(RowTexts(fWindow), rows);
	}
	// The restored entry is selected and shown, all its pairs with it.
	EXPECT_EQ(SelectedRow(fWindow), 0);
	EXPECT_EQ(Shown(), Numbered(10));
	EXPECT_EQ(ButtonNamed(fWindow, "button:copyurl").label, "https://bank.example");
	Press("Ctrl+9");
	EXPECT_EQ(Clipboard(), "v9");
}

TEST(UndoStack, KeepsTheNewestStepsUpToItsLimit)
{
	// Room for three of the five steps pushed below: 1 and 2 are dropped, and 5, 4 and 3 come back
	// in that order.
	WnUndoStack stack(3);
	EXPECT_TRUE(stack.IsEmpty());
	EXPECT_EQ(stack.Pop(), nullptr);
	EXPECT_FALSE(stack.Push(NULL));
	for (uint32 what = 1; what <= 5; what++)
		ASSERT_TRUE(stack.Push(new BMessage(what)));
	EXPECT_EQ(stack.CountSteps(), 3);
	for (uint32 what = 5; what >= 3; what--) {
		BMessage* step = stack.Pop();
		ASSERT_NE(step, nullptr);
		EXPECT_EQ(step->what, what);
		// A popped step belongs to the caller, which has to delete it.
		delete step;
	}
	EXPECT_EQ(stack.Pop(), nullptr);
	EXPECT_TRUE(stack.IsEmpty());
}

} // namespace
