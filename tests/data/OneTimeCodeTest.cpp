// One-time codes from otpauth URIs: the published test vectors for every algorithm and digit
// count, and URIs that must give no code, each with its reason.
#include <gtest/gtest.h>

#include "WnOneTimeCode.h"

#include <string>

namespace {

// The ASCII seeds of the vectors, in base32.
const char* const kSeed20 = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"; // "12345678901234567890"
// The 52 characters carry 260 bits: 32 bytes and four zero bits left over. No "=" padding follows,
// so the decoder has to take an unpadded secret.
const char* const kSeed32 = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA";
// 103 characters carry 515 bits: 64 bytes and three zero bits left over.
const char* const kSeed64 = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGE"
                            "ZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNA";

// Gives the digits, or words saying why there are none, so that a failed comparison shows the
// reason in its message. A fresh object is set for each call, so no state passes between calls.
// When SetTo refuses the URI, *left keeps the value the caller gave it.
std::string Code(const std::string& uri, long long when, int32* left = NULL)
{
	WnOneTimeCode code;
	if (code.SetTo(uri.c_str()) != B_OK)
		return "refused " + std::to_string(code.Why());
	// Eight digits, the longest code used here, and the terminating zero.
	char digits[9];
	if (code.CodeAt(when, digits, sizeof(digits), left) != B_OK)
		return "no code";
	return digits;
}

struct TotpVector
{
	// Seconds since the epoch; 20000000000 in the table does not fit in 32 bits.
	long long time;
	const char* algorithm;
	const char* code; // eight digits
};

class TotpVectors : public testing::TestWithParam<TotpVector>
{
};

// RFC 6238, appendix B. Six digits are the last six of the eight: both are the same number
// reduced modulo 10^digits.
TEST_P(TotpVectors, GiveThePublishedCodeInEightAndSixDigits)
{
	const TotpVector& v = GetParam();
	std::string algorithm = v.algorithm;
	// Each algorithm has a seed as long as its hash: 20, 32 or 64 bytes. With another seed the
	// published codes do not come out.
	const char* seed = algorithm == "SHA1" ? kSeed20 : algorithm == "SHA256" ? kSeed32 : kSeed64;
	std::string uri = std::string("otpauth://totp/Test:me?secret=") + seed +
	                  "&algorithm=" + algorithm + "&digits=8&period=30";
	EXPECT_EQ(v.code, Code(uri, v.time)) << uri << " at " << v.time;
	// The parameters stand in another order here and the period is left out, so this URI also
	// relies on the default of 30 seconds and on order not mattering.
	std::string six =
	    std::string("otpauth://totp/Test:me?digits=6&algorithm=") + algorithm + "&secret=" + seed;
	// At time 59 with SHA1, "94287082" without its first two digits is "287082". Leading zeros
	// count as digits: "07081804" becomes "081804".
	EXPECT_EQ(std::string(v.code).substr(2), Code(six, v.time)) << six << " at " << v.time;
}

// With a period of 30 the counter is time / 30, rounded down: 59 gives 1. The times 1111111109 and
// 1111111111 lie on both sides of a step, 1111111110 = 30 * 37037037, so their codes must differ.
INSTANTIATE_TEST_SUITE_P(
    Rfc6238, TotpVectors,
    testing::Values(
        TotpVector{59, "SHA1", "94287082"}, TotpVector{59, "SHA256", "46119246"},
        TotpVector{59, "SHA512", "90693936"}, TotpVector{1111111109, "SHA1", "07081804"},
        TotpVector{1111111109, "SHA256", "68084774"}, TotpVector{1111111109, "SHA512", "25091201"},
        TotpVector{1111111111, "SHA1", "14050471"}, TotpVector{1111111111, "SHA256", "67062674"},
        TotpVector{1111111111, "SHA512", "99943326"}, TotpVector{1234567890, "SHA1", "89005924"},
        TotpVector{1234567890, "SHA256", "91819424"}, TotpVector{1234567890, "SHA512", "93441116"},
        TotpVector{2000000000, "SHA1", "69279037"}, TotpVector{2000000000, "SHA256", "90698825"},
        TotpVector{2000000000, "SHA512", "38618901"}, TotpVector{20000000000LL, "SHA1", "65353130"},
        TotpVector{20000000000LL, "SHA256", "77737706"},
        TotpVector{20000000000LL, "SHA512", "47863826"}));

// RFC 4226, appendix D: HOTP is TOTP whose counter is the time over the period, so a period of
// one second makes the moment the counter.
TEST(HotpVectors, GiveThePublishedCodeForEachCounter)
{
	// The index is the counter. Entry 1, "287082", is also the six-digit SHA1 code for time 59
	// with a period of 30, since that is counter 1 too.
	const char* const expected[] = {"755224", "287082", "359152", "969429", "338314",
	                                "254676", "287922", "162583", "399871", "520489"};
	std::string uri = std::string("otpauth://totp/x?period=1&secret=") + kSeed20;
	for (int counter = 0; counter < 10; counter++)
		EXPECT_EQ(expected[counter], Code(uri, counter)) << "counter " << counter;
}

TEST(OneTimeCode, DefaultsAreSixDigitsEveryThirtySecondsWithSha1)
{
	WnOneTimeCode code;
	ASSERT_EQ(B_OK, code.SetTo((std::string("otpauth://totp/Bank?secret=") + kSeed20).c_str()));
	EXPECT_EQ(6, code.Digits());
	EXPECT_EQ(30, code.Period());
	EXPECT_EQ(WnOneTimeCode::SHA1, code.HashAlgorithm());
	// Digits, period and algorithm are all left to their defaults: 59 / 30 gives counter 1, and
	// with SHA1 and six digits that is "287082".
	EXPECT_EQ("287082", Code(std::string("otpauth://totp/Bank?secret=") + kSeed20, 59));
}

TEST(OneTimeCode, SaysHowLongTheCodeHolds)
{
	std::string uri = std::string("otpauth://totp/x?secret=") + kSeed20;
	// No code holds for -1 seconds, so a call that failed to write the value would show in the
	// first comparison.
	int32 left = -1;
	// The step that holds second 59 ends at 60, so one second is left. Second 60 opens the next
	// step and has all 30 left: the answer runs from the period down to 1 and does not reach 0.
	Code(uri, 59, &left);
	EXPECT_EQ(1, left);
	Code(uri, 60, &left);
	EXPECT_EQ(30, left);
	// With a period of 60 the step runs from 60 to 120, and 120 - 61 is 59.
	Code(uri + "&period=60", 61, &left);
	EXPECT_EQ(59, left);
}

TEST(OneTimeCode, AnyOtpauthValueIsMeantAsACode)
{
	// Only the scheme and its colon decide, in any case. A URI that SetTo would refuse, such as
	// one of type hotp or one with nothing after the colon, still counts as meant for a code.
	EXPECT_TRUE(WnOneTimeCode::IsCodeUri("otpauth://totp/x?secret=A"));
	EXPECT_TRUE(WnOneTimeCode::IsCodeUri("OtpAuth://hotp/x"));
	EXPECT_TRUE(WnOneTimeCode::IsCodeUri("otpauth:"));
	// Without the colon it is plain text. The scheme must also be the very first thing: a leading
	// blank or another scheme before it gives false, and so does NULL.
	EXPECT_FALSE(WnOneTimeCode::IsCodeUri("otpauth"));
	EXPECT_FALSE(WnOneTimeCode::IsCodeUri(" otpauth://totp/x?secret=A"));
	EXPECT_FALSE(WnOneTimeCode::IsCodeUri("https://x/otpauth://"));
	EXPECT_FALSE(WnOneTimeCode::IsCodeUri(NULL));
}

TEST(OneTimeCode, RefusesAnAnswerTooSmallForItsDigits)
{
	WnOneTimeCode code;
	ASSERT_EQ(B_OK,
	          code.SetTo((std::string("otpauth://totp/x?digits=8&secret=") + kSeed20).c_str()));
	// One byte short: eight digits need nine bytes with the terminating zero. The test asks only
	// for a failure, not for a certain status.
	char small[8];
	EXPECT_NE(B_OK, code.CodeAt(59, small, sizeof(small), NULL));
	// An object that was not given a URI answers B_NO_INIT even though the buffer is large enough.
	WnOneTimeCode empty;
	char digits[9];
	EXPECT_EQ(B_NO_INIT, empty.CodeAt(59, digits, sizeof(digits), NULL));
}

struct UriCase
{
	const char* uri;
	// The answer expected from Why(); NO_PROBLEM marks a URI that must be taken.
	WnOneTimeCode::Problem problem;
};

class OneTimeUris : public testing::TestWithParam<UriCase>
{
};

TEST_P(OneTimeUris, AreTakenOrRefusedForTheirReason)
{
	WnOneTimeCode code;
	// One row passes NULL, which SetTo must refuse like any text that is no TOTP URI.
	status_t status = code.SetTo(GetParam().uri);
	EXPECT_EQ(GetParam().problem, code.Why()) << GetParam().uri;
	// The status and the reason have to agree: B_OK exactly when there is no problem.
	EXPECT_EQ(GetParam().problem == WnOneTimeCode::NO_PROBLEM, status == B_OK);
	char digits[9];
	if (status != B_OK) {
		// After a refusal the object behaves like one that was not set, so no code can come from a
		// half-read URI.
		EXPECT_EQ(B_NO_INIT, code.CodeAt(59, digits, sizeof(digits), NULL)) << GetParam().uri;
	}
}

typedef WnOneTimeCode T;
// Some rows turn on a detail. "secret====" has the value "===", padding alone, so it counts as no
// secret. "G" holds five bits, less than one byte. "%GN" is no hexadecimal escape, while %C3%A9 is
// a good one whose bytes are not base32. Ten characters for digits are refused although they
// amount to 6. What follows "#" is not read, so digits=7 there does no harm. A period of 3600 is
// the largest taken.
INSTANTIATE_TEST_SUITE_P(
    Table, OneTimeUris,
    testing::Values(
        // Good: any case of scheme, type and names; escapes; padding; blanks; other parameters.
        UriCase{"otpauth://totp/ACME:me@example.com?secret=GEZDGNBV&issuer=ACME", T::NO_PROBLEM},
        UriCase{"OTPAUTH://TOTP/x?SECRET=gezdgnbv&Algorithm=sha256", T::NO_PROBLEM},
        UriCase{"otpauth://totp/x?secret=GEZD%20GNBVGY%3D%3D%3D%3D%3D%3D", T::NO_PROBLEM},
        UriCase{"otpauth://totp/x?secret=GEZDGNBV&digits=8&period=3600", T::NO_PROBLEM},
        UriCase{"otpauth://totp/x?&secret=GEZDGNBV&&image=http://x/?a=b", T::NO_PROBLEM},
        UriCase{"otpauth://totp/x?secret=GEZDGNBV#fragment&digits=7", T::NO_PROBLEM},
        // Not a time-based code URI.
        UriCase{"otpauth://hotp/x?secret=GEZDGNBV&counter=1", T::NOT_TOTP_URI},
        UriCase{"https://example.com/?secret=GEZDGNBV", T::NOT_TOTP_URI},
        UriCase{"otpauth://totp", T::NOT_TOTP_URI}, UriCase{"", T::NOT_TOTP_URI},
        UriCase{NULL, T::NOT_TOTP_URI},
        // The secret: missing, empty, only padding, not base32.
        UriCase{"otpauth://totp/x", T::NO_SECRET},
        UriCase{"otpauth://totp/x?issuer=ACME", T::NO_SECRET},
        UriCase{"otpauth://totp/x?secret=", T::NO_SECRET},
        UriCase{"otpauth://totp/x?secret====", T::NO_SECRET},
        UriCase{"otpauth://totp/x?secret=GEZ1GNBV", T::SECRET_NOT_BASE32},
        UriCase{"otpauth://totp/x?secret=G", T::SECRET_NOT_BASE32},
        UriCase{"otpauth://totp/x?secret=GEZDGNB%C3%A9", T::SECRET_NOT_BASE32},
        UriCase{"otpauth://totp/x?secret=GEZD%GNBV", T::BAD_ESCAPE},
        UriCase{"otpauth://totp/x?secret=GEZDGNBV%4", T::BAD_ESCAPE},
        // Parameters out of range.
        UriCase{"otpauth://totp/x?secret=GEZDGNBV&digits=7", T::BAD_DIGITS},
        UriCase{"otpauth://totp/x?secret=GEZDGNBV&digits=", T::BAD_DIGITS},
        UriCase{"otpauth://totp/x?secret=GEZDGNBV&digits=+6", T::BAD_DIGITS},
        UriCase{"otpauth://totp/x?secret=GEZDGNBV&digits=0000000006", T::BAD_DIGITS},
        UriCase{"otpauth://totp/x?secret=GEZDGNBV&period=0", T::BAD_PERIOD},
        UriCase{"otpauth://totp/x?secret=GEZDGNBV&period=3601", T::BAD_PERIOD},
        UriCase{"otpauth://totp/x?secret=GEZDGNBV&period=-30", T::BAD_PERIOD},
        UriCase{"otpauth://totp/x?secret=GEZDGNBV&period=99999999999", T::BAD_PERIOD},
        UriCase{"otpauth://totp/x?secret=GEZDGNBV&algorithm=MD5", T::BAD_ALGORITHM},
        UriCase{"otpauth://totp/x?secret=GEZDGNBV&algorithm=SHA-1", T::BAD_ALGORITHM},
        UriCase{"otpauth://totp/x?secret=GEZDGNBV&secret=MFRGG", T::REPEATED_PARAMETER},
        UriCase{"otpauth://totp/x?secret=GEZDGNBV&digits=6&digits=8", T::REPEATED_PARAMETER}));

} // namespace
