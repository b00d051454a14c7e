#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <ctime>
#include <random>

#include "TestStreams.h"
#include "WnEntryCollection.h"

namespace {

// Sorted, unique, named: what every collection must be, whatever it read.
void expect_sound(WnEntryCollection& collection)
{
	for (unsigned long i = 0; collection.EntryAt(i) != NULL; i++) {
		ASSERT_NE(nullptr, collection.EntryAt(i)->Name());
		if (i > 0) {
			ASSERT_LT(strcmp(collection.EntryAt(i - 1)->Name(), collection.EntryAt(i)->Name()), 0);
		}
	}
}

unsigned long count_of(WnEntryCollection& collection)
{
	unsigned long count = 0;
	while (collection.EntryAt(count) != NULL)
		count++;
	return count;
}

const char DOCUMENT[] = "<Entries>\n"
                        "\t<Entry name = a url = \"u 1\">\n"
                        "\t\t<key_value key = k value = v></key_value>\n"
                        "\t</Entry>\n"
                        "\t<Entry name = b%3E escape = percent>\n"
                        "\t</Entry>\n"
                        "\t<Entry name = c>\n"
                        "\t\t<key_value key = x value = \"y z\"></key_value>\n"
                        "\t</Entry>\n"
                        "</Entries>\n";

} // namespace

TEST(BadInput, TruncatedDocumentsKeepEveryEntryBeforeTheCut)
{
	std::string whole(DOCUMENT);
	unsigned long previous = 0;
	for (size_t cut = 0; cut <= whole.size(); cut++) {
		TextSource source(whole.substr(0, cut));
		free(source.stream.ReadNextTag(NULL, NULL));
		WnEntryCollection collection;
		EXPECT_EQ(B_OK, collection.ReadFrom(source.stream));
		expect_sound(collection);
		unsigned long count = count_of(collection);
		EXPECT_GE(count, previous) << cut;
		previous = count;
		// An entry is there once its start tag is complete.
		std::string seen = whole.substr(0, cut);
		unsigned long started = 0;
		for (const char* tag : {"\"u 1\">", "percent>", "name = c>"})
			started += seen.find(tag) != std::string::npos;
		EXPECT_EQ(started, count) << cut;
	}
	EXPECT_EQ(3u, previous);
}

TEST(BadInput, OddDocumentsEndInTheSpecifiedEntries)
{
	struct Case
	{
		const char* text;
		std::vector<std::string> names;
	} cases[] = {
	    {"<Entry name = a></Entry><Entry name = b", {"a"}},
	    {"<Entry name = a><foo x = y><key_value key = k value = v></foo></Entry><bar></Entries>",
	     {"a"}},
	    {"<entry name = a></entry><ENTRY name = b><Entry name = c></Entry>", {"c"}},
	    {"<Entry url = u name = a></Entry><Entry name = b></Entry>", {"b"}},
	    {"<Entry name = a url = u name = b></Entry>", {"a"}},
	    {"<Entries><Entry name = a></Entry></Entries>", {"a"}},
	    {"<Entry name = a", {}},
	    {"<<<>>><Entry name = >a></Entry>", {}},
	};
	for (const Case& c : cases) {
		TextSource source(c.text);
		WnEntryCollection collection;
		EXPECT_EQ(B_OK, collection.ReadFrom(source.stream)) << c.text;
		std::vector<std::string> names;
		for (unsigned long i = 0; collection.EntryAt(i) != NULL; i++)
			names.push_back(collection.EntryAt(i)->Name());
		EXPECT_EQ(c.names, names) << c.text;
	}
}

TEST(BadInput, ByteSoupNeverBreaksTheReader)
{
	static const char* pieces[] = {
	    "<",   ">",   " ",     "\t",     "\r",      "\n",      "\"",       "=",         "%",
	    "%3E", "%0",  "/",     "Entry",  "/Entry",  "Entries", "/Entries", "key_value", "name",
	    "url", "key", "value", "escape", "percent", "a",       "\xff",     "\x01"};
	std::mt19937 random(424242);
	for (int round = 0; round < 200; round++) {
		std::string soup;
		std::uniform_int_distribution<int> kind(0, 3);
		for (int n = 0; n < 400; n++) {
			if (kind(random) == 0)
				soup += (char)(random() & 0xff);
			else
				soup += pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))];
		}
		TextSource source(soup);
		WnEntryCollection collection;
		collection.AddEntry(new WnEntry);
		EXPECT_EQ(B_OK, collection.ReadFrom(source.stream));
		expect_sound(collection);
		// Whatever was read can be written again.
		BMallocIO io;
		WnXmlStream out(&io);
		EXPECT_GT(collection.WriteTo(out), 0);
	}
}

namespace {

std::string entries_document(const std::vector<int>& order)
{
	std::string text;
	char line[64];
	for (int n : order) {
		snprintf(line, sizeof(line), "<Entry name = e%06d></Entry>\n", n);
		text += line;
	}
	return text + "</Entries>\n";
}

// Loads count entries named e000000 and up, given in reverse or in shuffled order, checks that
// they come out sorted and returns the processor time the load took, in seconds.
double timed_load(int count, bool shuffle)
{
	std::vector<int> order(count);
	for (int i = 0; i < count; i++)
		order[i] = count - 1 - i;
	if (shuffle)
		std::shuffle(order.begin(), order.end(), std::mt19937(99));

	TextSource source(entries_document(order));
	WnEntryCollection collection;
	// Processor time, so that a busy machine does not count.
	std::clock_t start = std::clock();
	collection.ReadFrom(source.stream);
	double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;

	char name[16];
	for (int i = 0; i < count; i++) {
		snprintf(name, sizeof(name), "e%06d", i);
		WnEntry* entry = collection.EntryAt(i);
		EXPECT_NE(nullptr, entry);
		if (entry == NULL || strcmp(name, entry->Name()) != 0) {
			ADD_FAILURE() << "entry " << i << " is not " << name;
			break;
		}
	}
	EXPECT_EQ(nullptr, collection.EntryAt(count));
	return seconds;
}

} // namespace

// A loader that inserts with a full re-sort, or looks names up linearly, takes minutes for
// 100,000 entries, and four times the entries cost it sixteen times the time; a linear one
// about four times.
TEST(BadInput, ManyEntriesInAnyOrderLoadQuickly)
{
	for (bool shuffle : {false, true}) {
		SCOPED_TRACE(shuffle ? "shuffled" : "reversed");
		double small = timed_load(25000, shuffle);
		double large = timed_load(100000, shuffle);
		EXPECT_LT(large, 20.0);
		EXPECT_LT(large, 8 * small + 0.05)
		    << "25,000 entries: " << small << " s, 100,000: " << large << " s";
	}
}
