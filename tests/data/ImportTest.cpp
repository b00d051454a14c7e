// Importing the CSV exports of KeePassXC, Bitwarden, Firefox and Chrome: each layout's fixture,
// with commas, quotes, line breaks, non-ASCII text and one-time codes, must give exactly these
// entries; bad input must be refused on its line with nothing kept.
#include <gtest/gtest.h>

#include "ExchangeTestSupport.h"
#include "Faults.h"
#include "WnEntryCollection.h"
#include "WnEntryMerge.h"
#include "WnImporter.h"

#include <string>
#include <vector>

namespace {

// One real-looking export per program. The entries are listed as Describe prints them, in the
// collection's order and not in the file's.
struct FixtureCase
{
	const char* leaf;
	WnImportFormat::Kind kind;
	std::vector<std::string> entries;
};

class ImportFixture : public testing::TestWithParam<FixtureCase>
{
};

TEST_P(ImportFixture, EveryFieldArrives)
{
	std::string bytes = ReadFixture(GetParam().leaf);
	// A missing fixture reads as an empty string; this stops the test there instead of reporting a
	// puzzling import problem.
	ASSERT_FALSE(bytes.empty());
	WnEntryCollection entries;
	WnImporter importer;
	ASSERT_EQ(B_OK, importer.Import(bytes.data(), bytes.size(), &entries))
	    << importer.GetProblem() << " on line " << importer.ProblemLine();
	EXPECT_EQ(GetParam().kind, importer.Kind());
	EXPECT_EQ(GetParam().entries, DescribeAll(entries));
	// No fixture holds an exact repeat, so rows and entries are equal in number.
	EXPECT_EQ((int32)GetParam().entries.size(), importer.CountRows());
}

// Names sort by byte, which puts the non-ASCII ones last. Firefox entries are named by the host,
// without port, user or password from the URL; a second login on the same host gets its user in
// brackets. Bitwarden's own fields come last, behind the notes and the folder, and the name inside
// a one-time code URI is percent-encoded: "Bank, main" becomes Bank%2C%20main.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ImportFixture,
    testing::Values(
        FixtureCase{
            "keepassxc.csv",
            WnImportFormat::kKeePassXC,
            {"B\xC3\xBC"
             "cher \xE6\x97\xA5\xE6\x9C\xAC | - | user=zo\xC3\xAB | "
             "password=\xE2\x98\x83 snow | group=Work/Caf\xC3\xA9",
             "Mail, personal | <https://mail.example.com/login> | user=bob \"the builder\" | "
             "password=p,a\"ss | "
             "otp=otpauth://totp/Mail?secret=JBFHX9CSUMMI2IFV&period=30&digits=6 | "
             "notes=line one\nline two"}},
        FixtureCase{
            "bitwarden.csv",
            WnImportFormat::kBitwarden,
            {"Bank, main | <https://bank.example.com> | user=ann \"a\" | password=s3,cr\"t | "
             "otp=otpauth://totp/Bank%2C%20main?secret=JBFHX9CSUMMI2IFV | "
             "notes=PIN on card\nask first | folder=Banking | Recovery=12 34 | "
             "Question=\"Mother's city\"",
             "Secure note | - | notes=just a note",
             "\xC3\x85sa Forum | <https://forum.example.org> | user=\xC3\xA5sa | "
             "password=p\xC3\xA4ssw\xC3\xB6rd"}},
        FixtureCase{"firefox.csv",
                    WnImportFormat::kFirefox,
                    {"accounts.example.com | <https://accounts.example.com:8443/login> | "
                     "user=carl, jr | password=pa\"ss\r\nword",
                     "accounts.example.com (other) | <https://accounts.example.com:8443/login> | "
                     "user=other | password=x",
                     "wiki.example.net | <https://user:pw@wiki.example.net/page> | "
                     "user=d\xC3\xB6rte | password=\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"}},
        FixtureCase{"chrome.csv",
                    WnImportFormat::kChrome,
                    {"Shop, online | <https://shop.example.com/> | user=dee \"d\" | password=p,w | "
                     "notes=first\nsecond",
                     "\xC3\x9Cn\xC3\xAF"
                     "c\xC3\xB6"
                     "d\xC3\xA9 | <https://xn--nicd-example.com/> | "
                     "user=\xC3\xA9mile | password=\xF0\x9F\x94\x91key"}}));

struct LayoutCase
{
	const char* what;
	std::string text;
	// The expected lines, again in order by name.
	std::vector<std::string> entries;
};

class ImportLayout : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(ImportLayout, ColumnsAreFoundByNameAndRowsByContent)
{
	WnEntryCollection entries;
	WnImporter importer;
	ASSERT_EQ(B_OK, importer.Import(GetParam().text.data(), GetParam().text.size(), &entries))
	    << GetParam().what << ": " << importer.GetProblem() << "@" << importer.ProblemLine();
	EXPECT_EQ(GetParam().entries, DescribeAll(entries)) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportLayout,
    testing::Values(
        LayoutCase{"columns moved, header in other case, a column of its own",
                   "URL,Password,Extra Code,Name,Username\nhttps://a.example,pw,  42,A,u\n",
                   {"A | <https://a.example> | user=u | password=pw | Extra Code=  42"}},
        LayoutCase{"an exact repeat is one entry; a different one of the name is renamed",
                   "name,url,username,password\nA,,u,p\nA,,u,p\nA,,v,q\nA,,,r\nA,,,s\n",
                   {"A | - | user=u | password=p", "A (v) | - | user=v | password=q",
                    "A 2 | - | password=r", "A 3 | - | password=s"}},
        LayoutCase{"no name: the site's host; no site either: the user",
                   "name,url,username,password\n,https://x.example:81/p,u,p\n,,solo,p\n",
                   {"solo | - | user=solo | password=p",
                    "x.example | <https://x.example:81/p> | user=u | password=p"}},
        LayoutCase{"rows of empty fields and blank lines are passed over",
                   "\n\nname,url,username,password\n,,,\n\nA,,,p\n",
                   {"A | - | password=p"}},
        LayoutCase{"KeePassXC's root group alone gives no pair",
                   "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\n"
                   "\"Root\",\"T\",\"\",\"p\",\"\",\"\"\n",
                   {"T | - | password=p"}},
        LayoutCase{"a Bitwarden TOTP given as a URI is kept as it is",
                   "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,"
                   "login_password,login_totp\n,,login,N,,,0,,,,otpauth://totp/x?secret=ABC\n",
                   {"N | - | otp=otpauth://totp/x?secret=ABC"}}));

struct BadCase
{
	const char* what;
	std::string text;
	WnImporter::Problem problem;
	// Counted from 1 in lines of the file, so blank lines and line breaks inside quotes count as
	// well.
	int32 line;
};

class ImportBadInput : public testing::TestWithParam<BadCase>
{
};

const std::string kChromeHeader = "name,url,username,password,note\n";

TEST_P(ImportBadInput, IsRefusedOnItsLineWithNothingKept)
{
	WnEntryCollection entries;
	WnImporter importer;
	EXPECT_EQ(B_BAD_VALUE,
	          importer.Import(GetParam().text.data(), GetParam().text.size(), &entries))
	    << GetParam().what;
	EXPECT_EQ(GetParam().problem, importer.GetProblem()) << GetParam().what;
	EXPECT_EQ(GetParam().line, importer.ProblemLine()) << GetParam().what;
	// Several cases have a good row before the bad one, so this also shows that rows already read
	// are not handed over.
	EXPECT_EQ(nullptr, entries.EntryAt(0)) << GetParam().what;
	EXPECT_EQ(0, importer.CountRows());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportBadInput,
    testing::Values(
        BadCase{"empty file", "", WnImporter::kEmpty, 1},
        BadCase{"only a byte order mark and blank lines", "\xEF\xBB\xBF\n\n", WnImporter::kEmpty,
                1},
        BadCase{"not CSV: prose", "Dear user,\nhere are my passwords.\n",
                WnImporter::kUnknownHeader, 1},
        BadCase{"not CSV: an image", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16),
                WnImporter::kInvalidUtf8, 1},
        BadCase{"unknown header",
                "\n"
                "site,login,secret\na,b,c\n",
                WnImporter::kUnknownHeader, 2},
        BadCase{"too few fields", kChromeHeader + "A,u,p,q,n\nB,u,p\n", WnImporter::kWrongWidth, 3},
        BadCase{"too many fields", kChromeHeader + "A,u,p,q,n,x\n", WnImporter::kWrongWidth, 2},
        BadCase{"width counted after a line break in quotes",
                kChromeHeader + "A,u,p,q,\"n\nn\"\nB,u\n", WnImporter::kWrongWidth, 4},
        BadCase{"invalid UTF-8", kChromeHeader + "A,u,p,q,n\nB,\xC3\x28,p,q,n\n",
                WnImporter::kInvalidUtf8, 3},
        BadCase{"overlong UTF-8", kChromeHeader + "A,\xC0\xAF,p,q,n\n", WnImporter::kInvalidUtf8,
                2},
        BadCase{"UTF-8 surrogate", kChromeHeader + "A,\xED\xA0\x80,p,q,n\n",
                WnImporter::kInvalidUtf8, 2},
        BadCase{"UTF-8 cut at the end", kChromeHeader + "A,u,p,q,\xE2\x98",
                WnImporter::kInvalidUtf8, 2},
        BadCase{"NUL byte", kChromeHeader + "A,u,p,q,n\nB,u" + std::string(1, '\0') + ",p,q,n\n",
                WnImporter::kNulByte, 3},
        BadCase{"unterminated quote", kChromeHeader + "A,u,p,q,n\nB,\"u,p,q,n\nC,u,p,q,n\n",
                WnImporter::kUnterminatedQuote, 3},
        BadCase{"text after a closing quote", kChromeHeader + "A,\"u\"x,p,q,n\n",
                WnImporter::kTextAfterQuote, 2}));

TEST(ImportLimits, AFileLargerThanTheLimitIsRefusedOnTheLineWhereItPassesIt)
{
	std::string row = "name,https://example.com/,user,password,note\n";
	std::string text = kChromeHeader;
	while (text.size() <= WnImporter::kMaxBytes + row.size())
		text += row;
	// The limit falls inside a row: that row's line.
	int32 line = 2 + (int32)((WnImporter::kMaxBytes - kChromeHeader.size()) / row.size());
	WnEntryCollection entries;
	WnImporter importer;
	EXPECT_EQ(B_BAD_VALUE, importer.Import(text.data(), text.size(), &entries));
	EXPECT_EQ(WnImporter::kTooLarge, importer.GetProblem());
	EXPECT_EQ(line, importer.ProblemLine());
	EXPECT_EQ(nullptr, entries.EntryAt(0));
}

TEST(ImportOtp, ABareSecretBecomesAnOtpauthUriNamedByTheEntry)
{
	// A bare secret loses its blanks and hyphens and is put in upper case. The name is encoded
	// byte by byte, the slash included, so that it stays one part of the path. Text that already
	// has a scheme is passed on unchanged, even when it is not otpauth.
	struct
	{
		const char* secret;
		const char* name;
		const char* uri;
	} cases[] = {
	    {"jbsw y3dp-ehpk", "Mail", "otpauth://totp/Mail?secret=JBSWY3DPEHPK"},
	    {"ABC", "a b/\xC3\xA9", "otpauth://totp/a%20b%2F%C3%A9?secret=ABC"},
	    {"otpauth://hotp/x?secret=A&counter=3", "n", "otpauth://hotp/x?secret=A&counter=3"},
	    {"steam://ABC", "n", "steam://ABC"},
	    {"  ", "n", ""},
	};
	for (const auto& c : cases) {
		char* uri = WnImporter::OtpUri(c.secret, c.name);
		// Blanks alone give an empty string, not NULL.
		ASSERT_NE(nullptr, uri);
		EXPECT_STREQ(c.uri, uri) << c.secret;
		// The caller owns the returned string.
		free(uri);
	}
}

// Every allocation of an import fails in turn: the import either gives exactly the entries of
// one without faults or fails with nothing kept.
TEST(ImportFaults, AnImportIsWholeOrNothingUnderEveryFailedAllocation)
{
	std::string bytes = ReadFixture("bitwarden.csv");
	std::string firefox = ReadFixture("firefox.csv");
	// Two layouts, because they take different ways through the importer: Bitwarden brings
	// one-time codes and fields of its own, Firefox has entries named by host and renamed.
	for (const std::string* text : {&bytes, &firefox}) {
		// The run without faults sets what a successful import must give.
		WnEntryCollection whole;
		WnImporter reference;
		ASSERT_EQ(B_OK, reference.Import(text->data(), text->size(), &whole));
		std::vector<std::string> expected = DescribeAll(whole);
		bool clean = false;
		for (long n = 1; n < 10000 && !clean; n++) {
			// The trace message is built before the fault is armed, so its own allocations are not
			// counted.
			SCOPED_TRACE(testing::Message() << "allocation " << n);
			WnEntryCollection entries;
			status_t status;
			{
				// The importer is gone before the entries are compared, so they must not depend on
				// anything it owns.
				WnImporter importer;
				faults::Arm(faults::kAllocation, n);
				status = importer.Import(text->data(), text->size(), &entries);
				clean = !faults::Fired();
				faults::Disarm();
			}
			// Success is checked by content even if the fault fired: an import may get over a
			// failed allocation, but not with anything lost or changed.
			if (status == B_OK) {
				EXPECT_EQ(expected, DescribeAll(entries));
			} else {
				EXPECT_EQ(B_NO_MEMORY, status);
				EXPECT_EQ(nullptr, entries.EntryAt(0));
			}
			if (clean) {
				EXPECT_EQ(B_OK, status);
			}
		}
		// The loop also ends at its upper bound; this makes sure it ended because an import ran
		// without meeting the fault.
		EXPECT_TRUE(clean);
	}
}

} // namespace

namespace {

// The import's merge moves the entries the list lacks out of the import instead of copying
// them: the list must end exactly as a copying merge leaves it, the import keeps only what was
// not taken, and a failed allocation leaves both as they were.
TEST(ImportMerge, ATakingMergeEndsAsACopyingOneAndTakesOnlyWhatItBringsIn)
{
	// The rows cover an entry both sides have alike, one that differs in its password, and two
	// that only the import has. "Mine" below is the reverse, an entry only the list has.
	std::string text = kChromeHeader + "Same,,u,p,\nDiffers,,u,new,\nNew,,n,p,\nZed,,z,p,\n";
	// The lambda returns nothing, as ASSERT_EQ requires, and fills the collection it is given.
	auto ours_of = [](WnEntryCollection& ours) {
		const char* lines = "Same,,u,p,\nDiffers,,u,old,\nMine,,m,p,\n";
		std::string own = kChromeHeader + lines;
		WnImporter importer;
		ASSERT_EQ(B_OK, importer.Import(own.data(), own.size(), &ours));
	};
	WnEntryCollection copied;
	ours_of(copied);
	WnEntryCollection source;
	WnImporter importer;
	ASSERT_EQ(B_OK, importer.Import(text.data(), text.size(), &source));
	WnEntryMerge copying;
	ASSERT_EQ(B_OK, copying.MergeCopy(copied, source, " (imported)"));
	// The copying merge serves as the measure for the list's content and for both counts.
	std::vector<std::string> expected = DescribeAll(copied);

	for (long n = 1;; n++) {
		SCOPED_TRACE(testing::Message() << "allocation " << n);
		// Both collections are built anew in each round, because a merge that succeeds changes the
		// two of them.
		WnEntryCollection ours;
		ours_of(ours);
		std::vector<std::string> oursBefore = DescribeAll(ours);
		WnEntryCollection imported;
		WnImporter again;
		ASSERT_EQ(B_OK, again.Import(text.data(), text.size(), &imported));
		std::vector<std::string> importedBefore = DescribeAll(imported);
		WnEntryMerge taking;
		// Armed only now, so n counts the allocations of the merge and not those of the imports
		// that set it up.
		faults::Arm(faults::kAllocation, n);
		status_t status = taking.MergeCopyTaking(ours, imported, " (imported)");
		bool clean = !faults::Fired();
		faults::Disarm();
		// After a failure the import must still have "New" and "Zed": an entry may not leave it
		// until nothing can fail any more, or it has to be put back.
		if (status != B_OK) {
			EXPECT_EQ(oursBefore, DescribeAll(ours));
			EXPECT_EQ(importedBefore, DescribeAll(imported));
			ASSERT_LT(n, 1000);
			continue;
		}
		EXPECT_EQ(expected, DescribeAll(ours));
		EXPECT_EQ(copying.CountChanges(), taking.CountChanges());
		EXPECT_EQ(copying.CountConflicts(), taking.CountConflicts());
		// "New" and "Zed" went over; "Same" and "Differs" stay with the import.
		EXPECT_EQ((std::vector<std::string>{"Differs | - | user=u | password=new",
		                                    "Same | - | user=u | password=p"}),
		          DescribeAll(imported));
		// A merge that succeeds although the fault fired is checked like any other, but the loop
		// goes on until one runs without a fault.
		if (clean)
			break;
	}
}

} // namespace
