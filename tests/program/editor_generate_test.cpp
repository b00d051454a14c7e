// Generate Password, from the editor as a user opens it: Ctrl+G in a value field, the length
// and kinds, OK putting a new password into that field, what is refused and why, and the
// choice remembered beside the state, never inside it.

#include <gtest/gtest.h>

#include <CheckBox.h>
#include <StringView.h>
#include <TextControl.h>
#include <Window.h>

#include "Driver.h"
#include "MainWindowTest.h"
#include "ProgramHarness.h"
#include "TempHome.h"

#include <string.h>
#include <string>
#include <vector>

namespace {

// Drives the password dialog through a live editor window and checks the result in the dialog, in
// the entry's fields and on disk. SetUp leaves the editor open on an entry whose row 0 is the user
// and row 1 the password; OpenFor then raises the dialog for a row and PressOk submits it. The
// helpers that read a control do so under its window's lock, after Settle has let the input take
// effect.
const char* const kTitle = "Generate Password";

class EditorGenerate : public MainWindowTest
{
protected:
	// A failed ASSERT here keeps the test body from running, so the tests can use fEditor without
	// checking it again.
	void SetUp() override
	{
		StartWith(EntryElement("bank", "", {{"user", "alice"}, {"password", "old"}}));
		Select(0);
		ASSERT_TRUE(driver::PressKey(fWindow, "Ctrl+E"));
		ASSERT_TRUE(driver::Settle());
		fEditor = Editor();
		ASSERT_NE(fEditor, nullptr);
	}

	// nth counts from 0 among the views that share the name, so it is the row number for keys and
	// values. The result is NULL past the last one or when the view is not a text control.
	BTextControl* Field(BWindow* window, const char* name, int nth = 0)
	{
		std::vector<BView*> views = ViewsNamed(window, name);
		return nth < (int)views.size() ? dynamic_cast<BTextControl*>(views[nth]) : NULL;
	}

	// Copies the text while the lock is held, because the control's own buffer may change once the
	// window runs on. A missing control gives "(none)", which no check here expects, so it fails
	// readably.
	std::string Text(BWindow* window, BTextControl* control)
	{
		if (control == NULL || !window->Lock())
			return "(none)";
		std::string text = control->Text();
		window->Unlock();
		return text;
	}

	// Ctrl+G with the focus in the value field of that row; the dialog, or NULL.
	BWindow* OpenFor(int row)
	{
		// The typed text is empty: the call is there to put the focus in the field without
		// changing its value. These are EXPECTs because ASSERT cannot be used in a function that
		// returns a value.
		EXPECT_TRUE(driver::TypeAtEnd(Field(fEditor, "textctrl:value", row), ""));
		EXPECT_TRUE(driver::PressKey(fEditor, "Ctrl+G"));
		EXPECT_TRUE(driver::Settle());
		return driver::WindowTitled(kTitle);
	}

	// A failed ASSERT leaves only this helper; the calling test carries on with its next check.
	void PressOk(BWindow* dialog)
	{
		ASSERT_TRUE(driver::Click(dialog, "button:OK"));
		ASSERT_TRUE(driver::Settle());
	}

	std::string StatusOf(BWindow* dialog)
	{
		std::vector<BView*> views = ViewsNamed(dialog, "text:message");
		BStringView* view = views.empty() ? NULL : dynamic_cast<BStringView*>(views[0]);
		if (view == NULL || !dialog->Lock())
			return "(none)";
		// BStringView::Text() can be NULL, and a std::string must not be built from NULL.
		std::string text = view->Text() != NULL ? view->Text() : "";
		dialog->Unlock();
		return text;
	}

	// False also stands for a box that is missing, not only for one that is not ticked.
	bool Checked(BWindow* dialog, const char* name)
	{
		std::vector<BView*> views = ViewsNamed(dialog, name);
		BCheckBox* box = views.empty() ? NULL : dynamic_cast<BCheckBox*>(views[0]);
		if (box == NULL || !dialog->Lock())
			return false;
		bool on = box->Value() != 0;
		dialog->Unlock();
		return on;
	}

	BWindow* fEditor = nullptr;
};

bool HasAllKinds(const std::string& text)
{
	bool lower = false, upper = false, digit = false, symbol = false;
	for (char c : text) {
		lower = lower || (c >= 'a' && c <= 'z');
		upper = upper || (c >= 'A' && c <= 'Z');
		digit = digit || (c >= '0' && c <= '9');
		// The lower bound keeps out NUL, which strchr would otherwise find as the end of its list,
		// and also the space; the upper bound keeps out DEL.
		symbol = symbol || (c > ' ' && c < 127 && strchr("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", c));
	}
	return lower && upper && digit && symbol;
}

TEST_F(EditorGenerate, CtrlGPutsANewPasswordOfTwentyCharactersOfAllKindsInTheField)
{
	std::vector<std::string> made;
	// The later runs start from the password of the run before, so a size of exactly 20 also shows
	// that OK replaces the text and does not append to it.
	for (int run = 0; run < 3; run++) {
		BWindow* dialog = OpenFor(1);
		ASSERT_NE(dialog, nullptr) << "run " << run;
		EXPECT_EQ(Text(dialog, Field(dialog, "text:length")), "20");
		for (const char* box : {"check:lower", "check:upper", "check:digits", "check:symbols"})
			EXPECT_TRUE(Checked(dialog, box)) << box;
		PressOk(dialog);
		EXPECT_FALSE(driver::IsOpen(dialog));
		std::string password = Text(fEditor, Field(fEditor, "textctrl:value", 1));
		EXPECT_EQ(password.size(), 20u) << password;
		EXPECT_TRUE(HasAllKinds(password)) << password;
		for (const std::string& before : made)
			EXPECT_NE(password, before);
		made.push_back(password);
	}
	// The other row is as it was.
	EXPECT_EQ(Text(fEditor, Field(fEditor, "textctrl:value", 0)), "alice");
}

TEST_F(EditorGenerate, OutsideAValueFieldCtrlGOpensNothing)
{
	ASSERT_TRUE(driver::TypeAtEnd(Field(fEditor, "textctrl:key", 1), ""));
	ASSERT_TRUE(driver::PressKey(fEditor, "Ctrl+G"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(driver::WindowTitled(kTitle), nullptr);
}

// The length is typed over the one offered, noKinds unticks all four boxes, and said is the exact
// message expected.
struct RefusedCase
{
	const char* length;
	bool noKinds;
	const char* said;
};

class EditorGenerateRefused : public EditorGenerate, public testing::WithParamInterface<RefusedCase>
{
};

TEST_P(EditorGenerateRefused, StaysOpenSaysWhyAndLeavesTheField)
{
	BWindow* dialog = OpenFor(1);
	ASSERT_NE(dialog, nullptr);
	ASSERT_TRUE(driver::Type(Field(dialog, "text:length"), GetParam().length));
	if (GetParam().noKinds) {
		// A fresh dialog has all four boxes ticked, so one click on each leaves none.
		for (const char* box : {"check:lower", "check:upper", "check:digits", "check:symbols"})
			ASSERT_TRUE(driver::Click(dialog, box));
	}
	PressOk(dialog);
	EXPECT_TRUE(driver::IsOpen(dialog));
	EXPECT_EQ(StatusOf(dialog), GetParam().said);
	EXPECT_EQ(Text(fEditor, Field(fEditor, "textctrl:value", 1)), "old");
	ASSERT_TRUE(driver::PressKey(dialog, "Escape"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_FALSE(driver::IsOpen(dialog));
	EXPECT_EQ(Text(fEditor, Field(fEditor, "textctrl:value", 1)), "old");
}

const char* const kBadLength = "The length must be a number from 8 to 128.";
// 7 and 129 lie just outside the two ends of the range. "2O" ends in a letter, "-20" would pass if
// its sign were dropped, and 99999999999 does not fit in 32 bits. The last case has a good length,
// so only the missing kinds can be the reason.
INSTANTIATE_TEST_SUITE_P(
    Choices, EditorGenerateRefused,
    testing::Values(RefusedCase{"7", false, kBadLength}, RefusedCase{"129", false, kBadLength},
                    RefusedCase{"", false, kBadLength}, RefusedCase{"2O", false, kBadLength},
                    RefusedCase{"-20", false, kBadLength},
                    RefusedCase{"99999999999", false, kBadLength},
                    RefusedCase{"20", true, "Choose at least one kind of character."}));

TEST_F(EditorGenerate, TheChoiceIsRememberedBesideTheStateNeverInIt)
{
	BWindow* dialog = OpenFor(1);
	ASSERT_NE(dialog, nullptr);
	// Both parts of the choice move away from the defaults, 20 and all kinds, so finding them
	// again cannot be chance.
	ASSERT_TRUE(driver::Type(Field(dialog, "text:length"), "32"));
	ASSERT_TRUE(driver::Click(dialog, "check:symbols"));
	PressOk(dialog);
	std::string password = Text(fEditor, Field(fEditor, "textctrl:value", 1));
	EXPECT_EQ(password.size(), 32u);
	EXPECT_EQ(password.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
	                                     "0123456789"),
	          std::string::npos)
	    << password;

	std::string settings;
	ASSERT_TRUE(ReadWholeFile(fProgram.SettingsDir() + "/generator", &settings));
	// The comparison is exact: one line for the length, one for the ticked kinds, with the
	// unticked symbols left out.
	EXPECT_EQ(settings, "length 32\nkinds lower upper digits\n");
	std::string state;
	ASSERT_TRUE(ReadWholeFile(fProgram.StatePath(), &state));
	EXPECT_EQ(state.find("length 32"), std::string::npos);
	EXPECT_EQ(state.find("generator"), std::string::npos);

	// Opening for the other row shows that the choice is not tied to the field it was made for.
	dialog = OpenFor(0);
	ASSERT_NE(dialog, nullptr);
	EXPECT_EQ(Text(dialog, Field(dialog, "text:length")), "32");
	EXPECT_FALSE(Checked(dialog, "check:symbols"));
	EXPECT_TRUE(Checked(dialog, "check:digits"));
}

} // namespace
