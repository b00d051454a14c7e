/*
 * Checks how WnEntryCollection orders, replaces, finds, removes, writes and reads entries. Helpers
 * build heap entries that the tests hand over with AddEntry, and flatten a collection into a list
 * of names that can be compared in one step. The reading tests parse text from memory, while the
 * writing tests compare both the returned status and the bytes that reached the stream, some with
 * a stream that fails partway.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "TestStreams.h"
#include "WnEntryCollection.h"

namespace {

// An entry that reports its destruction.
class TrackedEntry : public WnEntry
{
public:
	// The flag is written again by the destructor, so it must outlive the entry.
	TrackedEntry(const char* name, bool* destroyed) : fDestroyed(destroyed)
	{
		SetName(name);
		*fDestroyed = false;
	}
	virtual ~TrackedEntry() { *fDestroyed = true; }

private:
	bool* fDestroyed;
};

// The caller gets a heap entry and must pass it on; the tests give it straight to AddEntry, which
// takes ownership.
WnEntry* entry_named(const char* name, const char* url = NULL)
{
	WnEntry* entry = new WnEntry;
	entry->SetName(name);
	entry->SetUrl(url);
	return entry;
}

std::vector<std::string> names_of(WnEntryCollection& collection)
{
	std::vector<std::string> names;
	// EntryAt gives NULL past the last entry, which ends the walk without a separate count.
	for (unsigned long i = 0; collection.EntryAt(i) != NULL; i++)
		names.push_back(collection.EntryAt(i)->Name());
	return names;
}

typedef std::vector<std::string> Names;

std::string url_of(WnEntryCollection& collection, const char* name)
{
	WnEntry* entry = NULL;
	if (collection.EntryNamed(name, &entry, NULL) != B_OK)
		return "(missing)";
	// The placeholders keep a missing entry distinct from one without a URL, and a std::string
	// must not be built from NULL.
	return entry->Url() != NULL ? entry->Url() : "(none)";
}

// Reads an Entries element whose start tag the text leaves out, as the main window does.
status_t read_collection(WnEntryCollection& collection, const std::string& text)
{
	TextSource source(text);
	return collection.ReadFrom(source.stream);
}

} // namespace

TEST(Collection, KeepsStrcmpOrder)
{
	struct Case
	{
		// The order is by unsigned byte, not by alphabet: "B" (0x42) sorts before "b" (0x62), and
		// a name starting with 0xc3 comes after "z" (0x7a). The empty name is a valid one and
		// sorts first.
		Names added;
		Names sorted;
	} cases[] = {
	    {{"b", "a", "c"}, {"a", "b", "c"}},
	    {{"bank", "Bank"}, {"Bank", "bank"}},
	    {{"alpha", "Zeta"}, {"Zeta", "alpha"}},
	    {{"\xc3\xa9t\xc3\xa9", "z", ""}, {"", "z", "\xc3\xa9t\xc3\xa9"}},
	    {{"ab", "a", "abc", "b"}, {"a", "ab", "abc", "b"}},
	};
	for (const Case& c : cases) {
		WnEntryCollection collection;
		for (const std::string& name : c.added)
			collection.AddEntry(entry_named(name.c_str()));
		EXPECT_EQ(c.sorted, names_of(collection));
	}
}

TEST(Collection, SameNameReplacesAtTheOldPlace)
{
	WnEntryCollection collection;
	bool oldGone = false;
	collection.AddEntry(entry_named("a"));
	TrackedEntry* old = new TrackedEntry("b", &oldGone);
	old->SetUrl("old");
	old->AddKeyValue("k", "v");
	collection.AddEntry(old);
	collection.AddEntry(entry_named("c"));

	collection.AddEntry(entry_named("b", "new"));
	EXPECT_TRUE(oldGone);
	EXPECT_EQ((Names{"a", "b", "c"}), names_of(collection));
	WnEntry* found = NULL;
	// Starts at a value that cannot be the answer, so the check for 1 shows that the lookup really
	// stored the index.
	unsigned long index = 99;
	ASSERT_EQ(B_OK, collection.EntryNamed("b", &found, &index));
	EXPECT_EQ(1u, index);
	EXPECT_STREQ("new", found->Url());
	// The old entry had a pair k; finding none here shows that replacement swaps the whole entry
	// and does not merge pairs.
	EXPECT_EQ(-1, found->KeyValueAt(0, NULL, NULL));

	// Adding the entry that is already there keeps it alive.
	collection.AddEntry(found);
	// Old and new are the same object here, so destroying the old one as in a normal replacement
	// would leave a dangling pointer in the collection.
	EXPECT_EQ(found, collection.EntryAt(1));
	EXPECT_STREQ("new", collection.EntryAt(1)->Url());
}

TEST(Collection, NamelessEntryIsDestroyedAndChangesNothing)
{
	WnEntryCollection collection;
	collection.AddEntry(entry_named("a"));
	bool gone = false;
	TrackedEntry* nameless = new TrackedEntry(NULL, &gone);
	collection.AddEntry(nameless);
	// Ownership passes to AddEntry even when it refuses the entry, so a caller must not touch or
	// free it afterwards.
	EXPECT_TRUE(gone);
	EXPECT_EQ((Names{"a"}), names_of(collection));
	collection.AddEntry(NULL);
	EXPECT_EQ((Names{"a"}), names_of(collection));
}

TEST(Collection, LookupAndPositions)
{
	WnEntryCollection collection;
	EXPECT_EQ(nullptr, collection.EntryAt(0));
	for (const char* name : {"c", "a", "b"})
		collection.AddEntry(entry_named(name));
	EXPECT_EQ(nullptr, collection.EntryAt(3));
	// Marker values, never dereferenced: the failed lookups below must leave both outputs as they
	// were.
	WnEntry* found = (WnEntry*)0x1;
	unsigned long index = 77;
	// Differs from "b" only in case, and the next name only by an extra letter, so neither a
	// case-blind nor a prefix match would pass.
	EXPECT_EQ(-1, collection.EntryNamed("B", &found, &index));
	EXPECT_EQ(-1, collection.EntryNamed("bb", &found, &index));
	EXPECT_EQ(-1, collection.EntryNamed(NULL, &found, &index));
	EXPECT_EQ((WnEntry*)0x1, found);
	EXPECT_EQ(77u, index);
	EXPECT_EQ(B_OK, collection.EntryNamed("c", &found, &index));
	EXPECT_EQ(2u, index);
	EXPECT_EQ(collection.EntryAt(2), found);
}

TEST(Collection, RemoveClosesTheGap)
{
	WnEntryCollection collection;
	bool gone = false;
	collection.AddEntry(entry_named("a"));
	collection.AddEntry(new TrackedEntry("b", &gone));
	collection.AddEntry(entry_named("c"));
	EXPECT_EQ(-1, collection.RemoveEntry("x"));
	EXPECT_EQ(-1, collection.RemoveEntry(NULL));
	EXPECT_EQ((Names{"a", "b", "c"}), names_of(collection));
	EXPECT_EQ(B_OK, collection.RemoveEntry("b"));
	EXPECT_TRUE(gone);
	EXPECT_EQ((Names{"a", "c"}), names_of(collection));
	EXPECT_EQ(-1, collection.RemoveEntry("b"));
	collection.DeleteEntries();
	EXPECT_EQ(nullptr, collection.EntryAt(0));
}

TEST(Collection, EmptyCollectionWritesOnlyTheEntriesTags)
{
	BMallocIO io;
	WnXmlStream stream(&io);
	WnEntryCollection collection;
	// The contents are 21 bytes but the expected result is 20: 9 fits the start tag without its
	// newline, 11 the end tag with its own.
	EXPECT_EQ(9 + 11, collection.WriteTo(stream));
	EXPECT_EQ("<Entries>\n</Entries>\n", contents(io));
}

TEST(Collection, FailedEntryWriteStopsTheElement)
{
	WnEntryCollection collection;
	for (const char* name : {"a", "b", "c"})
		collection.AddEntry(entry_named(name));
	const std::string kept = "<Entries>\n\t<Entry name = a>\n\t</Entry>\n\t<Entry";
	FailingIO io(kept.size(), B_IO_ERROR);
	WnXmlStream stream(&io);
	// The second entry's attribute list is refused, which its start tag reports as -1.
	EXPECT_EQ(-1, collection.WriteTo(stream));
	EXPECT_EQ(kept, contents(io));

	// This limit falls one step earlier, before any of b's start tag, and here the stream's own
	// error is expected instead of -1.
	const std::string upToB = "<Entries>\n\t<Entry name = a>\n\t</Entry>\n";
	FailingIO atB(upToB.size(), B_IO_ERROR);
	WnXmlStream streamAtB(&atB);
	EXPECT_EQ(B_IO_ERROR, collection.WriteTo(streamAtB));
	EXPECT_EQ(upToB, contents(atB));

	FailingIO first(3, 0);
	WnXmlStream second(&first);
	// With 0 in place of an error code the result is 0, so a caller that tests only for negative
	// values would miss this failure.
	EXPECT_EQ(0, collection.WriteTo(second));
}

TEST(Collection, ReadSortsAndTheLastOfEqualNamesWins)
{
	WnEntryCollection collection;
	collection.AddEntry(entry_named("stale"));
	// The text covers several rules at once: reading drops the "stale" entry, the later b replaces
	// the earlier one along with its pair, a second attribute other than url is ignored, and
	// nothing after the Entries end tag is read.
	EXPECT_EQ(B_OK, read_collection(
	                    collection,
	                    "\n<Entry name = b url = first>\n<key_value key = k value = 1></key_value>"
	                    "</Entry>\n"
	                    "<Entry name = a></Entry>\n"
	                    "<Entry name = b url = second><key_value key = j value = 2></Entry>\n"
	                    "<Entry name = c other = x></Entry>\n"
	                    "</Entries>\n<Entry name = after></Entry>"));
	EXPECT_EQ((Names{"a", "b", "c"}), names_of(collection));
	EXPECT_EQ("second", url_of(collection, "b"));
	EXPECT_EQ("(none)", url_of(collection, "a"));
	EXPECT_EQ("(none)", url_of(collection, "c"));
	const char* key;
	const char* value;
	WnEntry* b = collection.EntryAt(1);
	ASSERT_EQ(B_OK, b->KeyValueAt(0, &key, &value));
	EXPECT_STREQ("j", key);
	EXPECT_EQ(-1, b->KeyValueAt(1, &key, &value));
}

TEST(Collection, ReadingIsTheSameAsAddingOneByOne)
{
	// Many repeated names in file order.
	std::string text;
	WnEntryCollection added;
	unsigned seed = 7;
	for (int i = 0; i < 2000; i++) {
		// A fixed seed gives the same names on each run; unsigned overflow wraps by definition.
		// With 2000 entries and at most 300 names, at least 1700 are repeats.
		seed = seed * 1103515245 + 12345;
		std::string name = "n" + std::to_string((seed >> 16) % 300);
		// The loop index serves as url, so comparing urls below tells which of the equally named
		// entries survived.
		std::string url = std::to_string(i);
		text += "<Entry name = " + name + " url = " + url + "></Entry>\n";
		added.AddEntry(entry_named(name.c_str(), url.c_str()));
	}
	WnEntryCollection read;
	EXPECT_EQ(B_OK, read_collection(read, text + "</Entries>"));
	// Must stop the test on a mismatch, because the loop below uses positions from one collection
	// to dereference entries of the other.
	ASSERT_EQ(names_of(added), names_of(read));
	for (unsigned long i = 0; added.EntryAt(i) != NULL; i++)
		EXPECT_STREQ(added.EntryAt(i)->Url(), read.EntryAt(i)->Url());
}

TEST(Collection, NamelessElementIsSkippedWithItsPairs)
{
	WnEntryCollection collection;
	// The first element does have a name, but as its second attribute, so it counts as nameless.
	// The pairs k and k2 belong to skipped elements and must not turn up in a or b.
	read_collection(collection, "<Entry url = u name = x><key_value key = k value = v>"
	                            "</key_value></Entry>"
	                            "<Entry name = a><key_value key = ak value = av></Entry>"
	                            "<Entry><key_value key = k2 value = v2></Entry>"
	                            "<Entry name = b></Entry></Entries>");
	EXPECT_EQ((Names{"a", "b"}), names_of(collection));
	const char* key;
	const char* value;
	ASSERT_EQ(B_OK, collection.EntryAt(0)->KeyValueAt(0, &key, &value));
	EXPECT_STREQ("ak", key);
	EXPECT_EQ(-1, collection.EntryAt(0)->KeyValueAt(1, &key, &value));
	EXPECT_EQ(-1, collection.EntryAt(1)->KeyValueAt(0, &key, &value));
}

TEST(Collection, NamelessElementDoesNotSwallowTheNextEntry)
{
	// Without its end tag, the nameless element runs to the next "/Entry"; the entry
	// named b after that is read normally.
	WnEntryCollection collection;
	read_collection(collection, "<Entry x = y><Entry name = a></Entry><Entry name = b></Entry>");
	EXPECT_EQ((Names{"b"}), names_of(collection));
}

TEST(Collection, StreamEndingEarlyKeepsWhatWasRead)
{
	WnEntryCollection collection;
	// The text breaks off inside y's second key_value tag. Entry y is kept with its one complete
	// pair, though its own end tag never came.
	EXPECT_EQ(B_OK, read_collection(collection, "<Entry name = z></Entry><Entry name = y>"
	                                            "<key_value key = k value = v><key_val"));
	EXPECT_EQ((Names{"y", "z"}), names_of(collection));
	const char* key;
	const char* value;
	ASSERT_EQ(B_OK, collection.EntryAt(0)->KeyValueAt(0, &key, &value));
	EXPECT_STREQ("v", value);

	// An empty stream is not an error, and it still clears what the previous read left.
	EXPECT_EQ(B_OK, read_collection(collection, ""));
	EXPECT_EQ(nullptr, collection.EntryAt(0));
}

TEST(Collection, GetNameAndUrlTakesAttributesByPosition)
{
	struct Case
	{
		// The first attribute can only supply the name and the second only the url, with keys
		// matched by case. A wrong first key leaves name untouched, whereas a wrong or absent
		// second one sets url to NULL. With no attributes at all, the result is false and neither
		// output changes.
		Pairs attributes;
		bool result;
		const char* name;
		const char* url;
	} cases[] = {
	    {{}, false, "(untouched)", "(untouched)"},
	    {{{"name", "n"}}, true, "n", "(none)"},
	    {{{"name", "n"}, {"url", "u"}}, true, "n", "u"},
	    {{{"name", "n"}, {"URL", "u"}}, true, "n", "(none)"},
	    {{{"url", "u"}, {"name", "n"}}, true, "(untouched)", "(none)"},
	    {{{"x", "1"}, {"url", "u"}}, true, "(untouched)", "u"},
	};
	for (const Case& c : cases) {
		Attributes a;
		for (const auto& pair : c.attributes)
			a.Add(pair.first.c_str(), pair.second.c_str());
		char untouched[] = "(untouched)";
		char* name = untouched;
		char* url = untouched;
		WnEntryCollection collection;
		EXPECT_EQ(c.result, collection.GetNameAndUrl(a.names, a.values, &name, &url));
		EXPECT_STREQ(c.name, name);
		// NULL is mapped to text because it is an expected outcome here, distinct from an output
		// that was never written.
		EXPECT_STREQ(c.url, url != NULL ? url : "(none)");
	}
}
