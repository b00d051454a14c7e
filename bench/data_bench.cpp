// Writing and reading back whole collections through an in-memory stream; the time per entry
// should stay flat as the collection grows.
#include <benchmark/benchmark.h>

#include <DataIO.h>

#include <stdio.h>
#include <stdlib.h>

#include "WnEntryCollection.h"

static void fill(WnEntryCollection& collection, int count)
{
	char text[64];
	for (int i = 0; i < count; i++) {
		WnEntry* entry = new WnEntry;
		// Spread the names so that insertion order is not the sorted order.
		snprintf(text, sizeof(text), "site %08d", (int)((i * 2654435761u) % 1000000007u));
		entry->SetName(text);
		snprintf(text, sizeof(text), "https://example.com/%d", i);
		entry->SetUrl(text);
		entry->AddKeyValue("user", "someone@example.com");
		entry->AddKeyValue("password", "c0rrect horse");
		entry->AddKeyValue("pin", "1234");
		collection.AddEntry(entry);
	}
}

static void BM_Write(benchmark::State& state)
{
	WnEntryCollection collection;
	fill(collection, (int)state.range(0));
	for (auto _ : state) {
		BMallocIO io;
		WnXmlStream stream(&io);
		benchmark::DoNotOptimize(collection.WriteTo(stream));
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
	state.counters["per_entry"] =
	    benchmark::Counter((double)state.iterations() * state.range(0),
	                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

static void BM_Read(benchmark::State& state)
{
	WnEntryCollection collection;
	fill(collection, (int)state.range(0));
	BMallocIO io;
	{
		WnXmlStream stream(&io);
		collection.WriteTo(stream);
	}
	for (auto _ : state) {
		io.Seek(0, SEEK_SET);
		WnXmlStream stream(&io);
		free(stream.ReadNextTag(NULL, NULL));
		WnEntryCollection read;
		read.ReadFrom(stream);
		benchmark::DoNotOptimize(read.EntryAt(0));
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
	state.counters["per_entry"] =
	    benchmark::Counter((double)state.iterations() * state.range(0),
	                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Write)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
