// Importing a CSV export of count logins against loading the same entries from the state file,
// in the same run: each iteration loads the state document (timed as the load) and imports the
// CSV into an empty list as File > Import… does, parse and merge (timed as the import). The
// import is to cost at most twice the load.
#include <benchmark/benchmark.h>

#include <DataIO.h>

#include <chrono>
#include <stdio.h>
#include <stdlib.h>

#include "WnEntryCollection.h"
#include "WnEntryMerge.h"
#include "WnEntryReader.h"
#include "WnExporter.h"
#include "WnImporter.h"

namespace {

const double kMostImportPerLoad = 2.0;

// Entries as an import of Chrome's layout makes them: user, password, notes for some.
void fill(WnEntryCollection& collection, int count)
{
	char text[96];
	for (int i = 0; i < count; i++) {
		WnEntry* entry = new WnEntry;
		snprintf(text, sizeof(text), "site %08d, login", i);
		entry->SetName(text);
		snprintf(text, sizeof(text), "https://www%d.example.com/login?next=%%2F", i);
		entry->SetUrl(text);
		snprintf(text, sizeof(text), "someone.%d@example.com", i);
		entry->AddKeyValue("user", text);
		entry->AddKeyValue("password", i % 3 == 0 ? "c0rrect \"horse\", battery" : "s3cret-Pa55");
		if (i % 5 == 0)
			entry->AddKeyValue("notes", "security question: first pet\nanswer: Rex");
		collection.AddEntry(entry);
	}
}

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

void BM_ImportAgainstLoad(benchmark::State& state)
{
	int count = (int)state.range(0);
	BMallocIO stateFile;
	BMallocIO csvFile;
	{
		WnEntryCollection entries;
		fill(entries, count);
		WnXmlStream stream(&stateFile);
		entries.WriteTo(stream);
		WnExporter::Write(entries, &csvFile);
	}

	double loading = 0;
	double importing = 0;
	for (auto _ : state) {
		{
			WnEntryCollection loaded;
			auto start = std::chrono::steady_clock::now();
			load(stateFile, loaded);
			loading += seconds_since(start);
		}

		WnEntryCollection ours;
		auto start = std::chrono::steady_clock::now();
		WnEntryCollection imported;
		WnImporter importer;
		status_t status =
		    importer.Import((const char*)csvFile.Buffer(), csvFile.BufferLength(), &imported);
		WnEntryMerge merge;
		if (status == B_OK)
			status = merge.MergeCopyTaking(ours, imported, " (imported, 2026-12-26)");
		double took = seconds_since(start);
		importing += took;
		state.SetIterationTime(took);
		if (status != B_OK || merge.CountChanges() != count) {
			state.SkipWithError("the import failed");
			return;
		}
	}
	double ratio = loading > 0 ? importing / loading : 0;
	state.SetItemsProcessed(state.iterations() * count);
	state.counters["load_ms"] =
	    benchmark::Counter(loading * 1e3, benchmark::Counter::kAvgIterations);
	state.counters["import_ms"] =
	    benchmark::Counter(importing * 1e3, benchmark::Counter::kAvgIterations);
	state.counters["import_per_load"] = ratio;
	if (count >= 100000 && ratio > kMostImportPerLoad)
		state.SkipWithError("importing costs more than twice a load of the same entries");
}

} // namespace

BENCHMARK(BM_ImportAgainstLoad)
    ->Arg(1000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
