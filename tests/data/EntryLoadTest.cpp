// Entries loaded by the entry reader carry their strings in their own allocation; every operation
// on them must behave as on an entry built by its setters, and free nothing twice (run under ASan).

#include <functional>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <vector>

#include "TestStreams.h"
#include "WnEntryCollection.h"
#include "WnEntryReader.h"

namespace {

// One entry with a URL and more pairs than a vector holds inline, one without a URL, and one
// whose values take the escaped form.
const char kEntries[] = "\t\t<Entries>\n"
                        "\t\t\t<Entry name = alpha url = https://a.example/>\n"
                        "\t\t\t\t<key_value key = k1 value = v1></key_value>\n"
                        "\t\t\t\t<key_value key = k2 value = \"v 2\"></key_value>\n"
                        "\t\t\t\t<key_value key = k3 value = v3></key_value>\n"
                        "\t\t\t\t<key_value key = k4 value = v4></key_value>\n"
                        "\t\t\t\t<key_value key = k5 value = v5></key_value>\n"
                        "\t\t\t\t<key_value key = k1 value = again></key_value>\n"
                        "\t\t\t</Entry>\n"
                        "\t\t\t<Entry name = beta>\n"
                        "\t\t\t\t<key_value key = user value = jo></key_value>\n"
                        "\t\t\t</Entry>\n"
                        "\t\t\t<Entry name = gamma url = %3Eurl escape = percent>\n"
                        "\t\t\t\t<key_value key = pass value = %22a%20b%3E escape = percent>"
                        "</key_value>\n"
                        "\t\t\t</Entry>\n"
                        "\t\t</Entries>\n";

// Everything an entry shows: fields, pairs, its message and its element.
std::string state_of(const WnEntry& entry)
{
	// A missing name or URL is spelled out, both because a std::string cannot be built from NULL
	// and so that none and empty give different texts.
	std::string out = std::string(entry.Name() != NULL ? entry.Name() : "(none)") + "|" +
	                  (entry.Url() != NULL ? entry.Url() : "(none)");
	const char* key;
	const char* value;
	// Pairs are listed by index until the first failure, so their order and repeated keys count:
	// alpha shows k1 twice.
	for (unsigned long i = 0; entry.KeyValueAt(i, &key, &value) == B_OK; i++)
		out += std::string(" [") + key + "=" + value + "]";
	// The caller owns the message that AsMessage() returns, hence the delete once its fields are
	// copied into out.
	BMessage* message = entry.AsMessage();
	out += "\nmessage:";
	const char* field;
	for (const char* name : {"name", "url", "key", "value"}) {
		for (int32 i = 0; message->FindString(name, i, &field) == B_OK; i++)
			out += std::string(" ") + name + "=" + field;
	}
	delete message;
	BMallocIO io;
	WnXmlStream stream(&io);
	// The result of WriteTo() goes into the text too, so two entries that write the same bytes but
	// return different values still compare as different.
	int result = entry.WriteTo(stream);
	return out + "\nwrites " + std::to_string(result) + ":\n" + contents(io);
}

// The same entry built by its setters.
WnEntry* twin_of(const WnEntry& entry)
{
	WnEntry* twin = new WnEntry;
	twin->SetName(entry.Name());
	twin->SetUrl(entry.Url());
	const char* key;
	const char* value;
	// Pairs are added in index order, repeated keys included, or the twin of alpha would differ
	// before any operation ran. The caller deletes the twin.
	for (unsigned long i = 0; entry.KeyValueAt(i, &key, &value) == B_OK; i++)
		twin->AddKeyValue(key, value);
	return twin;
}

struct Loaded
{
	Loaded() : source(kEntries)
	{
		// Takes the opening Entries tag off the stream, so that ReadEntries() starts at the first
		// Entry. The returned tag is released with free().
		free(source.stream.ReadNextTag(NULL, NULL));
		// The reader lives only as long as this constructor, so the entries in the collection have
		// to stand without it.
		WnEntryReader reader;
		reader.ReadEntries(source.stream, collection);
	}

	TextSource source;
	WnEntryCollection collection;
};

typedef std::function<void(WnEntry&)> Operation;

void set_own_name(WnEntry& e)
{
	// The argument points at the entry's own string: a setter that freed the old name before
	// copying the new one would read freed memory. For the URL the same holds, and beta, which has
	// none, passes NULL.
	e.SetName(e.Name());
}

void set_own_url(WnEntry& e)
{
	e.SetUrl(e.Url());
}

void from_other(WnEntry& e)
{
	WnEntry other;
	other.SetName("other");
	other.AddKeyValue("a", "b");
	BMessage* message = other.AsMessage();
	e.FromMessage(message);
	// The message goes before the entry is looked at again, so a pointer kept into it would show
	// up as a use after free.
	delete message;
}

void from_itself(WnEntry& e)
{
	BMessage* message = e.AsMessage();
	e.FromMessage(message);
	delete message;
}

void from_other_code(WnEntry& e)
{
	// Only equal behaviour is checked here: whatever a message with this code does to the twin, it
	// must do to the loaded entry.
	BMessage message('xxxx');
	message.AddString("name", "ignored");
	e.FromMessage(&message);
}

void everything(WnEntry& e)
{
	// The URL is replaced while the name and pairs are still the loaded ones, so the later steps
	// meet an entry that mixes loaded strings with strings set since.
	e.SetUrl("u");
	e.AddKeyValue("k", "v");
	set_own_name(e);
	e.DeleteKeyValues();
	e.AddKeyValue("k2", "v2");
	from_itself(e);
	e.SetName("renamed");
	e.SetUrl(NULL);
}

} // namespace

TEST(EntryLoad, EveryOperationOnALoadedEntryActsAsOnOneBuiltByItsSetters)
{
	const std::vector<std::pair<const char*, Operation>> operations = {
	    {"nothing", [](WnEntry&) {}},
	    {"SetName", [](WnEntry& e) { e.SetName("new name"); }},
	    {"SetName(none)", [](WnEntry& e) { e.SetName(NULL); }},
	    {"SetName(its own)", set_own_name},
	    {"SetUrl", [](WnEntry& e) { e.SetUrl("https://new/"); }},
	    {"SetUrl(none)", [](WnEntry& e) { e.SetUrl(NULL); }},
	    {"SetUrl(its own)", set_own_url},
	    {"AddKeyValue", [](WnEntry& e) { e.AddKeyValue("added", "value"); }},
	    {"DeleteKeyValues", [](WnEntry& e) { e.DeleteKeyValues(); }},
	    {"DeleteKeyValues twice, then AddKeyValue",
	     [](WnEntry& e) {
		     e.DeleteKeyValues();
		     // The second call meets an entry that has no pairs left.
		     e.DeleteKeyValues();
		     e.AddKeyValue("k", "v");
	     }},
	    {"FromMessage of another entry", from_other},
	    {"FromMessage of its own message", from_itself},
	    {"FromMessage of another code", from_other_code},
	    {"all of them in turn", everything},
	};
	for (const char* name : {"alpha", "beta", "gamma"}) {
		for (const auto& operation : operations) {
			// Every operation changes its entry, so each of the 3 x 14 rounds loads the text
			// afresh. The entry belongs to the collection, while the twin is deleted here.
			Loaded loaded;
			WnEntry* entry = NULL;
			ASSERT_EQ(B_OK, loaded.collection.EntryNamed(name, &entry, NULL)) << name;
			WnEntry* twin = twin_of(*entry);
			// Both must look alike beforehand, so that a difference found after the operation
			// comes from the operation.
			ASSERT_EQ(state_of(*twin), state_of(*entry)) << name;
			operation.second(*entry);
			operation.second(*twin);
			EXPECT_EQ(state_of(*twin), state_of(*entry)) << name << ", " << operation.first;
			delete twin;
		}
	}
}

TEST(EntryLoad, LoadedEntriesHoldWhatWasStoredAndWriteItBackByteForByte)
{
	Loaded loaded;
	WnEntry* gamma = NULL;
	ASSERT_EQ(B_OK, loaded.collection.EntryNamed("gamma", &gamma, NULL));
	// The stored %3E comes back as ">", and in the value below %22 becomes a quote and %20 a
	// blank.
	EXPECT_STREQ(">url", gamma->Url());
	const char* key;
	const char* value;
	ASSERT_EQ(B_OK, gamma->KeyValueAt(0, &key, &value));
	EXPECT_STREQ("\"a b>", value);
	WnEntry* alpha = NULL;
	ASSERT_EQ(B_OK, loaded.collection.EntryNamed("alpha", &alpha, NULL));
	// Index 5 is the sixth pair, the second one with the key k1: a repeated key is kept as a pair
	// of its own and does not overwrite the first.
	ASSERT_EQ(B_OK, alpha->KeyValueAt(5, &key, &value));
	EXPECT_STREQ("k1", key);
	EXPECT_STREQ("again", value);

	BMallocIO io;
	WnXmlStream stream(&io);
	// The text in kEntries starts two tabs deep, so the stream has to be moved in twice for the
	// bytes to match.
	stream.PushTab();
	stream.PushTab();
	EXPECT_GT(loaded.collection.WriteTo(stream), 0);
	EXPECT_EQ(std::string(kEntries), contents(io));
}

TEST(EntryLoad, TheCollectionReplacesAndRemovesLoadedEntries)
{
	Loaded loaded;
	WnEntry* replacement = new WnEntry;
	replacement->SetName("beta");
	replacement->AddKeyValue("new", "pair");
	// The collection takes over the replacement, which is why nothing here deletes it.
	loaded.collection.AddEntry(replacement);
	EXPECT_EQ(B_OK, loaded.collection.RemoveEntry("alpha"));
	// With alpha gone, beta moves to index 0 and gamma to 1, and index 2 is past the end. Had the
	// new beta been added beside the old one, three entries would be left.
	ASSERT_NE(nullptr, loaded.collection.EntryAt(0));
	EXPECT_STREQ("beta", loaded.collection.EntryAt(0)->Name());
	const char* key;
	// The first pair is the replacement's, not the loaded user=jo, so the old entry was replaced
	// and its pairs were not kept in front.
	EXPECT_EQ(B_OK, loaded.collection.EntryAt(0)->KeyValueAt(0, &key, NULL));
	EXPECT_STREQ("new", key);
	EXPECT_STREQ("gamma", loaded.collection.EntryAt(1)->Name());
	EXPECT_EQ(nullptr, loaded.collection.EntryAt(2));
}
