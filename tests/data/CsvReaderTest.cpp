// The CSV reader on the hard cases of RFC 4180 and of the exports met in practice: every record
// must come back field by field, and a broken quote must be caught on its line.
#include <gtest/gtest.h>

#include "WnCsvReader.h"

#include <string>
#include <vector>

namespace {

typedef std::vector<std::vector<std::string>> Records;

// Every record of text, or the problem and its line as a record of its own ("!<problem>@line").
Records ReadAll(const std::string& text)
{
	// The reader takes a pointer and a length, and text stays alive in the caller for the whole of
	// the reading.
	WnCsvReader reader(text.data(), text.size());
	Records records;
	status_t status;
	while ((status = reader.NextRecord()) == B_OK) {
		std::vector<std::string> fields;
		// Each field is copied by its length into a string of its own, so the records returned do
		// not depend on the reader, which is gone when this function returns.
		for (int32 i = 0; i < reader.CountFields(); i++)
			fields.push_back(std::string(reader.FieldAt(i), reader.FieldLengthAt(i)));
		records.push_back(fields);
	}
	// B_ENTRY_NOT_FOUND is the plain end of the text. Another status adds a last record of one
	// field, so a single comparison checks both the records read before the problem and the
	// problem itself.
	if (status != B_ENTRY_NOT_FOUND)
		records.push_back({"!" + std::to_string(reader.GetProblem()) + "@" +
		                   std::to_string(reader.ProblemLine())});
	return records;
}

struct CsvCase
{
	const char* what;
	std::string text;
	Records records;
};

class CsvHardCase : public testing::TestWithParam<CsvCase>
{
};

TEST_P(CsvHardCase, ReadsEveryFieldExactly)
{
	EXPECT_EQ(GetParam().records, ReadAll(GetParam().text)) << GetParam().what;
}

// Built from the enum's value in the same way as ReadAll() does it; the cases append the line, as
// in "@2".
const std::string kUnterminated = "!" + std::to_string(WnCsvReader::kUnterminatedQuote);
const std::string kAfterQuote = "!" + std::to_string(WnCsvReader::kTextAfterQuote);

// The byte order mark is a literal of its own because a hex escape takes in every hex digit that
// follows: joined up, the "a" of "a,b" would become part of the last escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvHardCase,
    testing::Values(
        CsvCase{"plain, LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        CsvCase{"CRLF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        CsvCase{"no line end at the end", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        CsvCase{"byte order mark",
                "\xEF\xBB\xBF"
                "a,b\n",
                {{"a", "b"}}},
        CsvCase{"empty fields", ",,\n\"\",x,\n", {{"", "", ""}, {"", "x", ""}}},
        CsvCase{"comma in quotes", "\"a,b\",c\n", {{"a,b", "c"}}},
        CsvCase{"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"\n", {{"say \"hi\"", "\""}}},
        CsvCase{"LF in quotes", "\"one\ntwo\",x\ny,z\n", {{"one\ntwo", "x"}, {"y", "z"}}},
        CsvCase{"CRLF in quotes kept", "\"one\r\ntwo\"\r\n", {{"one\r\ntwo"}}},
        CsvCase{"quote inside a plain field", "ab\"c,d\n", {{"ab\"c", "d"}}},
        CsvCase{"blank line between", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        CsvCase{"quoted field at the very end", "a,\"b\"", {{"a", "b"}}},
        CsvCase{"non-ASCII",
                "\xC3\xA9t\xC3\xA9,\xE2\x98\x83\n",
                {{"\xC3\xA9t\xC3\xA9", "\xE2\x98\x83"}}},
        CsvCase{"unterminated quote: the line it opens on",
                "h\n\"a\nb\nc\n",
                {{"h"}, {kUnterminated + "@2"}}},
        CsvCase{"text after a closing quote: its line",
                "h\n\"a\nb\"x,c\n",
                {{"h"}, {kAfterQuote + "@3"}}}));

TEST(CsvReader, TellsTheLineWhereEachRecordBegins)
{
	std::string text = "a\n\"b\nc\"\r\nd\n";
	WnCsvReader reader(text.data(), text.size());
	std::vector<int32> lines;
	while (reader.NextRecord() == B_OK)
		lines.push_back(reader.RecordLine());
	EXPECT_EQ((std::vector<int32>{1, 2, 4}), lines);
}

TEST(CsvReader, AFieldLongerThanItsBufferComesBackWhole)
{
	std::string big(300000, 'x');
	// A comma deep inside the quotes would split the field if the reader forgot, while handling so
	// long a field, that it is in quotes.
	big[123456] = ',';
	std::string text = "\"" + big + "\",end\n";
	Records records = ReadAll(text);
	// The sizes are asserted first, since indexing a missing record or field would be undefined.
	ASSERT_EQ(1u, records.size());
	ASSERT_EQ(2u, records[0].size());
	EXPECT_EQ(big, records[0][0]);
	EXPECT_EQ("end", records[0][1]);
}

} // namespace
