// The new data-side parts under failing allocations, every one of them in turn: a one-time
// code URI is read whole or refused for want of memory (never taken half), a find text that
// cannot be kept leaves the filter as it was, and the generator's settings text is whole or
// none.
#include <gtest/gtest.h>

#include "Faults.h"
#include "WnEntry.h"
#include "WnEntryFilter.h"
#include "WnOneTimeCode.h"
#include "WnPasswordGenerator.h"

#include <stdlib.h>
#include <string.h>
#include <string>

namespace {

const char* const kUri =
    "otpauth://totp/Bank?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA"
    "&digits=8&period=30&algorithm=SHA256&issuer=Bank";

TEST(FindFaults, AOneTimeCodeIsReadWholeOrRefusedForWantOfMemory)
{
	for (long n = 1;; n++) {
		WnOneTimeCode code;
		faults::Arm(faults::kAllocation, n);
		status_t status = code.SetTo(kUri);
		bool fired = faults::Fired();
		faults::Disarm();
		char digits[9];
		if (status == B_OK) {
			ASSERT_EQ(B_OK, code.CodeAt(59, digits, sizeof(digits), NULL)) << n;
			EXPECT_STREQ("46119246", digits) << n;
		} else {
			EXPECT_TRUE(fired) << n;
			EXPECT_EQ(B_NO_MEMORY, status) << n;
			EXPECT_EQ(WnOneTimeCode::NO_MEMORY, code.Why()) << n;
			EXPECT_EQ(B_NO_INIT, code.CodeAt(59, digits, sizeof(digits), NULL)) << n;
		}
		if (!fired)
			break;
	}
}

TEST(FindFaults, AFindTextThatCannotBeKeptLeavesTheFilterAsItWas)
{
	WnEntry bank;
	bank.SetName("Bank");
	WnEntry zurich;
	zurich.SetName("Zürich");
	for (long n = 1;; n++) {
		WnEntryFilter filter;
		ASSERT_EQ(B_OK, filter.SetText("bank"));
		faults::Arm(faults::kAllocation, n);
		status_t status = filter.SetText("ZÜR");
		bool fired = faults::Fired();
		faults::Disarm();
		if (status == B_OK) {
			EXPECT_TRUE(filter.Matches(&zurich)) << n;
			EXPECT_FALSE(filter.Matches(&bank)) << n;
		} else {
			EXPECT_EQ(B_NO_MEMORY, status) << n;
			EXPECT_TRUE(filter.Matches(&bank)) << n;
			EXPECT_FALSE(filter.Matches(&zurich)) << n;
		}
		if (!fired)
			break;
	}
}

TEST(FindFaults, TheGeneratorsSettingsTextIsWholeOrNone)
{
	WnPasswordGenerator generator;
	generator.SetLength(33);
	for (long n = 1;; n++) {
		faults::Arm(faults::kAllocation, n);
		char* text = generator.SettingsText();
		bool fired = faults::Fired();
		faults::Disarm();
		if (text != NULL)
			EXPECT_STREQ("length 33\nkinds lower upper digits symbols\n", text) << n;
		else
			EXPECT_TRUE(fired) << n;
		free(text);
		if (!fired)
			break;
	}
}

} // namespace
