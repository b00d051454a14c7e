/*
 * Checks how an entry keeps its name, URL and key-value pairs, and how they pass through a
 * BMessage, through the tag text the entry writes and through reading such text back. The two
 * helpers turn an entry into plain values, a list of pairs or the written bytes, so that a test
 * can compare the whole at once. The reading tests start behind the entry's own start tag, because
 * ReadFrom takes what follows it. The last test fixes the order and the equality of entries by
 * name.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "TestStreams.h"
#include "WnEntry.h"

namespace {

Pairs pairs_of(const WnEntry& entry)
{
	Pairs pairs;
	const char* key;
	const char* value;
	// KeyValueAt fails at the first index past the last pair, which ends the loop. Repeated keys
	// and their order survive, since nothing is looked up by key.
	for (unsigned long i = 0; entry.KeyValueAt(i, &key, &value) == B_OK; i++)
		pairs.emplace_back(key, value);
	return pairs;
}

std::string written(const WnEntry& entry, int* result)
{
	// A fresh stream for each call, so the bytes are those of a single WriteTo.
	BMallocIO io;
	WnXmlStream stream(&io);
	*result = entry.WriteTo(stream);
	return contents(io);
}

} // namespace

TEST(Entry, SettersCopyAndPairsKeepTheirOrder)
{
	WnEntry entry;
	EXPECT_EQ(nullptr, entry.Name());
	char name[] = "bank";
	entry.SetName(name);
	// Overwriting the caller's buffer shows that the entry holds its own copy of the name.
	name[0] = 'X';
	EXPECT_STREQ("bank", entry.Name());
	entry.SetUrl("http://b");
	// NULL takes a set URL away again; it does not leave the old one standing.
	entry.SetUrl(NULL);
	EXPECT_EQ(nullptr, entry.Url());

	EXPECT_EQ(B_OK, entry.AddKeyValue("user", "jo"));
	// An empty value and a repeated key are both valid; only NULL for either part is refused, and
	// a refused call adds nothing.
	EXPECT_EQ(B_OK, entry.AddKeyValue("user", ""));
	EXPECT_EQ(-1, entry.AddKeyValue(NULL, "x"));
	EXPECT_EQ(-1, entry.AddKeyValue("x", NULL));
	EXPECT_EQ((Pairs{{"user", "jo"}, {"user", ""}}), pairs_of(entry));

	// With two pairs, index 2 is the first one out of range. The markers show that a failed lookup
	// leaves both out parameters alone.
	const char* key = "untouched";
	const char* value = "untouched";
	EXPECT_EQ(-1, entry.KeyValueAt(2, &key, &value));
	EXPECT_STREQ("untouched", key);
	EXPECT_STREQ("untouched", value);

	entry.DeleteKeyValues();
	EXPECT_EQ(-1, entry.KeyValueAt(0, &key, &value));
	EXPECT_STREQ("bank", entry.Name());
}

TEST(Entry, MessageCarriesTheWholeEntryBothWays)
{
	WnEntry entry;
	entry.SetName("Bank");
	entry.SetUrl("https://bank.example");
	entry.AddKeyValue("user", "jo");
	entry.AddKeyValue("pin", "12 34");
	entry.AddKeyValue("user", "alt");

	BMessage* message = entry.AsMessage();
	ASSERT_NE(nullptr, message);
	EXPECT_EQ((uint32)'etry', message->what);
	// The four field names are name, url, key and value. All pairs share key and value, and the
	// same index in both makes one pair.
	EXPECT_EQ(4, message->CountNames(B_ANY_TYPE));
	const char* text;
	EXPECT_EQ(B_OK, message->FindString("name", &text));
	EXPECT_STREQ("Bank", text);
	EXPECT_EQ(B_OK, message->FindString("url", &text));
	EXPECT_STREQ("https://bank.example", text);
	EXPECT_EQ(B_OK, message->FindString("key", 2, &text));
	EXPECT_STREQ("user", text);
	EXPECT_EQ(B_OK, message->FindString("value", 1, &text));
	EXPECT_STREQ("12 34", text);

	WnEntry copy(message);
	// The message goes before the copy is looked at, so the copy must not point into its strings.
	delete message;
	EXPECT_STREQ("Bank", copy.Name());
	EXPECT_STREQ("https://bank.example", copy.Url());
	EXPECT_EQ(pairs_of(entry), pairs_of(copy));
}

TEST(Entry, MessageWithoutNameOrUrlHasNoSuchFields)
{
	WnEntry entry;
	BMessage* message = entry.AsMessage();
	ASSERT_NE(nullptr, message);
	EXPECT_EQ(0, message->CountNames(B_ANY_TYPE));
	delete message;
}

TEST(Entry, FromMessageReplacesTheWholeEntry)
{
	WnEntry entry;
	entry.SetName("old");
	entry.SetUrl("old-url");
	entry.AddKeyValue("k", "v");

	BMessage message('etry');
	message.AddString("key", "a");
	message.AddString("key", "b");
	// The third key has no third value. Pairs are made only as far as both fields reach, so "c" is
	// dropped.
	message.AddString("key", "c");
	message.AddString("value", "1");
	message.AddString("value", "2");
	entry.FromMessage(&message);
	// The message has no name or url, and the old ones are cleared, not kept.
	EXPECT_EQ(nullptr, entry.Name());
	EXPECT_EQ(nullptr, entry.Url());
	EXPECT_EQ((Pairs{{"a", "1"}, {"b", "2"}}), pairs_of(entry));
}

TEST(Entry, MessageOfAnotherCodeChangesNothing)
{
	// The code differs from 'etry' only in the case of its last letter.
	BMessage message('etrY');
	message.AddString("name", "n");
	WnEntry fresh(&message);
	EXPECT_EQ(nullptr, fresh.Name());

	WnEntry entry;
	entry.SetName("kept");
	entry.AddKeyValue("k", "v");
	entry.FromMessage(&message);
	EXPECT_STREQ("kept", entry.Name());
	EXPECT_EQ((Pairs{{"k", "v"}}), pairs_of(entry));
}

TEST(Entry, WritesItsElement)
{
	WnEntry entry;
	int result = 0;
	// Without a name nothing is written at all, and the result is -1.
	EXPECT_EQ("", written(entry, &result));
	EXPECT_EQ(-1, result);

	entry.SetName("forum");
	std::string bytes = written(entry, &result);
	EXPECT_EQ("<Entry name = forum>\n</Entry>\n", bytes);
	// The start tag is 20 bytes and the end tag with its line feed 9. The line feed after the
	// start tag is not counted, so 30 written bytes give 29.
	EXPECT_EQ(20 + 9, result);

	entry.SetUrl("u");
	entry.AddKeyValue("k", "v");
	entry.AddKeyValue("k", "w");
	bytes = written(entry, &result);
	EXPECT_EQ("<Entry name = forum url = u>\n"
	          "\t<key_value key = k value = v></key_value>\n"
	          "\t<key_value key = k value = w></key_value>\n"
	          "</Entry>\n",
	          bytes);
	// Everything but the line feed after the start tag and the tabs.
	EXPECT_EQ((int)bytes.size() - 1 - 2, result);
}

TEST(Entry, FailedWriteReturnsAtOnceAndKeepsWhatWasWritten)
{
	WnEntry entry;
	entry.SetName("a");
	entry.AddKeyValue("k", "1");
	entry.AddKeyValue("k", "2");
	// Room for the start tag, its line feed and the first pair's start tag only.
	const std::string prefix = "<Entry name = a>\n\t<key_value key = k value = 1>";
	FailingIO io(prefix.size(), B_DEVICE_FULL);
	WnXmlStream stream(&io);
	EXPECT_EQ(B_DEVICE_FULL, entry.WriteTo(stream));
	EXPECT_EQ(prefix, contents(io));

	// A write that returns 0 also stops the entry, and the 0 is handed on. Room for 3 bytes takes
	// the "<" but nothing of the longer name behind it.
	FailingIO full(3, 0);
	WnXmlStream second(&full);
	EXPECT_EQ(0, entry.WriteTo(second));
	EXPECT_EQ("<", contents(full));
}

TEST(Entry, ReadsPairsUpToItsEndTag)
{
	// A pair counts only when key comes first and value second; further attributes are passed
	// over. Tag names must match in case and in full, so </ENTRY> and </Entries> end nothing. The
	// first exact </Entry> ends the reading, even one that belongs to a nested entry, and the end
	// of the text does so without an error.
	struct Case
	{
		const char* text;
		Pairs pairs;
		const char* next; // the tag read after the entry, "(none)" at the end
	} cases[] = {
	    {"<key_value key = K value = V></key_value>\n</Entry><x>", {{"K", "V"}}, "x"},
	    {"<key_value value = V key = K></key_value></Entry>", {}, "(none)"},
	    {"<key_value key = K></key_value></Entry>", {}, "(none)"},
	    {"<key_value key = K value = V extra = X></Entry>", {{"K", "V"}}, "(none)"},
	    {"<Key_value key = K value = V><key_values key = K value = V></Entry>", {}, "(none)"},
	    {"<key_value key = a value = 1><key_value key = a value = 2></Entry>",
	     {{"a", "1"}, {"a", "2"}},
	     "(none)"},
	    {"<key_value key = K value = V></entry></ENTRY></Entry2>\n</Entries>"
	     "<key_value key = L value = W>",
	     {{"K", "V"}, {"L", "W"}},
	     "(none)"},
	    {"<Entry name = inner><key_value key = K value = V></Entry>"
	     "<key_value key = L value = W></Entry>",
	     {{"K", "V"}},
	     "key_value"},
	    {"<foo a = b><key_value key = \"a b\" value = c></foo></Entry>", {{"a b", "c"}}, "(none)"},
	};
	for (const Case& c : cases) {
		TextSource source(c.text);
		WnEntry entry;
		// Pairs that are there before the read stay in front; ReadFrom appends.
		entry.AddKeyValue("first", "pair");
		EXPECT_EQ(B_OK, entry.ReadFrom(source.stream)) << c.text;
		Pairs expected{{"first", "pair"}};
		expected.insert(expected.end(), c.pairs.begin(), c.pairs.end());
		EXPECT_EQ(expected, pairs_of(entry)) << c.text;
		// The next tag shows where the read stopped: directly behind the end tag, with nothing
		// further consumed.
		char* next = source.stream.ReadNextTag(NULL, NULL);
		EXPECT_STREQ(c.next, next != NULL ? next : "(none)") << c.text;
		free(next);
	}
}

TEST(Entry, OrderIsByNameWithNamelessLast)
{
	WnEntry a, b, upper, none, none2;
	a.SetName("alpha");
	b.SetName("beta");
	upper.SetName("Zeta");
	EXPECT_TRUE(WnEntry::less_than(&a, &b));
	EXPECT_FALSE(WnEntry::less_than(&b, &a));
	// Names compare by character code, so upper case sorts before lower case: 'Z' is 90, 'a' is
	// 97.
	EXPECT_TRUE(WnEntry::less_than(&upper, &a));
	EXPECT_FALSE(WnEntry::less_than(&a, &a));
	EXPECT_TRUE(WnEntry::less_than(&a, &none));
	EXPECT_FALSE(WnEntry::less_than(&none, &a));
	// Neither of two nameless entries is less than the other, as a sort's strict ordering
	// requires.
	EXPECT_FALSE(WnEntry::less_than(&none, &none2));
	EXPECT_FALSE(WnEntry::less_than(&none2, &none));
	EXPECT_TRUE(a < &b);

	WnEntry alpha2;
	alpha2.SetName("alpha");
	EXPECT_TRUE(a == &alpha2);
	EXPECT_FALSE(a == &b);
	// Equality needs a name on both sides, so two nameless entries are unequal although neither
	// sorts before the other.
	EXPECT_FALSE(none == &none2);
	EXPECT_FALSE(a == &none);
}
