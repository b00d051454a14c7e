// One-time codes in the main window: a value that is an otpauth URI copies the code of the
// moment, as the reference tool computes it, and a broken URI copies nothing and says why.

#include <gtest/gtest.h>

#include <Button.h>
#include <StringView.h>
#include <Window.h>

#include "Driver.h"
#include "MainWindowTest.h"
#include "ProgramHarness.h"

#include <ctime>
#include <stdio.h>
#include <string>

namespace {

// RFC 6238's test secret, "12345678901234567890", in base32.
const char* const kSecret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";

// Reads the main window's status text under the window's lock. A missing view gives a text that
// matches none of the expected messages, so the check fails and does not crash.
std::string StatusLine(BWindow* window)
{
	std::vector<BView*> views = ViewsNamed(window, "status");
	BStringView* view = views.empty() ? NULL : dynamic_cast<BStringView*>(views[0]);
	if (view == NULL || !window->Lock())
		return "(no status line)";
	std::string text = view->Text() != NULL ? view->Text() : "";
	window->Unlock();
	return text;
}

// What oathtool prints for the secret at this moment.
std::string ReferenceCode(const std::string& options)
{
	// The options are split by the shell, so one string can carry several. With error output
	// dropped, a failed or missing tool shows as an empty code, which the length check in
	// CopyAndCompare catches.
	std::string command = "oathtool " + options + " -b " + kSecret + " 2>/dev/null";
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == NULL)
		return "(no oathtool)";
	char line[64] = "";
	if (fgets(line, sizeof(line), pipe) == NULL)
		line[0] = '\0';
	pclose(pipe);
	std::string code = line;
	// fgets keeps the line end, and the clipboard text has none.
	while (!code.empty() && (code.back() == '\n' || code.back() == '\r'))
		code.pop_back();
	return code;
}

// Compares the program's codes with those of an independent tool, so no fixed clock is needed.
class MainCodes : public MainWindowTest
{
protected:
	// Clicks the first paste button and returns the clipboard, with the reference code of the
	// same moment; tried again when the code's period turned over in between.
	void CopyAndCompare(const std::string& options, int digits)
	{
		std::vector<BButton*> buttons = PasteButtons(fWindow);
		// The entries used here have a single value, so there is a single button and it copies the
		// code.
		ASSERT_EQ(buttons.size(), 1u);
		for (int attempt = 0; attempt < 3; attempt++) {
			std::string before = ReferenceCode(options);
			ASSERT_TRUE(driver::Click(buttons[0]));
			ASSERT_TRUE(driver::Settle());
			std::string copied;
			ASSERT_TRUE(ClipboardText(&copied));
			std::string after = ReferenceCode(options);
			// Checked before the two codes are compared, so that a tool that prints nothing fails
			// at once and is not taken for a matching pair.
			ASSERT_EQ((int)after.size(), digits) << "oathtool printed: " << after;
			// Equal codes before and after mean that the click fell into the same period. With 30
			// seconds, a click between second 29 and second 31 sees two codes and is tried again.
			if (before != after)
				continue;
			EXPECT_EQ(copied, after);
			std::string status = StatusLine(fWindow);
			// rfind with position 0 matches only at the start of the text; the seconds that follow
			// vary from run to run.
			EXPECT_EQ(status.rfind("Code copied; valid for ", 0), 0u) << status;
			return;
		}
		FAIL() << "the code changed under every attempt";
	}
};

TEST_F(MainCodes, APasteButtonCopiesTheCodeThatOathtoolPrints)
{
	StartWith(EntryElement(
	    "bank", "",
	    {{"otp", std::string("otpauth://totp/Bank:me?secret=") + kSecret + "&issuer=Bank"}}));
	Select(0);
	// The URI names no digits, period or algorithm, so the defaults must be those of oathtool: 6
	// digits, 30 seconds, SHA1.
	CopyAndCompare("--totp", 6);
}

// All three settings differ from the defaults, and the tool gets the same three, so one that was
// ignored would give another code.
TEST_F(MainCodes, DigitsPeriodAndAlgorithmOfTheUriAreHonoured)
{
	StartWith(EntryElement("mail", "",
	                       {{"otp", std::string("otpauth://totp/Mail?secret=") + kSecret +
	                                    "&digits=8&period=60&algorithm=SHA512"}}));
	Select(0);
	CopyAndCompare("--digits=8 --time-step-size=60s --totp=sha512", 8);
}

TEST_F(MainCodes, TheStatusLineSaysTheSecondsLeftInThePeriod)
{
	StartWith(EntryElement(
	    "bank", "", {{"otp", std::string("otpauth://totp/x?period=3600&secret=") + kSecret}}));
	Select(0);
	std::vector<BButton*> buttons = PasteButtons(fWindow);
	ASSERT_EQ(buttons.size(), 1u);
	// Periods are counted from the Unix epoch. At 3590 seconds into the hour 10 are left; exactly
	// on the hour the result is 3600, not 0.
	long long before = 3600 - (long long)std::time(NULL) % 3600;
	ASSERT_TRUE(driver::Click(buttons[0]));
	ASSERT_TRUE(driver::Settle());
	long long after = 3600 - (long long)std::time(NULL) % 3600;
	int left = -1;
	std::string status = StatusLine(fWindow);
	ASSERT_EQ(sscanf(status.c_str(), "Code copied; valid for %d s more", &left), 1) << status;
	// The seconds left go down as time passes, so the program's number lies between the later
	// reading and the earlier one.
	EXPECT_LE(left, before);
	EXPECT_GE(left, after);
}

struct BrokenCase
{
	const char* uri;
	const char* said;
};

class MainCodesBroken : public MainCodes, public testing::WithParamInterface<BrokenCase>
{
};

TEST_P(MainCodesBroken, CopyNothingSayWhyAndLeaveTheEntry)
{
	// Kept as a string because the saved state is compared with a document built from the same
	// text.
	const std::string entry = EntryElement("bank", "", {{"otp", GetParam().uri}});
	StartWith(entry);
	Select(0);
	std::vector<BButton*> buttons = PasteButtons(fWindow);
	ASSERT_EQ(buttons.size(), 1u);
	ASSERT_TRUE(driver::Click(buttons[0]));
	ASSERT_TRUE(driver::Settle());
	std::string copied;
	// Passes when the clipboard has no text as well as when its text is empty.
	EXPECT_FALSE(ClipboardText(&copied) && !copied.empty()) << copied;
	EXPECT_EQ(StatusLine(fWindow), GetParam().said);
	// Nothing was changed, so nothing was saved.
	std::string state;
	ASSERT_TRUE(ReadWholeFile(fProgram.StatePath(), &state));
	EXPECT_EQ(state, StateDocument(kRecord, entry));
}

// Each URI has one thing wrong, so the message can only be about that. In "GEZ1" it is the 1,
// which base32 does not use; digits=7 lies between the two allowed values, and period=0 is just
// below the range.
INSTANTIATE_TEST_SUITE_P(
    Uris, MainCodesBroken,
    testing::Values(
        BrokenCase{"otpauth://totp/x?secret=GEZ1", "No code copied: the secret is not base32 (A "
                                                   "to Z, 2 to 7)"},
        BrokenCase{"otpauth://hotp/x?secret=GEZDGNBV&counter=0",
                   "No code copied: only time-based (otpauth://totp/) codes are made"},
        BrokenCase{"otpauth://totp/x?secret=", "No code copied: the code's URI has no secret"},
        BrokenCase{"otpauth://totp/x?secret=GEZDGNBV&digits=7",
                   "No code copied: digits must be 6 or 8"},
        BrokenCase{"otpauth://totp/x?secret=GEZDGNBV&period=0",
                   "No code copied: the period must be 1 to 3600 seconds"},
        BrokenCase{"otpauth://totp/x?secret=GEZDGNBV&algorithm=MD5",
                   "No code copied: the algorithm must be SHA1, SHA256 or SHA512"}));

} // namespace
