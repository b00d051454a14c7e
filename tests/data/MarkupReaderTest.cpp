/*
 * Pins down how markup is split into tag names, attribute pairs and element text, and how the
 * read-ahead buffer and the character rules behave on their own. A tag read and a text read work
 * on the same stream, each going on where the last one stopped, so the order of calls decides what
 * is found. Results are heap strings that the caller frees. Many checks also look at the next
 * unread byte, because the position left behind is part of the contract.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "CharRules.h"
#include "IReadUpTo.h"
#include "TestStreams.h"
#include "WnXmlStream.h"

namespace {

struct Tag
{
	// Keeps the missing tag apart from "<>", whose name is found but empty; in both cases the name
	// below is "".
	bool found;
	std::string name;
	Pairs pairs;
};

Tag read_tag(WnXmlStream& stream)
{
	string_vec names;
	string_vec values;
	char* name = stream.ReadNextTag(&names, &values);
	// Everything is copied into the tag here, before the name and the strings in the vectors are
	// freed.
	Tag tag{name != NULL, name != NULL ? name : "", pairs_of(names, values)};
	free(name);
	FreeVector(names);
	FreeVector(values);
	return tag;
}

// Reads straight from the underlying stream to show where a reader left it. A read error gives
// "(end)" as well, since anything but one byte read counts as the end.
std::string next_byte(BPositionIO& io)
{
	char c;
	return io.Read(&c, 1) == 1 ? std::string(1, c) : std::string("(end)");
}

} // namespace

TEST(MarkupReader, AcceptedSyntax)
{
	// The rows share a few rules. A tag ends at the first '>', even inside quotes, and blanks are
	// space, tab and carriage return, so a newline stays in a name or value. A key runs to the
	// next blank: "name=A url" is the key "name=A" with the value "url". One '=' is skipped
	// between key and value, so "k == v" gives k the value "=". A key left without a value is
	// dropped.
	struct Case
	{
		const char* text;
		const char* name;
		Pairs pairs;
	} cases[] = {
	    {"<State version = 1.0>", "State", {{"version", "1.0"}}},
	    {"<Entries>", "Entries", {}},
	    {"</Entries>", "/Entries", {}},
	    {"<>", "", {}},
	    {"stray text\n\t<Entry name = A>", "Entry", {{"name", "A"}}},
	    {"<Entry url = \"a b\">", "Entry", {{"url", "a b"}}},
	    {"<key_value key = K value = V>", "key_value", {{"key", "K"}, {"value", "V"}}},
	    {"<Entry name=A>", "Entry", {}},
	    {"<Entry name=A url>", "Entry", {{"name=A", "url"}}},
	    {"<Entry name>", "Entry", {}},
	    {"<Entry name = >", "Entry", {}},
	    {"<a\tk\r=\t\"x y\" >", "a", {{"k", "x y"}}},
	    {"<a k = \"x y>", "a", {{"k", "x y"}}},
	    {"<a k = \"\">", "a", {{"k", "\""}}},
	    {"<a k == v>", "a", {{"k", "="}}},
	    {"<a k=v>", "a", {}},
	    {"<a k =v j= w>", "a", {{"k", "v"}, {"j=", "w"}}},
	    {"<a k = v k = w>", "a", {{"k", "v"}, {"k", "w"}}},
	    {"<a k = \"x\"y z = w>", "a", {{"k", "x"}, {"y", "z"}, {"=", "w"}}},
	    {"< a b = c>", " a", {{"b", "c"}}},
	    {"<a\nb k = x\ny>", "a\nb", {{"k", "x\ny"}}},
	    {"<a k = x\"y>", "a", {{"k", "x\"y"}}},
	    {"<a k = %41>", "a", {{"k", "%41"}}},
	    {"<a k = <b>", "a", {{"k", "<b"}}},
	    {"<a k = \"v>w\">", "a", {{"k", "v"}}},
	    {"<!-- note -->", "!--", {{"note", "--"}}},
	};
	for (const Case& c : cases) {
		TextSource source(c.text);
		Tag tag = read_tag(source.stream);
		EXPECT_TRUE(tag.found) << c.text;
		EXPECT_EQ(c.name, tag.name) << c.text;
		EXPECT_EQ(c.pairs, tag.pairs) << c.text;
	}
}

TEST(MarkupReader, WithoutVectorsTheNameIsStillSplitOff)
{
	TextSource source("<Window type = WnEntryWindow><x a = b>");
	string_vec names;
	char* name = source.stream.ReadNextTag(NULL, NULL);
	EXPECT_STREQ("Window", name);
	free(name);
	// The first call passed over the attributes it was not asked for, so this one starts at "<x".
	// Pairs are collected when both vectors are given; with one missing, the other stays empty.
	name = source.stream.ReadNextTag(&names, NULL);
	EXPECT_STREQ("x", name);
	EXPECT_EQ(0, names.Count());
	free(name);
}

TEST(MarkupReader, VectorsAccumulateUntilTheCallerEmptiesThem)
{
	TextSource source("<a k = 1></a><b j = 2>");
	string_vec names;
	string_vec values;
	// The vectors are not cleared between calls, so after three tags they hold the pairs of the
	// first and the last; the end tag adds none.
	for (const char* expected : {"a", "/a", "b"}) {
		char* name = source.stream.ReadNextTag(&names, &values);
		EXPECT_STREQ(expected, name);
		free(name);
	}
	EXPECT_EQ((Pairs{{"k", "1"}, {"j", "2"}}), pairs_of(names, values));
	FreeVector(names);
	FreeVector(values);
}

TEST(MarkupReader, EndOfStreamGivesNoneAndKeepsGivingNone)
{
	for (const char* text : {"", "no tag here", "<Entry name = a", "<"}) {
		TextSource source(text);
		EXPECT_FALSE(read_tag(source.stream).found) << text;
		// Asked twice to show that the end is lasting. An unfinished tag such as "<Entry name = a"
		// is used up by the first call, not kept for the second.
		EXPECT_FALSE(read_tag(source.stream).found) << text;
		EXPECT_EQ("(end)", next_byte(source.io)) << text;
	}
}

TEST(MarkupReader, ReadErrorGivesNone)
{
	BrokenReadIO io;
	io.Write("<a>", 3);
	// Back to the start, where a whole tag is waiting, so the missing result comes from the
	// failing read and not from an empty stream.
	io.Seek(0, SEEK_SET);
	WnXmlStream stream(&io);
	EXPECT_FALSE(read_tag(stream).found);
	EXPECT_EQ(nullptr, stream.ReadStrToTag("a"));
}

TEST(MarkupReader, ElementTextUpToItsEndTag)
{
	TextSource source("<frame>0.1 0.2</frame>\n<Entries>");
	EXPECT_EQ("frame", read_tag(source.stream).name);
	char* text = source.stream.ReadStrToTag("frame");
	EXPECT_STREQ("0.1 0.2", text);
	free(text);
	// The end tag counts as passed once the text is read: the next tag reported is "Entries", not
	// "/frame".
	EXPECT_EQ("Entries", read_tag(source.stream).name);
}

TEST(MarkupReader, ElementTextIsVerbatimAndMayBeEmpty)
{
	TextSource source("<f> a<b>\n </fr</frame><f></f>");
	read_tag(source.stream);
	// The name given need not be that of the tag just read. The text runs from after "<f>" to
	// "</frame>", and the "</fr" on the way is a partial match that stays in the text.
	char* text = source.stream.ReadStrToTag("frame");
	EXPECT_STREQ(" a<b>\n </fr", text);
	free(text);
	read_tag(source.stream);
	text = source.stream.ReadStrToTag("f");
	EXPECT_STREQ("", text);
	free(text);
	EXPECT_EQ(nullptr, source.stream.ReadStrToTag("f"));
}

TEST(ReadAhead, StopsRightAfterTheTerminatorsFirstByte)
{
	// The result leaves out the terminator, while the stream stands one byte into it: after
	// "0.1</frame>x" the next byte is '/'. The last two rows hold false starts. In "aaab" the
	// match for "aab" begins at the second 'a', so one 'a' is returned and the third is next.
	struct Case
	{
		const char* text;
		const char* terminator;
		const char* result;
		const char* next;
	} cases[] = {
	    {"Entries>more", ">", "Entries", "m"},
	    {"0.1</frame>x", "</frame>", "0.1", "/"},
	    {">x", ">", "", "x"},
	    {"</frame>", "</frame>", "", "/"},
	    {"a<</</frame", "</frame", "a<</", "/"},
	    {"aaab", "aab", "a", "a"},
	};
	for (const Case& c : cases) {
		std::string bytes(c.text);
		BMemoryIO io(static_cast<const void*>(bytes.data()), bytes.size());
		IReadUpTo reader(&io);
		char* result = reader.EndString(c.terminator);
		ASSERT_NE(nullptr, result) << c.text;
		EXPECT_STREQ(c.result, result) << c.text;
		EXPECT_EQ(c.next, next_byte(io)) << c.text;
		free(result);
	}
}

TEST(ReadAhead, BufferGrowsFrom256To512AndKeepsEveryByte)
{
	// With the terminator this is 301 bytes, more than the first 256, and a single doubling to 512
	// holds them.
	std::string bytes = std::string(300, 'q') + ">";
	BMemoryIO io(static_cast<const void*>(bytes.data()), bytes.size());
	IReadUpTo reader(&io);
	EXPECT_EQ(0, reader.Capacity());
	char* result = reader.EndString(">");
	ASSERT_NE(nullptr, result);
	EXPECT_EQ(std::string(300, 'q'), result);
	EXPECT_EQ(512, reader.Capacity());
	free(result);
}

TEST(ReadAhead, GrowthRule)
{
	BMemoryIO io(static_cast<const void*>(""), 0);
	IReadUpTo reader(&io);
	EXPECT_EQ(B_OK, reader.GrowBuffer(10));
	EXPECT_EQ(256, reader.Capacity());
	EXPECT_EQ(B_OK, reader.GrowBuffer(256));
	EXPECT_EQ(256, reader.Capacity());
	// One byte over the capacity doubles it, where 256 exactly still fitted.
	EXPECT_EQ(B_OK, reader.GrowBuffer(257));
	EXPECT_EQ(512, reader.Capacity());
	// Past double, the need itself.
	EXPECT_EQ(B_OK, reader.GrowBuffer(5000));
	EXPECT_EQ(5000, reader.Capacity());
}

TEST(ReadAhead, EndOfStreamBeforeTheTerminator)
{
	std::string bytes = "xxxxx>ab";
	BMemoryIO io(static_cast<const void*>(bytes.data()), bytes.size());
	IReadUpTo reader(&io);
	char* first = reader.EndString(">");
	EXPECT_STREQ("xxxxx", first);
	free(first);
	// The storage still holds the first call's ">" beyond what this call read.
	EXPECT_EQ(nullptr, reader.EndString(">"));
	// A search that fails does not put back what it read, so "ab" is gone and a further search has
	// nothing to look through.
	EXPECT_EQ("(end)", next_byte(io));
	EXPECT_EQ(nullptr, reader.EndString(">"));
}

TEST(CharRules, Classes)
{
	IWsRules blank;
	for (char c : {' ', '\t', '\r'})
		EXPECT_TRUE(blank.Accept(c)) << int(c);
	for (char c : {'\n', '\f', '\v', '=', 'a', '\0'})
		EXPECT_FALSE(blank.Accept(c)) << int(c);

	// This rule has state: it accepts any number of blanks but a single '=', until Initialize lets
	// it take another. The order of the checks below matters for that reason.
	IKeyValueRules separator;
	EXPECT_TRUE(separator.Accept(' '));
	EXPECT_TRUE(separator.Accept('='));
	EXPECT_TRUE(separator.Accept(' '));
	EXPECT_FALSE(separator.Accept('='));
	EXPECT_FALSE(separator.Accept('\n'));
	separator.Initialize();
	EXPECT_TRUE(separator.Accept('='));

	ISingleCharRules quote('"');
	EXPECT_TRUE(quote.Accept('"'));
	EXPECT_FALSE(quote.Accept(' '));
}
