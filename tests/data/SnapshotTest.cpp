// A collection shared with a writer on another thread: what the writer writes is the collection
// as it was when shared, whatever the collection does meanwhile, and every entry goes exactly
// once, when both sides have let go of it.

#include <gtest/gtest.h>

#include <DataIO.h>

#include "WnEntryCollection.h"
#include "WnEntryMerge.h"
#include "WnEntrySnapshot.h"
#include "WnXmlStream.h"

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace {

// The entries made and destroyed.
struct Counts
{
	int made = 0;
	int destroyed = 0;
};

class CountedEntry : public WnEntry
{
public:
	CountedEntry(const char* name, const char* value, Counts* counts) : fCounts(counts)
	{
		SetName(name);
		AddKeyValue("k", value);
		fCounts->made++;
	}
	virtual ~CountedEntry() { fCounts->destroyed++; }

private:
	Counts* fCounts;
};

std::string Written(const std::function<int(WnXmlStreamI&)>& write)
{
	BMallocIO io;
	WnXmlStream stream(&io);
	EXPECT_GT(write(stream), 0);
	return std::string((const char*)io.Buffer(), io.BufferLength());
}

std::string WrittenCollection(const WnEntryCollection& collection)
{
	return Written([&](WnXmlStreamI& stream) { return collection.WriteTo(stream); });
}

std::string WrittenSnapshot(const WnEntrySnapshot* snapshot)
{
	return Written([&](WnXmlStreamI& stream) { return snapshot->WriteTo(stream); });
}

// Names a, c, e ... of value "v".
void Fill(WnEntryCollection& collection, int count, Counts* destroyed)
{
	for (int i = 0; i < count; i++) {
		std::string name(1, (char)('a' + 2 * i));
		collection.AddEntry(new CountedEntry(name.c_str(), "v", destroyed));
	}
}

struct Change
{
	const char* what;
	std::function<void(WnEntryCollection&, Counts*)> make;
	// The names the collection holds afterwards.
	const char* after;
};

std::string Names(WnEntryCollection& collection)
{
	std::string names;
	for (unsigned long i = 0; collection.EntryAt(i) != NULL; i++)
		names += collection.EntryAt(i)->Name();
	return names;
}

void MergeIn(WnEntryCollection& ours, Counts* destroyed)
{
	// The other side removed "c" and added "d"; the base is ours as it was.
	WnEntryCollection base;
	Fill(base, 3, destroyed);
	WnEntryCollection theirs;
	theirs.AddEntry(new CountedEntry("a", "v", destroyed));
	theirs.AddEntry(new CountedEntry("d", "v", destroyed));
	theirs.AddEntry(new CountedEntry("e", "v", destroyed));
	WnEntryMerge merge;
	EXPECT_EQ(merge.Merge(ours, base, theirs, " (other)"), B_OK);
}

const Change kChanges[] = {
    {"an entry added",
     [](WnEntryCollection& c, Counts* d) { c.AddEntry(new CountedEntry("b", "v", d)); }, "abce"},
    {"an entry replaced",
     [](WnEntryCollection& c, Counts* d) { c.AddEntry(new CountedEntry("c", "w", d)); }, "ace"},
    {"an entry removed", [](WnEntryCollection& c, Counts*) { EXPECT_EQ(c.RemoveEntry("c"), B_OK); },
     "ae"},
    {"every entry deleted", [](WnEntryCollection& c, Counts*) { c.DeleteEntries(); }, ""},
    {"deleted, then one added",
     [](WnEntryCollection& c, Counts* d) {
	     c.DeleteEntries();
	     c.AddEntry(new CountedEntry("z", "v", d));
     },
     "z"},
    {"another version merged in", MergeIn, "ade"},
    {"two changes in a row",
     [](WnEntryCollection& c, Counts* d) {
	     EXPECT_EQ(c.RemoveEntry("a"), B_OK);
	     c.AddEntry(new CountedEntry("e", "w", d));
     },
     "ce"},
};

class Shared : public testing::TestWithParam<Change>
{
};

TEST_P(Shared, TheSnapshotWritesTheCollectionAsItWasAndEveryEntryGoesOnceBothLetGo)
{
	for (bool snapshotFirst : {true, false}) {
		SCOPED_TRACE(snapshotFirst ? "the writer lets go first" : "the collection goes first");
		Counts counts;
		WnEntryCollection* collection = new WnEntryCollection();
		Fill(*collection, 3, &counts);
		std::string before = WrittenCollection(*collection);
		WnEntrySnapshot* snapshot = collection->Share();
		ASSERT_NE(snapshot, nullptr);
		GetParam().make(*collection, &counts);
		EXPECT_EQ(Names(*collection), GetParam().after);
		EXPECT_EQ(WrittenSnapshot(snapshot), before);
		EXPECT_EQ(snapshot->CountEntries(), 3);
		if (snapshotFirst) {
			snapshot->Release();
			// Shared again, it is the collection as it is now.
			WnEntrySnapshot* again = collection->Share();
			ASSERT_NE(again, nullptr);
			EXPECT_EQ(WrittenSnapshot(again), WrittenCollection(*collection));
			again->Release();
			delete collection;
		} else {
			delete collection;
			EXPECT_EQ(WrittenSnapshot(snapshot), before) << "the collection took entries along";
			snapshot->Release();
		}
		EXPECT_EQ(counts.destroyed, counts.made);
	}
}

INSTANTIATE_TEST_SUITE_P(Changes, Shared, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<Change>& info) {
	                         std::string name;
	                         for (const char* c = info.param.what; *c != '\0'; c++)
		                         name += isalnum((unsigned char)*c) ? *c : '_';
	                         return name;
                         });

// The writer on its own thread while the collection changes on this one, round after round, as
// saves and the window's changes meet; the thread sanitizer's build runs it too.
TEST(SharedWhileWriting, TheWriterSeesTheCollectionAsItWasWhateverChangesMeanwhile)
{
	Counts counts;
	WnEntryCollection collection;
	for (int i = 0; i < 2000; i++) {
		char name[16];
		snprintf(name, sizeof(name), "n%05d", i);
		collection.AddEntry(new CountedEntry(name, "v", &counts));
	}
	for (int round = 0; round < 20; round++) {
		std::string before = WrittenCollection(collection);
		WnEntrySnapshot* snapshot = collection.Share();
		ASSERT_NE(snapshot, nullptr);
		std::string written;
		std::thread writer([&] {
			written = WrittenSnapshot(snapshot);
			snapshot->Release();
		});
		for (int i = 0; i < 200; i++) {
			char name[16];
			snprintf(name, sizeof(name), "n%05d", (round * 97 + i * 13) % 2400);
			if (i % 3 == 0)
				collection.RemoveEntry(name);
			else
				collection.AddEntry(new CountedEntry(name, i % 2 ? "w" : "x", &counts));
		}
		writer.join();
		EXPECT_EQ(written, before) << "round " << round;
	}
	collection.DeleteEntries();
	EXPECT_EQ(counts.destroyed, counts.made);
}

} // namespace
