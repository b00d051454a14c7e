/*
 * Checks the saved document in both directions. A fixed collection is written and compared with
 * the expected text byte for byte, and the same text is then read back tag by tag. Two more tests
 * take values that look like markup and 800 random entries through reading and writing. The fixed
 * document exists as fill and write_state on one side and EXPECTED on the other, so a change to
 * one needs the same change to the other.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <random>

#include "TestStreams.h"
#include "WnEntryCollection.h"

namespace {

// EXPECTED spells this record out again, so the two must be changed together.
const char FRAME[] = "0.078125 0.104167 0.429688 0.494792 0";

// "forum" is added first but expected second, which shows that the collection orders by name. "jo
// smith" has a blank and must be quoted, while "s3cr=t<" has none and is written bare. The
// collection takes over the entries.
void fill(WnEntryCollection& collection)
{
	WnEntry* forum = new WnEntry;
	forum->SetName("forum");
	collection.AddEntry(forum);
	WnEntry* bank = new WnEntry;
	bank->SetName("Bank");
	bank->SetUrl("https://bank.example/login");
	bank->AddKeyValue("user", "jo smith");
	bank->AddKeyValue("password", "s3cr=t<");
	collection.AddEntry(bank);
}

// The whole document, written the way the application and its main window write it.
int write_state(WnXmlStreamI& stream, const WnEntryCollection& collection)
{
	Attributes state{{"version", "1.0"}};
	Attributes window{{"type", "WnEntryWindow"}};
	if (stream.WriteStartTag("State", &state.names, &state.values) <= 0)
		return -1;
	stream.WriteCR();
	stream.PushTab();
	if (stream.WriteStartTag("Window", &window.names, &window.values) <= 0)
		return -1;
	stream.WriteCR();
	stream.PushTab();
	if (stream.WriteStartTag("frame", NULL, NULL) <= 0 || stream.Write(FRAME, strlen(FRAME)) <= 0 ||
	    stream.WriteEndTag("frame") <= 0)
		return -1;
	if (collection.WriteTo(stream) <= 0)
		return -1;
	// The level has to drop from 2 to 1 before the tabs are written, or "</Window>" would stand as
	// deep as the list inside it.
	stream.PopTab();
	stream.WriteTabs();
	if (stream.WriteEndTag("Window") <= 0)
		return -1;
	stream.PopTab();
	return stream.WriteEndTag("State");
}

const char EXPECTED[] = "<State version = 1.0>\n"
                        "\t<Window type = WnEntryWindow>\n"
                        "\t\t<frame>0.078125 0.104167 0.429688 0.494792 0</frame>\n"
                        "\t\t<Entries>\n"
                        "\t\t\t<Entry name = Bank url = https://bank.example/login>\n"
                        "\t\t\t\t<key_value key = user value = \"jo smith\"></key_value>\n"
                        "\t\t\t\t<key_value key = password value = s3cr=t<></key_value>\n"
                        "\t\t\t</Entry>\n"
                        "\t\t\t<Entry name = forum>\n"
                        "\t\t\t</Entry>\n"
                        "\t\t</Entries>\n"
                        "\t</Window>\n"
                        "</State>\n";

// Puts a tag on one line for comparing, such as "State version=1.0", or "(none)" when no tag is
// left. The text is copied before the tag and the vectors' strings are freed.
std::string tag_and_pairs(WnXmlStream& stream)
{
	string_vec names;
	string_vec values;
	char* tag = stream.ReadNextTag(&names, &values);
	std::string result = tag != NULL ? tag : "(none)";
	for (const auto& pair : pairs_of(names, values))
		result += " " + pair.first + "=" + pair.second;
	free(tag);
	FreeVector(names);
	FreeVector(values);
	return result;
}

} // namespace

TEST(StateDocument, IsWrittenByteForByte)
{
	WnEntryCollection collection;
	fill(collection);
	BMallocIO io;
	WnXmlStream stream(&io);
	EXPECT_GT(write_state(stream, collection), 0);
	EXPECT_EQ(EXPECTED, contents(io));
}

TEST(StateDocument, ReadsBack)
{
	TextSource source(EXPECTED);
	WnXmlStream& stream = source.stream;
	EXPECT_EQ("State version=1.0", tag_and_pairs(stream));
	EXPECT_EQ("Window type=WnEntryWindow", tag_and_pairs(stream));
	EXPECT_EQ("frame", tag_and_pairs(stream));
	// Takes the text and passes its end tag as well, so the next tag read is Entries and not
	// /frame.
	char* frame = stream.ReadStrToTag("frame");
	EXPECT_STREQ(FRAME, frame);
	free(frame);
	EXPECT_EQ("Entries", tag_and_pairs(stream));

	WnEntryCollection collection;
	// The start tag must already have been read. ReadFrom goes on through "</Entries>", which is
	// why /Window comes next.
	EXPECT_EQ(B_OK, collection.ReadFrom(stream));
	EXPECT_EQ("/Window", tag_and_pairs(stream));
	EXPECT_EQ("/State", tag_and_pairs(stream));
	EXPECT_EQ("(none)", tag_and_pairs(stream));

	WnEntry* bank = collection.EntryAt(0);
	ASSERT_NE(nullptr, bank);
	EXPECT_STREQ("Bank", bank->Name());
	EXPECT_STREQ("https://bank.example/login", bank->Url());
	const char* key;
	const char* value;
	ASSERT_EQ(B_OK, bank->KeyValueAt(0, &key, &value));
	EXPECT_STREQ("user", key);
	EXPECT_STREQ("jo smith", value);
	ASSERT_EQ(B_OK, bank->KeyValueAt(1, &key, &value));
	EXPECT_STREQ("password", key);
	EXPECT_STREQ("s3cr=t<", value);
	EXPECT_EQ(-1, bank->KeyValueAt(2, &key, &value));
	WnEntry* forum = collection.EntryAt(1);
	ASSERT_NE(nullptr, forum);
	EXPECT_STREQ("forum", forum->Name());
	// An entry without a url gives a null pointer, not an empty string.
	EXPECT_EQ(nullptr, forum->Url());
	EXPECT_EQ(-1, forum->KeyValueAt(0, &key, &value));
	EXPECT_EQ(nullptr, collection.EntryAt(2));
}

// Values that are valid as they stand must read exactly as the plain rules say, and be
// written back without the escaped form.
TEST(StateDocument, TrickyButValidValuesReadAsWritten)
{
	// Without the escape mark %41 stays three characters and does not become "A". In k5 the first
	// '=' separates and the second is the value. A quote inside an unquoted value is an ordinary
	// character.
	const char text[] = "<Entries>\n"
	                    "\t<Entry name = a<b url = x=y>\n"
	                    "\t\t<key_value key = k value = \"line\nfeed and space\"></key_value>\n"
	                    "\t\t<key_value key = k2 value = q\"uote></key_value>\n"
	                    "\t\t<key_value key = k3 value = %41></key_value>\n"
	                    "\t\t<key_value key = k4 value = \"=lead\"></key_value>\n"
	                    "\t\t<key_value key = k5 value = =></key_value>\n"
	                    "\t</Entry>\n"
	                    "</Entries>\n";
	TextSource source(text);
	free(source.stream.ReadNextTag(NULL, NULL));
	WnEntryCollection collection;
	collection.ReadFrom(source.stream);
	WnEntry* entry = collection.EntryAt(0);
	ASSERT_NE(nullptr, entry);
	EXPECT_STREQ("a<b", entry->Name());
	EXPECT_STREQ("x=y", entry->Url());
	Pairs expected{{"k", "line\nfeed and space"},
	               {"k2", "q\"uote"},
	               {"k3", "%41"},
	               {"k4", "=lead"},
	               {"k5", "="}};
	Pairs pairs;
	const char* key;
	const char* value;
	for (unsigned long i = 0; entry->KeyValueAt(i, &key, &value) == B_OK; i++)
		pairs.emplace_back(key, value);
	EXPECT_EQ(expected, pairs);

	BMallocIO io;
	WnXmlStream out(&io);
	collection.WriteTo(out);
	// The one difference: "=lead" has no blank, so it is written bare.
	std::string rewritten = text;
	// The 7 is the length of "=lead" with its two quotes.
	rewritten.replace(rewritten.find("\"=lead\""), 7, "=lead");
	EXPECT_EQ(rewritten, contents(io));
}

namespace {

struct Model
{
	// Kept apart from url, because an empty url and no url must read back differently.
	bool hasUrl;
	std::string url;
	Pairs pairs;
};

std::string random_text(std::mt19937& random)
{
	static const char alphabet[] = " \t\r\n\"><=%aZ/x0";
	std::uniform_int_distribution<int> length(0, 9);
	// Stops at sizeof - 2, which is 13, to leave out the literal's closing NUL.
	std::uniform_int_distribution<int> pick(0, sizeof(alphabet) - 2);
	std::string text;
	for (int n = length(random); n > 0; n--)
		text += alphabet[pick(random)];
	return text;
}

} // namespace

TEST(StateDocument, RandomValuesWithEveryHardByteRoundTrip)
{
	std::mt19937 random(20240611);
	// The map sorts by name and keeps one entry for each, as the collection is expected to, so
	// both can be walked side by side.
	std::map<std::string, Model> model;
	WnEntryCollection collection;
	for (int i = 0; i < 800; i++) {
		WnEntry* entry = new WnEntry;
		std::string name = random_text(random);
		Model m;
		m.hasUrl = random() % 3 != 0;
		m.url = random_text(random);
		entry->SetName(name.c_str());
		if (m.hasUrl)
			entry->SetUrl(m.url.c_str());
		for (int pairs = random() % 4; pairs > 0; pairs--) {
			m.pairs.emplace_back(random_text(random), random_text(random));
			// The entry gets the strings already stored in the model, so the order in which the
			// two random texts were drawn doesn't matter.
			entry->AddKeyValue(m.pairs.back().first.c_str(), m.pairs.back().second.c_str());
		}
		// Names do repeat: one text in ten is empty, about 80 of 800. The later entry overwrites
		// the earlier one here just as it does in the collection.
		model[name] = m;
		collection.AddEntry(entry);
	}

	BMallocIO io;
	WnXmlStream out(&io);
	ASSERT_GT(collection.WriteTo(out), 0);

	// The same buffer is read back, so the position must return to the start first.
	io.Seek(0, SEEK_SET);
	WnXmlStream in(&io);
	char* tag = in.ReadNextTag(NULL, NULL);
	EXPECT_STREQ("Entries", tag);
	free(tag);
	WnEntryCollection read;
	read.ReadFrom(in);

	unsigned long i = 0;
	for (const auto& item : model) {
		WnEntry* entry = read.EntryAt(i++);
		ASSERT_NE(nullptr, entry);
		EXPECT_EQ(item.first, entry->Name());
		EXPECT_EQ(item.second.hasUrl, entry->Url() != NULL) << item.first;
		if (item.second.hasUrl && entry->Url() != NULL) {
			EXPECT_EQ(item.second.url, entry->Url());
		}
		Pairs pairs;
		const char* key;
		const char* value;
		for (unsigned long p = 0; entry->KeyValueAt(p, &key, &value) == B_OK; p++)
			pairs.emplace_back(key, value);
		EXPECT_EQ(item.second.pairs, pairs) << item.first;
	}
	// Nothing may follow the last model entry, which would show a duplicate kept or an entry split
	// in two.
	EXPECT_EQ(nullptr, read.EntryAt(i));
}
