// Merging the version of the entries found on disk into the program's own, against loading one
// version, in the same run: each iteration loads our version (timed as the load) and merges
// theirs into it (timed as the merge). 1% of the entries differ between the two: changed,
// removed or added on their side, changed on ours, changed on both.
#include <benchmark/benchmark.h>

#include <DataIO.h>

#include <chrono>
#include <stdio.h>
#include <stdlib.h>

#include "WnEntryCollection.h"
#include "WnEntryMerge.h"
#include "WnEntryReader.h"

namespace {

const char MARKER[] = " (this computer, 2026-12-25)";

enum Side
{
	kBase,
	kOurs,
	kTheirs,
};

WnEntry* make_entry(const char* name, int i, const char* password)
{
	char text[64];
	WnEntry* entry = new WnEntry;
	entry->SetName(name);
	snprintf(text, sizeof(text), "https://example.com/%d", i);
	entry->SetUrl(text);
	entry->AddKeyValue("user", "someone@example.com");
	entry->AddKeyValue("password", password);
	entry->AddKeyValue("pin", "1234");
	return entry;
}

// One version of count entries; of every 500, five differ between ours and theirs.
void fill(WnEntryCollection& collection, int count, Side side)
{
	char name[64];
	for (int i = 0; i < count; i++) {
		snprintf(name, sizeof(name), "site %08d", i);
		const char* password = "c0rrect horse";
		switch (i % 500) {
		case 0:
			if (side == kTheirs)
				password = "changed there";
			break;
		case 100:
			if (side == kTheirs)
				continue;
			break;
		case 200:
			if (side == kOurs)
				password = "changed here";
			break;
		case 300:
			if (side == kTheirs) {
				char added[80];
				snprintf(added, sizeof(added), "%s new", name);
				collection.AddEntry(make_entry(added, i, "added there"));
			}
			break;
		case 400:
			if (side != kBase)
				password = side == kOurs ? "mine" : "theirs";
			break;
		}
		collection.AddEntry(make_entry(name, i, password));
	}
}

void save(const WnEntryCollection& collection, BMallocIO& io)
{
	WnXmlStream stream(&io);
	collection.WriteTo(stream);
}

// How the program loads a version: the state's Entries element through the entry loader.
void load(BMallocIO& io, WnEntryCollection& collection)
{
	io.Seek(0, SEEK_SET);
	WnXmlStream stream(&io);
	free(stream.ReadNextTag(NULL, NULL));
	WnEntryReader reader;
	reader.ReadEntries(stream, collection);
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run(benchmark::State& state, bool threeWay)
{
	int count = (int)state.range(0);
	// Every version as it comes from a file.
	BMallocIO oursFile;
	BMallocIO baseFile;
	BMallocIO theirsFile;
	{
		WnEntryCollection ours, base, theirs;
		fill(ours, count, kOurs);
		fill(base, count, kBase);
		fill(theirs, count, kTheirs);
		save(ours, oursFile);
		save(base, baseFile);
		save(theirs, theirsFile);
	}
	WnEntryCollection base;
	WnEntryCollection theirs;
	load(baseFile, base);
	load(theirsFile, theirs);

	double loading = 0;
	double merging = 0;
	int32 changes = 0;
	for (auto _ : state) {
		WnEntryCollection ours;
		auto start = std::chrono::steady_clock::now();
		load(oursFile, ours);
		loading += seconds_since(start);

		start = std::chrono::steady_clock::now();
		WnEntryMerge merge;
		status_t status = threeWay ? merge.Merge(ours, base, theirs, MARKER)
		                           : merge.MergeCopy(ours, theirs, MARKER);
		double merged = seconds_since(start);
		merging += merged;
		state.SetIterationTime(merged);
		if (status != B_OK) {
			state.SkipWithError("the merge failed");
			break;
		}
		changes = merge.CountChanges();
	}
	state.SetItemsProcessed(state.iterations() * count);
	state.counters["changes"] = changes;
	state.counters["load_ms"] =
	    benchmark::Counter(loading * 1e3, benchmark::Counter::kAvgIterations);
	state.counters["merge_ms"] =
	    benchmark::Counter(merging * 1e3, benchmark::Counter::kAvgIterations);
	state.counters["merge_per_load"] = loading > 0 ? merging / loading : 0;
}

void BM_MergeAgainstLoad(benchmark::State& state)
{
	run(state, true);
}

// A sync tool's conflict copy, merged two ways.
void BM_MergeCopyAgainstLoad(benchmark::State& state)
{
	run(state, false);
}

} // namespace

BENCHMARK(BM_MergeAgainstLoad)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeCopyAgainstLoad)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
