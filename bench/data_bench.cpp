// Writing and reading back whole collections through an in-memory stream; the time per entry
// should stay flat as the collection grows.
#include <benchmark/benchmark.h>

#include <DataIO.h>

#include <malloc.h>
#include <new>
#include <stdio.h>
#include <stdlib.h>

#include "WnEntryCollection.h"
#include "WnEntryReader.h"

// Every allocation of the process goes through these, so that a counting pass (untimed, so that
// the counting costs the timed runs nothing) can say how many blocks it asked for and how much
// heap it held at most. glibc's own entry points do the work.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
extern "C" void __libc_free(void* block);

struct HeapCount
{
	size_t allocations;
	ptrdiff_t live;
	ptrdiff_t peak;
};
// Seen by the library's calls back into the hooks, so kept out of any anonymous namespace.
HeapCount heap_count = {0, 0, 0};
bool heap_counting = false;

namespace {

void counted(void* block)
{
	if (block == NULL || !heap_counting)
		return;
	heap_count.allocations++;
	heap_count.live += malloc_usable_size(block);
	if (heap_count.live > heap_count.peak)
		heap_count.peak = heap_count.live;
}

void uncounted(void* block)
{
	if (block != NULL && heap_counting)
		heap_count.live -= malloc_usable_size(block);
}

// Starts a count: the allocations from now on, and the heap held above what is held now.
HeapCount heap_mark()
{
	heap_counting = true;
	HeapCount mark = heap_count;
	heap_count.peak = heap_count.live;
	return mark;
}
} // namespace

extern "C" void* malloc(size_t size)
{
	void* block = __libc_malloc(size);
	counted(block);
	return block;
}

extern "C" void* calloc(size_t count, size_t size)
{
	void* block = __libc_calloc(count, size);
	counted(block);
	return block;
}

extern "C" void* realloc(void* block, size_t size)
{
	uncounted(block);
	void* moved = __libc_realloc(block, size);
	counted(moved != NULL ? moved : size != 0 ? block : NULL);
	return moved;
}

extern "C" void free(void* block)
{
	uncounted(block);
	__libc_free(block);
}

void* operator new(size_t size)
{
	void* block = malloc(size != 0 ? size : 1);
	if (block == NULL)
		throw std::bad_alloc();
	return block;
}

void* operator new[](size_t size)
{
	return operator new(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
	return malloc(size != 0 ? size : 1);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
	return malloc(size != 0 ? size : 1);
}

void operator delete(void* block) noexcept
{
	free(block);
}

void operator delete[](void* block) noexcept
{
	free(block);
}

void operator delete(void* block, size_t) noexcept
{
	free(block);
}

void operator delete[](void* block, size_t) noexcept
{
	free(block);
}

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

// How the program loads its entries.
static void read_entries(WnXmlStream& stream, WnEntryCollection& collection)
{
	WnEntryReader reader;
	reader.ReadEntries(stream, collection);
}

// The collection's own reader, which takes any stream.
static void read_collection(WnXmlStream& stream, WnEntryCollection& collection)
{
	collection.ReadFrom(stream);
}

static void run_read(benchmark::State& state, void (*read_with)(WnXmlStream&, WnEntryCollection&))
{
	WnEntryCollection collection;
	fill(collection, (int)state.range(0));
	BMallocIO io;
	{
		WnXmlStream stream(&io);
		collection.WriteTo(stream);
	}
	// One pass counted, then the timed ones.
	io.Seek(0, SEEK_SET);
	HeapCount mark = heap_mark();
	{
		WnXmlStream stream(&io);
		free(stream.ReadNextTag(NULL, NULL));
		WnEntryCollection read;
		read_with(stream, read);
		heap_counting = false;
	}
	size_t allocations = heap_count.allocations - mark.allocations;
	ptrdiff_t peak = heap_count.peak - mark.live;
	for (auto _ : state) {
		io.Seek(0, SEEK_SET);
		WnXmlStream stream(&io);
		free(stream.ReadNextTag(NULL, NULL));
		WnEntryCollection read;
		read_with(stream, read);
		benchmark::DoNotOptimize(read.EntryAt(0));
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
	state.counters["allocs_per_entry"] = (double)allocations / (double)state.range(0);
	state.counters["peak_heap_MB"] = (double)peak / (1024.0 * 1024.0);
	state.counters["per_entry"] =
	    benchmark::Counter((double)state.iterations() * state.range(0),
	                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

static void BM_Read(benchmark::State& state)
{
	run_read(state, read_entries);
}

static void BM_ReadCollection(benchmark::State& state)
{
	run_read(state, read_collection);
}

BENCHMARK(BM_Write)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCollection)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
