// Export in Chrome's layout, and back: entries whose pairs fit the columns come back the same;
// for the others every value is in the note.
#include <gtest/gtest.h>

#include <DataIO.h>

#include "ExchangeTestSupport.h"
#include "Faults.h"
#include "WnEntry.h"
#include "WnEntryCollection.h"
#include "WnExporter.h"
#include "WnImporter.h"

#include <string>
#include <vector>

namespace {

WnEntry* make(const char* name, const char* url,
              std::vector<std::pair<const char*, const char*>> pairs)
{
	// The tests pass the entry straight to AddEntry and never delete it themselves.
	WnEntry* entry = new WnEntry;
	entry->SetName(name);
	if (url != NULL)
		entry->SetUrl(url);
	for (const auto& pair : pairs)
		entry->AddKeyValue(pair.first, pair.second);
	return entry;
}

std::string exported(WnEntryCollection& entries)
{
	BMallocIO io;
	// A gtest ASSERT returns without a value, so it cannot be used in a function that returns a
	// string.
	EXPECT_EQ(B_OK, WnExporter::Write(entries, &io));
	return std::string((const char*)io.Buffer(), io.BufferLength());
}

std::vector<std::string> reimported(const std::string& bytes)
{
	WnEntryCollection back;
	WnImporter importer;
	EXPECT_EQ(B_OK, importer.Import(bytes.data(), bytes.size(), &back))
	    << importer.GetProblem() << "@" << importer.ProblemLine();
	// The export must be recognised as Chrome's layout by its header alone, since the importer is
	// not told the format.
	EXPECT_EQ(WnImportFormat::kChrome, importer.Kind());
	return DescribeAll(back);
}

TEST(Export, WritesChromesLayoutQuotingOnlyWhatNeedsIt)
{
	// Rows follow the collection's order by name, so "Hard" comes before "Plain" although it was
	// added second. Rows end in CR LF, while the line feed inside a note stays single. A quote
	// within a quoted field is doubled, and a missing URL or note is an empty field.
	WnEntryCollection entries;
	entries.AddEntry(make("Plain", "https://p.example/", {{"user", "u"}, {"password", "p"}}));
	entries.AddEntry(make("Hard, \"one\"", NULL,
	                      {{"password", "a,b"}, {"notes", "l1\nl2"}, {"user", "say \"x\""}}));
	EXPECT_EQ("name,url,username,password,note\r\n"
	          "\"Hard, \"\"one\"\"\",,\"say \"\"x\"\"\",\"a,b\",\"l1\nl2\"\r\n"
	          "Plain,https://p.example/,u,p,\r\n",
	          exported(entries));
}

TEST(Export, EntriesWhosePairsFitTheColumnsComeBackTheSame)
{
	WnEntryCollection entries;
	entries.AddEntry(
	    make("Mail, personal", "https://mail.example.com/",
	         {{"user", "bob \"b\""}, {"password", "p,a\"ss"}, {"notes", "one\r\ntwo"}}));
	// The literal is split after \xBC because the "c" of "cher" is a hex digit and would be taken
	// into the escape.
	entries.AddEntry(make("B\xC3\xBC"
	                      "cher \xE6\x97\xA5\xE6\x9C\xAC",
	                      NULL, {{"user", "zo\xC3\xAB"}, {"password", "\xF0\x9F\x94\x91"}}));
	entries.AddEntry(make("Only a note", NULL, {{"notes", "just this"}}));
	entries.AddEntry(make("Site only", "https://s.example/", {}));
	std::vector<std::string> before = DescribeAll(entries);
	EXPECT_EQ(before, reimported(exported(entries)));
}

TEST(Export, PairsBeyondTheColumnsGoIntoTheNoteAsKeyValueLines)
{
	// "Login" and "pwd" fill the username and password columns and come back as user and password.
	// The second user finds its column taken, so it goes into the note with the other pairs, in
	// their order and behind the entry's own note text.
	WnEntryCollection entries;
	entries.AddEntry(make("Bank", "https://bank.example/",
	                      {{"Login", "ann"},
	                       {"pin", "1234"},
	                       {"pwd", "secret"},
	                       {"otp", "otpauth://totp/Bank?secret=JBSWY3DP"},
	                       {"notes", "call first"},
	                       {"user", "second user"},
	                       {"question", "multi\nline"}}));
	EXPECT_EQ((std::vector<std::string>{
	              "Bank | <https://bank.example/> | user=ann | password=secret | notes=call first\n"
	              "pin: 1234\notp: otpauth://totp/Bank?secret=JBSWY3DP\nuser: second user\n"
	              "question: multi\nline"}),
	          reimported(exported(entries)));
}

// A stream whose writes fail from the nth on.
class FailingIO : public BMallocIO
{
public:
	explicit FailingIO(int failAt) : fLeft(failAt) {}
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size)
	{
		// The count drops before the test, so the write numbered failAt is the first to fail: with
		// 3, two writes pass and every later one fails.
		if (--fLeft <= 0)
			return B_IO_ERROR;
		return BMallocIO::WriteAt(position, buffer, size);
	}

private:
	int fLeft;
};

TEST(Export, AFailedWriteOrAllocationIsReported)
{
	WnEntryCollection entries;
	entries.AddEntry(make("A", "u", {{"user", "u"}, {"k", "v"}, {"password", "p"}}));
	entries.AddEntry(make("B, b", NULL, {{"notes", "n"}, {"x", "y"}}));
	bool clean = false;
	// Each round fails one write later, until an export gets through untouched. That way every
	// write of the export has been the failing one.
	for (int n = 1; !clean; n++) {
		FailingIO io(n);
		status_t status = WnExporter::Write(entries, &io);
		clean = status == B_OK;
		if (!clean) {
			EXPECT_EQ(B_IO_ERROR, status) << "write " << n;
		}
		// Ends the test if the export never succeeds.
		ASSERT_LT(n, 1000);
	}
	clean = false;
	for (long n = 1; !clean; n++) {
		BMallocIO io;
		faults::Arm(faults::kAllocation, n);
		status_t status = WnExporter::Write(entries, &io);
		// Fired is read before Disarm, and the checks come after it, so allocations made by gtest
		// cannot meet the fault.
		clean = !faults::Fired();
		faults::Disarm();
		if (!clean) {
			EXPECT_NE(B_OK, status) << "allocation " << n;
		}
		ASSERT_LT(n, 1000);
	}
}

} // namespace
