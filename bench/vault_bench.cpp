// The sealed state against the plain one, at 100,000 entries: the load (the loader into a
// collection, as data_bench measures it) against opening the sealed document whole and then
// loading it, and against loading it through the streaming reader; the save (the collection
// written into memory) against writing it through the sealing writer, and against writing it
// plain into a wiping buffer and sealing that; and the key derivation with the defaults. The
// cipher is the same one pass over the document every way; the whole ways add a guarded buffer
// of the document's size (libsodium fills and locks it when it is made, and wipes it when it
// goes). The streaming ways are the program's: their reader and writer run the cipher on a
// thread of their own, beside the parsing and the writing (streaming_x is the figure the targets
// hold: at most 1.2 for the load, 1.3 for the save).
//
// Each pair is timed in turns within one loop, so that a machine whose speed drifts (a shared
// one does) slows both alike; the figures are the totals' ratios.

#include <benchmark/benchmark.h>

#include <DataIO.h>

#include "WnEntryCollection.h"
#include "WnEntryReader.h"
#include "WnSealKey.h"
#include "WnSealedReader.h"
#include "WnSealedState.h"
#include "WnSealedWriter.h"
#include "WnWipingIO.h"
#include "WnXmlStream.h"

#include <chrono>
#include <stdio.h>
#include <stdlib.h>

namespace {

const int kEntries = 100000;

typedef std::chrono::steady_clock Clock;

double seconds_since(Clock::time_point start)
{
	return std::chrono::duration<double>(Clock::now() - start).count();
}

// The entries of data_bench.
void fill(WnEntryCollection& collection, int count)
{
	char text[64];
	for (int i = 0; i < count; i++) {
		WnEntry* entry = new WnEntry;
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

struct Fixture
{
	Fixture()
	{
		fill(entries, kEntries);
		WnXmlStream stream(&plain);
		entries.WriteTo(stream);
		WnSealParameters parameters;
		WnSealKey::NewParameters(&parameters);
		uint8 bytes[WnSealKey::kSize];
		for (size_t i = 0; i < sizeof(bytes); i++)
			bytes[i] = (uint8)(i * 7 + 1);
		key.Import(bytes, sizeof(bytes), parameters);
		WnSealedState::Seal(key, plain.Buffer(), plain.BufferLength(), &sealed);
	}

	WnEntryCollection entries;
	BMallocIO plain;
	WnSealKey key;
	BMallocIO sealed;
};

Fixture& fixture()
{
	static Fixture* shared = new Fixture;
	return *shared;
}

// The load as the program does it: the Entries tag, then the loader.
bool load(BPositionIO* io)
{
	WnXmlStream stream(io);
	free(stream.ReadNextTag(NULL, NULL));
	WnEntryCollection read;
	WnEntryReader reader;
	reader.ReadEntries(stream, read);
	return read.EntryAt(kEntries - 1) != NULL;
}

void Load(benchmark::State& state)
{
	Fixture& f = fixture();
	double plain = 0, whole = 0, streaming = 0;
	for (auto _ : state) {
		Clock::time_point start = Clock::now();
		f.plain.Seek(0, SEEK_SET);
		bool ok = load(&f.plain);
		plain += seconds_since(start);

		start = Clock::now();
		{
			WnWipingIO opened;
			ok &= WnSealedState::Open(f.key, f.sealed.Buffer(), f.sealed.BufferLength(), &opened) ==
			      B_OK;
			ok &= load(&opened);
		}
		whole += seconds_since(start);

		start = Clock::now();
		{
			WnSealedReader reader(f.key, f.sealed.Buffer(), f.sealed.BufferLength());
			ok &= load(&reader);
			ok &= reader.Finish() == B_OK;
		}
		streaming += seconds_since(start);
		if (!ok)
			state.SkipWithError("a load was not whole");
	}
	double n = (double)state.iterations();
	state.counters["plain_ms"] = plain * 1000 / n;
	state.counters["whole_ms"] = whole * 1000 / n;
	state.counters["streaming_ms"] = streaming * 1000 / n;
	state.counters["whole_x"] = whole / plain;
	state.counters["streaming_x"] = streaming / plain;
}
BENCHMARK(Load)->Unit(benchmark::kMillisecond)->Iterations(20);

void Save(benchmark::State& state)
{
	Fixture& f = fixture();
	double plain = 0, streaming = 0, whole = 0;
	for (auto _ : state) {
		Clock::time_point start = Clock::now();
		bool ok;
		{
			BMallocIO out;
			WnXmlStream stream(&out);
			ok = f.entries.WriteTo(stream) > 0;
		}
		plain += seconds_since(start);

		start = Clock::now();
		{
			BMallocIO out;
			WnSealedWriter writer(f.key, &out);
			WnXmlStream stream(&writer);
			ok &= f.entries.WriteTo(stream) > 0;
			ok &= writer.Finish() == B_OK;
		}
		streaming += seconds_since(start);

		start = Clock::now();
		{
			// The program knows the last save's length: room for it, no growing.
			WnWipingIO document;
			document.Reserve(f.plain.BufferLength());
			BMallocIO out;
			{
				WnXmlStream stream(&document);
				ok &= f.entries.WriteTo(stream) > 0;
			}
			ok &= WnSealedState::Seal(f.key, document.Buffer(), document.BufferLength(), &out) ==
			      B_OK;
		}
		whole += seconds_since(start);
		if (!ok)
			state.SkipWithError("a save failed");
	}
	double n = (double)state.iterations();
	state.counters["plain_ms"] = plain * 1000 / n;
	state.counters["streaming_ms"] = streaming * 1000 / n;
	state.counters["whole_ms"] = whole * 1000 / n;
	state.counters["streaming_x"] = streaming / plain;
	state.counters["whole_x"] = whole / plain;
}
BENCHMARK(Save)->Unit(benchmark::kMillisecond)->Iterations(20);

// A new protection's derivation, and an unlock's: the defaults.
void Derive(benchmark::State& state)
{
	WnSealParameters parameters;
	WnSealKey::NewParameters(&parameters);
	const char passphrase[] = "correct horse battery staple";
	for (auto _ : state) {
		WnSealKey key;
		if (key.Derive(passphrase, sizeof(passphrase) - 1, parameters) != B_OK)
			state.SkipWithError("no derivation");
	}
}
BENCHMARK(Derive)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
