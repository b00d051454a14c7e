/*
 * Compares the written markup byte for byte, together with the count or error each call returns,
 * and checks the string vectors that carry attributes. Names and values travel in two vectors
 * matched by index. The tab depth is state of the stream: PushTab and PopTab change it, and a
 * start tag or WriteTabs turns it into tabs. Output goes to a growing memory stream, or to one
 * that fails after a set number of bytes so that each stage of a tag can be cut off.
 */
#include <gtest/gtest.h>

#include "TestStreams.h"
#include "WnXmlStream.h"

namespace {

struct Writer
{
	Writer() : stream(&io) {}
	std::string Bytes() const { return contents(io); }

	// Declared before the stream, which keeps a pointer to it: members are built in this order and
	// destroyed in reverse, so the target outlives its user.
	BMallocIO io;
	WnXmlStream stream;
};

} // namespace

TEST(MarkupWriter, StartTagIndentsButDoesNotCountTheTabs)
{
	Writer w;
	w.stream.PushTab();
	w.stream.PushTab();
	// "<Entries>" is 1 + 7 + 1 = 9 bytes; the two tabs are written as well but left out of the
	// result.
	EXPECT_EQ(9, w.stream.WriteStartTag("Entries", NULL, NULL));
	EXPECT_EQ("\t\t<Entries>", w.Bytes());
}

TEST(MarkupWriter, EndTagHasNoIndentationAndEndsTheLine)
{
	Writer w;
	for (int i = 0; i < 3; i++)
		w.stream.PushTab();
	// Eight bytes of "</Entry>" and the newline make 9, with no tab in spite of the depth of
	// three.
	EXPECT_EQ(9, w.stream.WriteEndTag("Entry"));
	EXPECT_EQ("</Entry>\n", w.Bytes());
}

TEST(MarkupWriter, DepthNeverGoesBelowZero)
{
	Writer w;
	w.stream.PopTab();
	EXPECT_EQ(0, w.stream.WriteTabs());
	EXPECT_EQ("", w.Bytes());
	// If the PopTab above had taken the depth to -1, this would only bring it back to 0 and no tab
	// would follow.
	w.stream.PushTab();
	EXPECT_EQ(1, w.stream.WriteTabs());
	EXPECT_EQ("\t", w.Bytes());
}

TEST(MarkupWriter, AttributesAndTheirResult)
{
	Writer w;
	Attributes a{{"key", "user"}, {"value", "jo smith"}};
	// "<" + name + " key = user" + " value = \"jo smith\"" + ">"
	EXPECT_EQ(1 + 9 + 11 + 19 + 1, w.stream.WriteStartTag("key_value", &a.names, &a.values));
	EXPECT_EQ("<key_value key = user value = \"jo smith\">", w.Bytes());
}

TEST(MarkupWriter, ValuesAreQuotedExactlyWhenTheyHoldABlank)
{
	// Space, tab and carriage return call for quotes; a newline does not. Other characters, a
	// quote mark or '<' among them, are written as they are, without escapes.
	struct Case
	{
		const char* value;
		const char* written;
	} cases[] = {
	    {"plain", "plain"}, {"a b", "\"a b\""}, {"a\tb", "\"a\tb\""}, {"a\rb", "\"a\rb\""},
	    {"a\nb", "a\nb"},   {"x\"y", "x\"y"},   {"a=b<c", "a=b<c"},   {"%41", "%41"},
	};
	for (const Case& c : cases) {
		Writer w;
		Attributes a{{"k", c.value}};
		EXPECT_GT(w.stream.WriteStartTag("t", &a.names, &a.values), 0) << c.value;
		EXPECT_EQ(std::string("<t k = ") + c.written + ">", w.Bytes()) << c.value;
	}
}

TEST(MarkupWriter, UnusableAttributeVectorsGiveABareTag)
{
	Writer w;
	Attributes two{{"a", "1"}, {"b", "2"}};
	Attributes none;
	// Now there are three values for two names. Unequal counts drop the whole list, including the
	// two pairs that would match.
	two.values.Append(strdup("3"));
	EXPECT_EQ(3, w.stream.WriteStartTag("t", &two.names, &two.values));
	EXPECT_EQ(3, w.stream.WriteStartTag("t", &two.names, NULL));
	EXPECT_EQ(3, w.stream.WriteStartTag("t", &none.names, &none.values));
	EXPECT_EQ("<t><t><t>", w.Bytes());
}

TEST(MarkupWriter, EmptyAttributeNameFailsBeforeTheClosingBracket)
{
	Writer w;
	Attributes a{{"", "v"}};
	EXPECT_EQ(-1, w.stream.WriteStartTag("t", &a.names, &a.values));
	// The bracket, the name and the space are already out when the empty attribute name is met,
	// and they stay in the stream.
	EXPECT_EQ("<t ", w.Bytes());
}

TEST(MarkupWriter, SingleBytesAndVersion)
{
	Writer w;
	// WriteChar takes a zero byte as nothing to write, while Write passes one through, which gives
	// 1 + 1 + 3 = 5 bytes in all.
	EXPECT_EQ(0, w.stream.WriteChar('\0'));
	EXPECT_EQ(1, w.stream.WriteSpace());
	EXPECT_EQ(1, w.stream.WriteCR());
	EXPECT_EQ(3, w.stream.Write("a\0b", 3));
	EXPECT_EQ(std::string(" \na\0b", 5), w.Bytes());
	EXPECT_EQ(19991013, w.stream.Version());
}

// Each row: the stream takes limit bytes, then answers every write with result.
TEST(MarkupWriter, AFailingWriteEndsTheOperationAndKeepsWhatWasWritten)
{
	// Outside the attribute list the stream's own result comes back; inside it any failure becomes
	// -1. A write that does not fit is refused whole: at limit 10, eight bytes are kept because
	// the three of "a b" would make 11.
	struct Case
	{
		size_t limit;
		ssize_t result;
		int32 expected;
		const char* kept;
	} cases[] = {
	    {0, B_IO_ERROR, B_IO_ERROR, ""},                      // at "<"
	    {1, 0, 0, "<"},                                       // at the name, nothing written
	    {3, B_IO_ERROR, -1, "<t "},                           // inside the attribute list
	    {10, B_DEVICE_FULL, -1, "<t k = \""},                 // at the value's bytes
	    {11, B_DEVICE_FULL, -1, "<t k = \"a b"},              // at the closing quote
	    {12, B_DEVICE_FULL, B_DEVICE_FULL, "<t k = \"a b\""}, // at ">"
	};
	for (const Case& c : cases) {
		FailingIO io(c.limit, c.result);
		WnXmlStream stream(&io);
		Attributes a{{"k", "a b"}};
		EXPECT_EQ(c.expected, stream.WriteStartTag("t", &a.names, &a.values)) << c.limit;
		EXPECT_EQ(c.kept, contents(io)) << c.limit;
	}
}

TEST(MarkupWriter, FailingEndTagAndTabs)
{
	FailingIO io(4, 0);
	WnXmlStream stream(&io);
	stream.PushTab();
	stream.PushTab();
	EXPECT_EQ(2, stream.WriteTabs());
	// Two tabs and "</" use up the four bytes, so the name is refused. The result is that failed
	// write's 0, not the two bytes already written.
	EXPECT_EQ(0, stream.WriteEndTag("abc"));
	EXPECT_EQ("\t\t</", contents(io));
	EXPECT_EQ(0, stream.WriteTabs());
}

TEST(StringVector, IndexForFindsTheFirstExactMatch)
{
	Attributes a{{"name", "1"}, {"url", "2"}, {"name", "3"}};
	EXPECT_EQ(0, IndexFor("name", a.names));
	EXPECT_EQ(1, IndexFor("url", a.names));
	// The match is on case and full length, so neither "Name" nor the prefix "nam" is found.
	EXPECT_EQ(-1, IndexFor("Name", a.names));
	EXPECT_EQ(-1, IndexFor("nam", a.names));
	string_vec empty;
	EXPECT_EQ(-1, IndexFor("name", empty));
}

TEST(StringVector, FreeVectorEmptiesAndTheVectorIsReusable)
{
	string_vec v;
	for (int i = 0; i < 100; i++)
		ASSERT_EQ(B_OK, v.Append(strdup("x")));
	EXPECT_EQ(100, v.Count());
	FreeVector(v);
	EXPECT_EQ(0, v.Count());
	EXPECT_EQ(B_OK, v.Append(strdup("again")));
	EXPECT_STREQ("again", v[0]);
	FreeVector(v);
}

TEST(StringVector, KeepsOrderAcrossItsInlineStorageAndRemovesFromEitherSide)
{
	// These strings are not on the heap, so the vectors below are emptied with MakeEmpty and must
	// not go to FreeVector.
	char strings[7][2] = {"a", "b", "c", "d", "e", "f", "g"};
	for (int32 removed : {0, 3, 4, 6}) {
		string_vec v;
		for (auto& s : strings)
			ASSERT_EQ(B_OK, v.Append(s));
		EXPECT_EQ(strings[removed], v.RemoveAt(removed));
		std::string order;
		for (int32 i = 0; i < v.Count(); i++)
			order += v[i];
		std::string expected = "abcdefg";
		expected.erase(removed, 1);
		EXPECT_EQ(expected, order) << removed;
		// Six items are left, so index 6 is one past the last and gives NULL.
		EXPECT_EQ(nullptr, v.RemoveAt(v.Count()));
		v.MakeEmpty();
		EXPECT_EQ(B_OK, v.Append(strings[6]));
		EXPECT_EQ(strings[6], v[0]);
	}
}
