// Hidden values in the editor: a value whose key names a secret shows as dots, as the key is
// shown and as it is typed; Ctrl+H shows or hides the focused value; what the editor gives back
// is the value's bytes, unchanged.

#include <gtest/gtest.h>

#include <TextControl.h>
#include <Window.h>

#include "Driver.h"
#include "MainWindowTest.h"
#include "ProgramHarness.h"

#include <string>
#include <vector>

namespace {

// Checks which value fields of the editor hide their text, and when that changes. Each test starts
// the program with an entry or with none, opens the editor and compares Hidden's list, one flag
// per row from row 0, with the expected one. Between input and reading comes Settle, since the
// editor reacts in its own thread. The tests also read the texts back to show that hiding changes
// only the display.
class EditorSecrets : public MainWindowTest
{
protected:
	// Opens the first entry. The result can be NULL, so the callers check it before use.
	BWindow* OpenEditor()
	{
		Select(0);
		EXPECT_TRUE(driver::PressKey(fWindow, "Ctrl+E"));
		EXPECT_TRUE(driver::Settle());
		return Editor();
	}

	BTextControl* Field(BWindow* editor, const char* name, int nth)
	{
		std::vector<BView*> views = ViewsNamed(editor, name);
		return nth < (int)views.size() ? dynamic_cast<BTextControl*>(views[nth]) : NULL;
	}

	// The list has five places however many pairs the entry has; a row without a value field
	// counts as shown. If the window cannot be locked the list is empty and differs from every
	// full list expected here.
	std::vector<bool> Hidden(BWindow* editor)
	{
		std::vector<bool> hidden;
		if (!editor->Lock())
			return hidden;
		for (int i = 0; i < 5; i++) {
			BTextControl* value = Field(editor, "textctrl:value", i);
			hidden.push_back(value != NULL && value->TextView()->IsTypingHidden());
		}
		editor->Unlock();
		return hidden;
	}
};

// The keys differ in case and "PIN" and "KEY" are only parts of theirs, yet all three are hidden.
// The inner quotes belong to the stored form of texts with a space: the field itself holds 4711
// under the key PIN code.
TEST_F(EditorSecrets, ValuesOfSecretKeysAreHiddenTheOthersShown)
{
	StartWith(EntryElement("bank", "https://bank.example",
	                       {{"user", "alice"},
	                        {"Password", "s3cret"},
	                        {"\"PIN code\"", "4711"},
	                        {"note", "\"call first\""},
	                        {"Recovery-KEY", "AAAA-BBBB"}}));
	BWindow* editor = OpenEditor();
	ASSERT_NE(editor, nullptr);
	EXPECT_EQ(Hidden(editor), (std::vector<bool>{false, true, true, false, true}));
	// Hidden or not, the field gives back its text as it was.
	ASSERT_TRUE(editor->Lock());
	EXPECT_STREQ(Field(editor, "textctrl:value", 1)->Text(), "s3cret");
	EXPECT_STREQ(Field(editor, "textctrl:value", 2)->Text(), "4711");
	editor->Unlock();
}

TEST_F(EditorSecrets, AKeyTypedOrChangedHidesOrShowsItsValue)
{
	StartWith(EntryElement("bank", "", {{"user", "alice"}}));
	BWindow* editor = OpenEditor();
	ASSERT_NE(editor, nullptr);
	ASSERT_EQ(Hidden(editor)[0], false);
	// Type replaces what the field held, so the key goes from "user" to "API token" and later to
	// "login"; the value "alice" is never touched.
	ASSERT_TRUE(driver::Type(Field(editor, "textctrl:key", 0), "API token"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(Hidden(editor)[0], true);
	ASSERT_TRUE(driver::Type(Field(editor, "textctrl:key", 0), "login"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(Hidden(editor)[0], false);
	// An empty row takes its key as typed too.
	ASSERT_TRUE(driver::Type(Field(editor, "textctrl:key", 3), "otp"));
	// The value is typed after its key, so the row must stay hidden while text comes in. Row 0
	// stays shown because its key is now "login".
	ASSERT_TRUE(driver::Type(Field(editor, "textctrl:value", 3), "otpauth://totp/x?secret=A"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(Hidden(editor), (std::vector<bool>{false, false, false, true, false}));
}

TEST_F(EditorSecrets, CtrlHShowsOrHidesTheFocusedValueOnly)
{
	StartWith(EntryElement("bank", "", {{"user", "alice"}, {"password", "s3cret"}}));
	BWindow* editor = OpenEditor();
	ASSERT_NE(editor, nullptr);
	BTextControl* password = Field(editor, "textctrl:value", 1);
	// Typing gives the field the focus that Ctrl+H acts on, and the added character is looked for
	// at the end of the test.
	ASSERT_TRUE(driver::TypeAtEnd(password, "!"));
	ASSERT_TRUE(driver::PressKey(editor, "Ctrl+H"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(Hidden(editor), (std::vector<bool>{false, false, false, false, false}));
	ASSERT_TRUE(driver::PressKey(editor, "Ctrl+H"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(Hidden(editor), (std::vector<bool>{false, true, false, false, false}));
	// On the user's value it hides that one.
	ASSERT_TRUE(driver::TypeAtEnd(Field(editor, "textctrl:value", 0), "2"));
	ASSERT_TRUE(driver::PressKey(editor, "Ctrl+H"));
	ASSERT_TRUE(driver::Settle());
	// Row 0 is now hidden although "user" names no secret: the key press overrides what the key
	// decides. Row 1 keeps its own state, so the switch is per field.
	EXPECT_EQ(Hidden(editor), (std::vector<bool>{true, true, false, false, false}));
	// Outside a value field it does nothing.
	ASSERT_TRUE(driver::TypeAtEnd(Field(editor, "text:name", 0), "x"));
	ASSERT_TRUE(driver::PressKey(editor, "Ctrl+H"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(Hidden(editor), (std::vector<bool>{true, true, false, false, false}));
	ASSERT_TRUE(editor->Lock());
	// After two switches on the password and one on the user, the texts are still the old ones
	// plus the typed character: "s3cret" and "!", "alice" and "2".
	EXPECT_STREQ(password->Text(), "s3cret!");
	EXPECT_STREQ(Field(editor, "textctrl:value", 0)->Text(), "alice2");
	editor->Unlock();
}

TEST_F(EditorSecrets, ANewEntryHidesNothingUntilAKeyNamesASecret)
{
	StartWith("");
	ASSERT_TRUE(driver::PressKey(fWindow, "Ctrl+N"));
	ASSERT_TRUE(driver::Settle());
	BWindow* editor = Editor();
	ASSERT_NE(editor, nullptr);
	EXPECT_EQ(Hidden(editor), (std::vector<bool>{false, false, false, false, false}));
	// "Passwort" counts as a secret key too, although it is not spelled "password".
	ASSERT_TRUE(driver::Type(Field(editor, "textctrl:key", 0), "Passwort"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(Hidden(editor)[0], true);
}

} // namespace
