/*
 * Checks the percent escape for attribute values that plain quoting cannot carry. The writer then
 * encodes all values of the tag and appends the attribute escape = percent; the reader decodes a
 * tag only if this mark is its last attribute, and drops the mark. The helpers write one start tag
 * to memory and read one tag back, so most tests compare bytes or pairs, or send one through the
 * other.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "ReaderReference.h"
#include "TestStreams.h"
#include "WnXmlStream.h"

namespace {

std::string written(std::initializer_list<std::pair<const char*, const char*>> pairs,
                    int32* result = NULL)
{
	BMallocIO io;
	WnXmlStream stream(&io);
	Attributes a(pairs);
	int32 r = stream.WriteStartTag("t", &a.names, &a.values);
	if (result != NULL)
		*result = r;
	return contents(io);
}

Pairs read_pairs(const std::string& text, std::string* name = NULL)
{
	TextSource source(text);
	string_vec names;
	string_vec values;
	// The strings in both vectors are the caller's to free, as is the tag name, so the pairs are
	// collected before FreeVector runs.
	char* tag = source.stream.ReadNextTag(&names, &values);
	if (name != NULL)
		*name = tag != NULL ? tag : "(none)";
	free(tag);
	Pairs pairs = pairs_of(names, values);
	FreeVector(names);
	FreeVector(values);
	return pairs;
}

} // namespace

TEST(Escape, TagsThatRoundTripAreWrittenAsBefore)
{
	// A percent sign, a space or a quote inside a word does not call for the escape. Without the
	// mark the % is read as it stands, so it needs no encoding.
	EXPECT_EQ("<t name = 100% url = \"a=b c\">", written({{"name", "100%"}, {"url", "a=b c"}}));
	EXPECT_EQ("<t k = x\"y>", written({{"k", "x\"y"}}));
}

TEST(Escape, AHardValueEncodesEveryValueOfItsTagAndAppendsTheMark)
{
	// Tab, carriage return, space, quote, percent and > become two hex digits, while <, = and the
	// line feed stay. An empty value has no bytes to encode and is written as %00.
	struct Case
	{
		const char* hard;
		const char* encoded;
	} cases[] = {
	    {"", "%00"},
	    {"a>b", "a%3Eb"},
	    {"say \"hi\"", "say%20%22hi%22"},
	    {"\"quoted", "%22quoted"},
	    {"\t\r%<=\n>", "%09%0D%25<=\n%3E"},
	};
	for (const Case& c : cases) {
		int32 result = 0;
		// "a b%" alone would only be quoted; the hard value beside it gets it encoded too, as
		// a%20b%25.
		std::string bytes = written({{"name", "a b%"}, {"value", c.hard}}, &result);
		std::string expected =
		    std::string("<t name = a%20b%25 value = ") + c.encoded + " escape = percent>";
		EXPECT_EQ(expected, bytes) << c.hard;
		EXPECT_EQ((int32)bytes.size(), result) << c.hard;
	}
}

TEST(Escape, ATagEndingInTheMarkItselfIsEscapedSoItReadsBack)
{
	// The reader would take this last pair for the mark and drop it. A second mark is appended,
	// and only that one is removed on reading.
	std::string bytes = written({{"k", "v"}, {"escape", "percent"}});
	EXPECT_EQ("<t k = v escape = percent escape = percent>", bytes);
	EXPECT_EQ((Pairs{{"k", "v"}, {"escape", "percent"}}), read_pairs(bytes));
}

TEST(Escape, MarkedTagsAreDecoded)
{
	// Hex digits count in either case, and %00 decodes to nothing, so a%00b gives "ab". A %
	// without two hex digits behind it stays: in %%41 the first % is kept and %41 becomes A.
	struct Case
	{
		const char* text;
		Pairs pairs;
	} cases[] = {
	    {"<t key = user value = a%20b%22c escape = percent>",
	     {{"key", "user"}, {"value", "a b\"c"}}},
	    {"<t k = %3e%3E%41 escape = percent>", {{"k", ">>A"}}},
	    {"<t k = %00 j = a%00b escape = percent>", {{"k", ""}, {"j", "ab"}}},
	    {"<t k = 5% j = %4 i = %zz h = %%41 escape = percent>",
	     {{"k", "5%"}, {"j", "%4"}, {"i", "%zz"}, {"h", "%A"}}},
	    {"<t escape = percent>", {}},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.pairs, read_pairs(c.text)) << c.text;
}

TEST(Escape, WithoutTheExactMarkLastNothingIsDecoded)
{
	// The mark must be the last attribute and match byte for byte; a capital or a trailing space
	// makes it an ordinary pair.
	struct Case
	{
		const char* text;
		Pairs pairs;
	} cases[] = {
	    {"<t k = %41>", {{"k", "%41"}}},
	    {"<t k = %41 escape = percent z = 1>", {{"k", "%41"}, {"escape", "percent"}, {"z", "1"}}},
	    {"<t k = %41 escape = Percent>", {{"k", "%41"}, {"escape", "Percent"}}},
	    {"<t k = %41 Escape = percent>", {{"k", "%41"}, {"Escape", "percent"}}},
	    {"<t k = %41 escape = \"percent \">", {{"k", "%41"}, {"escape", "percent "}}},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.pairs, read_pairs(c.text)) << c.text;
}

TEST(Escape, MarkOnlyCountsForTheTagThatCarriesIt)
{
	TextSource source("<a k = %41><b j = %42 escape = percent>");
	string_vec names;
	string_vec values;
	// Both reads append to the same vectors. Decoding the second tag must not touch the %41 that
	// the first one left there.
	free(source.stream.ReadNextTag(&names, &values));
	free(source.stream.ReadNextTag(&names, &values));
	EXPECT_EQ((Pairs{{"k", "%41"}, {"j", "B"}}), pairs_of(names, values));
	FreeVector(names);
	FreeVector(values);
}

TEST(Escape, PlainRulesStillFindTheAttributesInTheirPlaces)
{
	std::string bytes = written({{"name", "a>b"}, {"url", "http://x/?q=\"1\""}});
	// What a reader without the mark sees: the tag text parsed by the plain attribute rules.
	ASSERT_EQ('<', bytes.front());
	ASSERT_EQ('>', bytes.back());
	std::string text = bytes.substr(1, bytes.size() - 2);
	BMallocIO io;
	ReaderReference plain(&io);
	string_vec names;
	string_vec values;
	plain.ReadPlainAttributes(text.c_str(), (uint32)text.size(), 1, &names, &values);
	EXPECT_EQ((Pairs{{"name", "a%3Eb"}, {"url", "http://x/?q=%221%22"}, {"escape", "percent"}}),
	          pairs_of(names, values));
	FreeVector(names);
	FreeVector(values);
}

TEST(Escape, EveryHardValueRoundTrips)
{
	// Some of these, such as "%41", look encoded already and must come back unchanged, not
	// decoded.
	const char* values[] = {"",    ">",   "\"", "\"\"", " ",   "a\"b c", "\"x",   "%",
	                        "%41", "%00", "<>", "=",    "= =", "\r\n\t", "end\"", " \" "};
	for (const char* value : values) {
		std::string bytes = written({{"key", "k"}, {"value", value}});
		EXPECT_EQ((Pairs{{"key", "k"}, {"value", value}}), read_pairs(bytes)) << bytes;
	}
}

TEST(Escape, AttributeNamesAreNeverEncoded)
{
	// An empty attribute name cannot be written. The call fails with -1 once it gets there, and
	// the start of the tag stays in the stream.
	int32 result = 0;
	std::string bytes = written({{"", ""}}, &result);
	EXPECT_EQ(-1, result);
	EXPECT_EQ("<t ", bytes);
}
