// The reading of a state document with its nth allocation failing, n = 1, 2, ... until a read
// meets no fault. The program relies on this: what a fault cut short is recorded as a shortage
// of memory (so no save replaces the file, and no copy of an intact file is made), or the
// collection is the whole one; a fault never makes an intact file look damaged.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "Faults.h"
#include "StateWindows.h"
#include "TestStreams.h"
#include "WnEntryCollection.h"

namespace {

const char FRAME[] = "0.07820137 0.10430248 0.43010753 0.49543677 0";

// The document a save writes of what was read; false when a piece could not be written.
bool write_document(const StateWindows& state, std::string* document)
{
	DocumentIO io;
	bool whole = state.Write(&io, FRAME);
	*document = contents(io);
	return whole && !io.fFailed;
}

WnEntry* make_entry(const char* name, const char* url, const Pairs& pairs)
{
	WnEntry* entry = new WnEntry;
	entry->SetName(name);
	if (url != NULL)
		entry->SetUrl(url);
	for (const auto& pair : pairs)
		entry->AddKeyValue(pair.first.c_str(), pair.second.c_str());
	return entry;
}

// A few realistic entries: URLs, quoted and escaped values, an empty one.
void fill_small(WnEntryCollection& c)
{
	c.AddEntry(make_entry("Bank", "https://bank.example/login",
	                      {{"user", "jo smith"}, {"password", "s3cr=t<"}}));
	c.AddEntry(make_entry("forum", NULL, {{"note", ""}}));
	c.AddEntry(make_entry("mail", "https://mail.example", {{"user", "jo"}, {"pin", "1>2"}}));
}

// Enough to make every buffer grow: more entries than the collection starts with room for,
// more pairs than a vector starts with, values longer than the reader's first buffer.
void fill_large(WnEntryCollection& c)
{
	for (int i = 0; i < 17; i++) {
		char name[16];
		snprintf(name, sizeof(name), "site%02d", i);
		Pairs pairs{{"user", std::string("user ") + name}, {"password", std::string(300, 'a' + i)}};
		for (int j = 0; j < 4; j++)
			pairs.emplace_back("extra" + std::to_string(j), j % 2 ? "\"q\" > x" : "");
		std::string url = std::string("https://") + name + ".example/";
		c.AddEntry(make_entry(name, i % 3 ? url.c_str() : NULL, pairs));
	}
}

struct Outcome
{
	long calls = -1;
	int whole = 0;
	int shortages = 0;
};

// Reads the document with the nth allocation failing (and with persistent every later one).
Outcome sweep(void (*fill)(WnEntryCollection&), bool persistent)
{
	Outcome outcome;
	StateWindows full;
	WnEntryCollection* entries = full.AddWindow();
	if (entries == NULL) {
		ADD_FAILURE() << "no memory for the window";
		return outcome;
	}
	fill(*entries);
	std::string original;
	EXPECT_TRUE(write_document(full, &original));

	for (long n = 1; n <= 100000; n++) {
		SCOPED_TRACE(testing::Message()
		             << "failing allocation " << n << (persistent ? " and every later one" : ""));
		faults::Arm(faults::kAllocation, n, persistent);
		BMemoryIO input(original.data(), original.size());
		StateWindows read;
		read.Read(&input);
		bool fired = faults::Fired();
		long counted = faults::Disarm();

		bool whole = StateWindows::Same(read, full);
		bool shortage = read.Report().Shortage();
		if (!fired) {
			EXPECT_TRUE(whole);
			EXPECT_EQ(read.Described(), "");
			outcome.calls = counted;
			return outcome;
		}
		EXPECT_TRUE(whole || shortage) << "a read that lost something would be saved unnoticed";
		// A file that is whole is never told as damaged: either the fault cost nothing, or it
		// is told as what it is.
		EXPECT_TRUE(shortage || !read.Report().Lost())
		    << "a fault made the intact file look damaged: " << read.Described();
		if (testing::Test::HasFailure())
			return outcome;
		outcome.whole += whole && !shortage;
		outcome.shortages += shortage;
	}
	ADD_FAILURE() << "the read never got through without a fault";
	return outcome;
}

} // namespace

TEST(ReadFaults, WhatAFailedAllocationCutsShortIsNeverTakenForTheWholeState)
{
	struct Case
	{
		const char* name;
		void (*fill)(WnEntryCollection&);
		bool persistent;
	} cases[] = {
	    {"small", fill_small, false},
	    {"small", fill_small, true},
	    {"large", fill_large, false},
	    {"large", fill_large, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Outcome outcome = sweep(c.fill, c.persistent);
		printf("%s state: the read makes %ld allocations; with one of them failing%s, %d runs "
		       "read all, %d told a shortage\n",
		       c.name, outcome.calls, c.persistent ? " and every later one" : "", outcome.whole,
		       outcome.shortages);
		EXPECT_GT(outcome.calls, 20);
	}
}
