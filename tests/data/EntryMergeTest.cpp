// Merging versions of the entries: three ways against a base, two ways for a sync tool's
// conflict copy, and with every allocation of a merge failing in turn.

#include <gtest/gtest.h>

#include <ostream>
#include <stdio.h>
#include <string>
#include <vector>

#include "Faults.h"
#include "TestStreams.h"
#include "WnEntryCollection.h"
#include "WnEntryMerge.h"

namespace {

const char MARK[] = " (this computer, 2026-12-25)";

// An entry as the test writes it: no URL is not an empty URL.
struct Written
{
	std::string name;
	bool hasUrl;
	std::string url;
	Pairs pairs;

	bool operator==(const Written& other) const
	{
		return name == other.name && hasUrl == other.hasUrl && url == other.url &&
		       pairs == other.pairs;
	}
};

typedef std::vector<Written> Version;

Written E(const std::string& name, const Pairs& pairs = Pairs())
{
	return Written{name, false, "", pairs};
}

Written U(const std::string& name, const std::string& url, const Pairs& pairs = Pairs())
{
	return Written{name, true, url, pairs};
}

void PrintTo(const Written& written, std::ostream* out)
{
	*out << testing::PrintToString(written.name);
	if (written.hasUrl)
		*out << " url " << testing::PrintToString(written.url);
	for (const auto& pair : written.pairs)
		*out << " " << testing::PrintToString(pair.first) << "="
		     << testing::PrintToString(pair.second);
}

void fill(WnEntryCollection& collection, const Version& version)
{
	for (const Written& written : version) {
		WnEntry* entry = new WnEntry;
		entry->SetName(written.name.c_str());
		if (written.hasUrl)
			entry->SetUrl(written.url.c_str());
		for (const auto& pair : written.pairs)
			entry->AddKeyValue(pair.first.c_str(), pair.second.c_str());
		collection.AddEntry(entry);
	}
}

// The collection in its own order, as the test writes entries.
Version version_of(WnEntryCollection& collection)
{
	Version version;
	for (unsigned long i = 0; collection.EntryAt(i) != NULL; i++) {
		WnEntry* entry = collection.EntryAt(i);
		Written written{entry->Name(), entry->Url() != NULL, entry->Url() ? entry->Url() : "", {}};
		const char* key;
		const char* value;
		for (unsigned long k = 0; entry->KeyValueAt(k, &key, &value) == B_OK; k++)
			written.pairs.emplace_back(key, value);
		version.push_back(written);
	}
	return version;
}

std::vector<std::string> conflicts_of(const WnEntryMerge& merge)
{
	std::vector<std::string> names;
	for (int32 i = 0; i < merge.CountConflicts(); i++)
		names.push_back(merge.ConflictAt(i));
	return names;
}

typedef std::vector<std::string> Names;

// Pairs that need the escaped form when written, and more of them than the editor shows.
const Pairs kAwkward = {{"user", "jo \"the\" <smith>"},
                        {"password", "a\nb"},
                        {"note", ""},
                        {"pin", "1>2"},
                        {"q", "'"},
                        {"r", "  "},
                        {"s", "%3E"}};

Pairs awkward_with(size_t index, const std::string& value)
{
	Pairs pairs = kAwkward;
	pairs[index].second = value;
	return pairs;
}

struct MergeCase
{
	const char* name;
	Version base; // with threeWay; the copy of a two-way merge is theirs
	Version ours;
	Version theirs;
	bool threeWay;
	Version merged;
	int32 changes;
	Names conflicts;
	const char* marker;
};

void PrintTo(const MergeCase& c, std::ostream* out)
{
	*out << c.name;
}

std::string m(const std::string& name)
{
	return name + MARK;
}

const Written A = E("A", {{"user", "a"}});
const Written A2 = E("A", {{"user", "a2"}});
const Written A3 = E("A", {{"user", "a3"}});
const Written B = U("B", "https://b.example", {{"user", "b"}, {"password", "pb"}});
const Written B2 = U("B", "https://b.example", {{"user", "b"}, {"password", "pb2"}});
const Written C = E("C");

const MergeCase kCases[] = {
    // Three ways, one rule at a time.
    {"nothing changed", {A, B, C}, {A, B, C}, {A, B, C}, true, {A, B, C}, 0, {}, MARK},
    {"the same change on both sides", {A, B}, {A2, C}, {A2, C}, true, {A2, C}, 0, {}, MARK},
    {"added there", {A}, {A}, {A, B}, true, {A, B}, 1, {}, MARK},
    {"changed there", {A, B}, {A, B}, {A, B2}, true, {A, B2}, 1, {}, MARK},
    {"removed there", {A, B, C}, {A, B, C}, {A, C}, true, {A, C}, 1, {}, MARK},
    {"added here", {A}, {A, B}, {A}, true, {A, B}, 0, {}, MARK},
    {"changed here", {A, B}, {A, B2}, {A, B}, true, {A, B2}, 0, {}, MARK},
    {"removed here", {A, B}, {B}, {A, B}, true, {B}, 0, {}, MARK},
    {"removed here, changed there", {A, B}, {B}, {A2, B}, true, {A2, B}, 1, {}, MARK},
    {"changed here, removed there", {A, B}, {A2, B}, {B}, true, {A2, B}, 0, {}, MARK},
    {"changed on both sides",
     {A, B},
     {A2, B},
     {A3, B},
     true,
     {A3, E(m("A"), A2.pairs), B},
     1,
     {"A", m("A")},
     MARK},
    {"added on both sides differently",
     {},
     {A2},
     {A3},
     true,
     {A3, E(m("A"), A2.pairs)},
     1,
     {"A", m("A")},
     MARK},
    {"every rule at once",
     {A, B, C, E("D"), E("F")},
     {A2, B, E("D", {{"k", "here"}}), E("E")},
     {A, B2, C, E("D", {{"k", "there"}}), E("F", {{"k", "v"}}), E("G")},
     true,
     {A2, B2, E("D", {{"k", "there"}}), E(m("D"), {{"k", "here"}}), E("E"), E("F", {{"k", "v"}}),
      E("G")},
     4,
     {"D", m("D")},
     MARK},
    {"names differing only in case are different entries",
     {E("bank", {{"v", "1"}})},
     {E("Bank", {{"v", "mine"}}), E("bank", {{"v", "1"}})},
     {E("BANK", {{"v", "theirs"}}), E("bank", {{"v", "2"}})},
     true,
     {E("BANK", {{"v", "theirs"}}), E("Bank", {{"v", "mine"}}), E("bank", {{"v", "2"}})},
     2,
     {},
     MARK},
    {"a difference in the seventh pair",
     {E("A", kAwkward)},
     {E("A", kAwkward)},
     {E("A", awkward_with(6, "%3e"))},
     true,
     {E("A", awkward_with(6, "%3e"))},
     1,
     {},
     MARK},
    {"an eighth pair, and pairs in another order",
     {E("A", kAwkward), E("B", {{"1", "x"}, {"2", "y"}})},
     {E("A", kAwkward), E("B", {{"1", "x"}, {"2", "y"}})},
     {E("A",
        [] {
	        Pairs p = kAwkward;
	        p.emplace_back("t", "u");
	        return p;
        }()),
      E("B", {{"2", "y"}, {"1", "x"}})},
     true,
     {E("A",
        [] {
	        Pairs p = kAwkward;
	        p.emplace_back("t", "u");
	        return p;
        }()),
      E("B", {{"2", "y"}, {"1", "x"}})},
     2,
     {},
     MARK},
    {"escaped values differing by one byte",
     {E("A", kAwkward), E("B", kAwkward)},
     {E("A", awkward_with(1, "a\nb ")), E("B", kAwkward)},
     {E("A", kAwkward), E("B", awkward_with(0, "jo \"the\" <smith >"))},
     true,
     {E("A", awkward_with(1, "a\nb ")), E("B", awkward_with(0, "jo \"the\" <smith >"))},
     1,
     {},
     MARK},
    {"an empty value against a blank, changed on both sides",
     {E("A", awkward_with(2, "x"))},
     {E("A", awkward_with(2, ""))},
     {E("A", awkward_with(2, " "))},
     true,
     {E("A", awkward_with(2, " ")), E(m("A"), kAwkward)},
     1,
     {"A", m("A")},
     MARK},
    {"no URL and an empty URL differ",
     {E("A")},
     {E("A")},
     {U("A", "")},
     true,
     {U("A", "")},
     1,
     {},
     MARK},
    {"the URL alone changed", {B}, {B}, {E("B", B.pairs)}, true, {E("B", B.pairs)}, 1, {}, MARK},
    {"an empty base",
     {},
     {A, B, E("only here")},
     {A, B2, E("only there")},
     true,
     {A, B2, U(m("B"), "https://b.example", B.pairs), E("only here"), E("only there")},
     2,
     {"B", m("B")},
     MARK},
    {"all removed here", {A, B}, {}, {A, B}, true, {}, 0, {}, MARK},
    {"all removed here, one changed there", {A, B}, {}, {A, B2}, true, {B2}, 1, {}, MARK},
    {"all removed there", {A, B}, {A, B}, {}, true, {}, 2, {}, MARK},
    {"all removed there, one changed here", {A, B}, {A2, B}, {}, true, {A2}, 1, {}, MARK},
    {"nothing here and no base", {}, {}, {A, B}, true, {A, B}, 2, {}, MARK},
    {"the marked name is taken on both sides",
     {A},
     {A2, E(m("A")), E(m("A") + " 3", {{"k", "v"}})},
     {A3, E(m("A")), E(m("A") + " 2")},
     true,
     {A3, E(m("A")), E(m("A") + " 2"), E(m("A") + " 3", {{"k", "v"}}), E(m("A") + " 4", A2.pairs)},
     2,
     {"A", m("A") + " 4"},
     MARK},
    {"marked names go into their places",
     {A, B},
     {A2, E("A (z)"), B2},
     {A3, E("A (z)"), E("B", {{"user", "b3"}})},
     true,
     {A3, E("A (p)", A2.pairs), E("A (z)"), E("B", {{"user", "b3"}}),
      U("B (p)", "https://b.example", B2.pairs)},
     2,
     {"A", "A (p)", "B", "B (p)"},
     " (p)"},
    // "a " + marker sorts before "a" + marker.
    {"marked names out of the order of their names",
     {},
     {E("a", {{"v", "1"}}), E("a ", {{"v", "1"}})},
     {E("a", {{"v", "2"}}), E("a ", {{"v", "2"}})},
     true,
     {E("a", {{"v", "2"}}), E("a ", {{"v", "2"}}), E("a  (p)", {{"v", "1"}}),
      E("a (p)", {{"v", "1"}})},
     2,
     {"a", "a (p)", "a ", "a  (p)"},
     " (p)"},
    // With a marker that ends in a digit, "b" marked twice and "b2 " marked once would meet.
    {"marked names of different names cannot meet",
     {},
     {E("b", {{"v", "1"}}), E("b2"), E("b2 ", {{"v", "1"}})},
     {E("b", {{"v", "2"}}), E("b2"), E("b2 ", {{"v", "2"}})},
     true,
     {E("b", {{"v", "2"}}), E("b2"), E("b2 ", {{"v", "2"}}), E("b2 2", {{"v", "1"}}),
      E("b2 2 2", {{"v", "1"}})},
     2,
     {"b", "b2 2", "b2 ", "b2 2 2"},
     "2"},
    {"no marker", {}, {A2}, {A3}, true, {A3, E("A 2", A2.pairs)}, 1, {"A", "A 2"}, NULL},

    // Two ways: a conflict copy, no base.
    {"a copy with nothing new", {}, {A, B}, {A, B}, false, {A, B}, 0, {}, MARK},
    {"a copy with entries ours lacks", {}, {B}, {A, C}, false, {A, B, C}, 2, {}, MARK},
    {"a copy that lacks entries of ours", {}, {A, B, C}, {B}, false, {A, B, C}, 0, {}, MARK},
    {"a copy that holds an entry differently",
     {},
     {A2, B},
     {A3, B2},
     false,
     {A2, E(m("A"), A3.pairs), B, U(m("B"), "https://b.example", B2.pairs)},
     2,
     {"A", m("A"), "B", m("B")},
     MARK},
    // The other machine took in the same conflict first: its second version is held already, under
    // a marked name of another day; one under a name merely starting alike does not count.
    {"a copy whose version is held under a marked name",
     {},
     {A2, E("A (other version, 2026-12-24)", A3.pairs), E("A 2", A3.pairs)},
     {A3},
     false,
     {A2, E("A (other version, 2026-12-24)", A3.pairs), E("A 2", A3.pairs)},
     0,
     {},
     MARK},
    {"a copy whose version is held only under a name starting alike",
     {},
     {A2, E("A 2", A3.pairs), E("AB (x)", A3.pairs)},
     {A3},
     false,
     {A2, E(m("A"), A3.pairs), E("A 2", A3.pairs), E("AB (x)", A3.pairs)},
     1,
     {"A", m("A")},
     MARK},
    {"a copy of names differing only in case",
     {},
     {E("bank")},
     {E("Bank"), E("bank")},
     false,
     {E("Bank"), E("bank")},
     1,
     {},
     MARK},
    {"a copy whose marked name is taken",
     {},
     {A2, E(m("A"))},
     {A3, E(m("A") + " 2")},
     false,
     {A2, E(m("A")), E(m("A") + " 2"), E(m("A") + " 3", A3.pairs)},
     2,
     {"A", m("A") + " 3"},
     MARK},
    {"a copy of escaped values and many pairs",
     {},
     {E("A", kAwkward)},
     {E("A", awkward_with(3, "1>2 "))},
     false,
     {E("A", kAwkward), E(m("A"), awkward_with(3, "1>2 "))},
     1,
     {"A", m("A")},
     MARK},
    {"nothing here, a copy", {}, {}, {A, B}, false, {A, B}, 2, {}, MARK},
    {"an empty copy", {}, {A, B}, {}, false, {A, B}, 0, {}, MARK},
};

class EntryMerge : public testing::TestWithParam<MergeCase>
{
};

TEST_P(EntryMerge, GivesTheMergedListAndTellsWhatCameIn)
{
	const MergeCase& c = GetParam();
	WnEntryCollection ours;
	WnEntryCollection base;
	WnEntryCollection theirs;
	fill(ours, c.ours);
	fill(base, c.base);
	fill(theirs, c.theirs);
	WnEntryMerge merge;
	status_t status = c.threeWay ? merge.Merge(ours, base, theirs, c.marker)
	                             : merge.MergeCopy(ours, theirs, c.marker);
	EXPECT_EQ(B_OK, status);
	EXPECT_EQ(c.merged, version_of(ours));
	EXPECT_EQ(c.changes, merge.CountChanges());
	EXPECT_EQ(c.conflicts, conflicts_of(merge));
	EXPECT_EQ(nullptr, merge.ConflictAt(merge.CountConflicts()));
	// Whether saving the merged list would write anything theirs lacks: a merged list that is
	// theirs must not be written back, or two machines would answer each other for ever.
	if (c.threeWay) {
		EXPECT_EQ(version_of(ours) != version_of(theirs), merge.KeptOurs());
	}
	// The other versions are only read.
	EXPECT_EQ(c.base, version_of(base));
	EXPECT_EQ(c.theirs, version_of(theirs));
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryMerge, testing::ValuesIn(kCases));

// A merge costs what changed: the entries that stay are the very same objects, and the
// allocations do not grow with the list.
TEST(EntryMergeCost, EntriesThatStayAreNotCopied)
{
	long allocations[2];
	const int sizes[2] = {100, 10000};
	for (int s = 0; s < 2; s++) {
		Version base;
		for (int i = 0; i < sizes[s]; i++) {
			char name[16];
			snprintf(name, sizeof(name), "site %05d", i);
			base.push_back(U(name, "https://example.com/", {{"user", "u"}, {"password", name}}));
		}
		Version changed = base;
		changed[7].pairs[1].second = "new";
		WnEntryCollection ours;
		WnEntryCollection was;
		WnEntryCollection theirs;
		fill(ours, base);
		fill(was, base);
		fill(theirs, changed);
		std::vector<WnEntry*> before;
		for (unsigned long i = 0; ours.EntryAt(i) != NULL; i++)
			before.push_back(ours.EntryAt(i));

		WnEntryMerge merge;
		faults::Arm(faults::kAllocation, 0);
		status_t status = merge.Merge(ours, was, theirs, MARK);
		allocations[s] = faults::Disarm();
		ASSERT_EQ(B_OK, status);
		EXPECT_EQ(changed, version_of(ours));
		for (size_t i = 0; i < before.size(); i++) {
			if (i != 7) {
				EXPECT_EQ(before[i], ours.EntryAt(i)) << i;
			}
		}
	}
	// The copy of the one entry (its strings gathered, then the entry), its place in the lists
	// of the merge, and growing ours' list once.
	EXPECT_LE(allocations[0], 8);
	EXPECT_LE(allocations[1], allocations[0] + 1);
}

// A second merge with the same object starts from nothing: what it tells is its own.
TEST(EntryMergeCost, EachMergeTellsItsOwn)
{
	WnEntryCollection ours;
	WnEntryCollection base;
	WnEntryCollection theirs;
	fill(ours, {A2});
	fill(theirs, {A3});
	WnEntryMerge merge;
	ASSERT_EQ(B_OK, merge.Merge(ours, base, theirs, MARK));
	EXPECT_EQ(2, merge.CountConflicts());
	ASSERT_EQ(B_OK, merge.MergeCopy(ours, theirs, MARK));
	EXPECT_EQ(0, merge.CountChanges());
	EXPECT_EQ(0, merge.CountConflicts());
	EXPECT_EQ((Version{A3, E(m("A"), A2.pairs)}), version_of(ours));
}

// #pragma mark - faults

// Enough of everything for each allocation of a merge to matter: copies that bring more pairs
// than an entry holds without growing, marked names that are taken, entries to drop, and more
// entries than the list has room for.
struct SweepCase
{
	const char* name;
	Version base;
	Version ours;
	Version theirs;
	bool threeWay;
};

Version many(const char* prefix, int count, const char* value)
{
	Version version;
	for (int i = 0; i < count; i++) {
		char name[32];
		snprintf(name, sizeof(name), "%s%02d", prefix, i);
		version.push_back(E(name, awkward_with(0, value)));
	}
	return version;
}

Version join(std::initializer_list<Version> parts)
{
	Version all;
	for (const Version& part : parts)
		all.insert(all.end(), part.begin(), part.end());
	return all;
}

const SweepCase kSweeps[] = {
    {"three ways", join({many("same", 6, "s"), many("gone", 3, "g"), {A, B, E("D", {{"k", "1"}})}}),
     join({many("same", 6, "s"),
           many("gone", 3, "g"),
           many("mine", 3, "m"),
           {A2, B, E("D", {{"k", "here"}}), E(m("D"))}}),
     join({many("same", 6, "s"),
           many("new", 25, "n"),
           {A3, B2, E("D", {{"k", "there"}}), E(m("D") + " 2")}}),
     true},
    {"two ways",
     {},
     join({many("same", 6, "s"), {A2, E(m("A"))}}),
     join({many("same", 6, "x"), many("new", 25, "n"), {A3, E(m("A") + " 2")}}),
     false},
};

void PrintTo(const SweepCase& c, std::ostream* out)
{
	*out << c.name;
}

class EntryMergeFaults : public testing::TestWithParam<SweepCase>
{
};

// Every allocation of the merge fails in turn (and, in a second sweep, every one after it too):
// ours is then exactly as it was, or the merge went through whole. Under the sanitizers a copy
// left behind by a failed merge is reported as a leak.
TEST_P(EntryMergeFaults, OursIsUnchangedOrWhollyMerged)
{
	const SweepCase& c = GetParam();
	WnEntryCollection base;
	WnEntryCollection theirs;
	fill(base, c.base);
	fill(theirs, c.theirs);
	// The versions in name order.
	const Version baseVersion = version_of(base);
	const Version theirVersion = version_of(theirs);
	Version ourVersion;
	Version merged;
	int32 changes;
	Names conflicts;
	{
		WnEntryCollection ours;
		fill(ours, c.ours);
		ourVersion = version_of(ours);
		WnEntryMerge merge;
		ASSERT_EQ(B_OK, c.threeWay ? merge.Merge(ours, base, theirs, MARK)
		                           : merge.MergeCopy(ours, theirs, MARK));
		merged = version_of(ours);
		changes = merge.CountChanges();
		conflicts = conflicts_of(merge);
		ASSERT_FALSE(conflicts.empty());
		ASSERT_GT(merged.size(), 32u);
	}

	for (bool persistent : {false, true}) {
		long calls = -1;
		for (long n = 1; n < 100000 && calls < 0; n++) {
			SCOPED_TRACE(testing::Message() << "failing allocation " << n
			                                << (persistent ? " and every later one" : ""));
			WnEntryCollection ours;
			fill(ours, c.ours);
			WnEntryMerge merge;
			faults::Arm(faults::kAllocation, n, persistent);
			status_t status = c.threeWay ? merge.Merge(ours, base, theirs, MARK)
			                             : merge.MergeCopy(ours, theirs, MARK);
			bool fired = faults::Fired();
			long counted = faults::Disarm();
			if (!fired)
				calls = counted;
			if (status == B_OK) {
				EXPECT_EQ(merged, version_of(ours));
				EXPECT_EQ(changes, merge.CountChanges());
				EXPECT_EQ(conflicts, conflicts_of(merge));
			} else {
				EXPECT_EQ(B_NO_MEMORY, status);
				EXPECT_EQ(ourVersion, version_of(ours));
				EXPECT_EQ(0, merge.CountConflicts());
			}
			EXPECT_TRUE(fired || status == B_OK);
			EXPECT_EQ(baseVersion, version_of(base));
			EXPECT_EQ(theirVersion, version_of(theirs));
			if (testing::Test::HasFailure())
				return;
		}
		printf("%s%s: the merge makes %ld allocations\n", c.name,
		       persistent ? ", failing for good" : "", calls);
		EXPECT_GT(calls, 30);
	}
}

INSTANTIATE_TEST_SUITE_P(Sweeps, EntryMergeFaults, testing::ValuesIn(kSweeps));

} // namespace
