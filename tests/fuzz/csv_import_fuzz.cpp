// A CSV file imported as the program imports it, then its entries exported and imported again.

#include <DataIO.h>

#include "FuzzCheck.h"
#include "WnEntry.h"
#include "WnEntryCollection.h"
#include "WnExporter.h"
#include "WnImporter.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace {

bool same_entry(const WnEntry* a, const WnEntry* b)
{
	if (strcmp(a->Name(), b->Name()) != 0)
		return false;
	if ((a->Url() == NULL) != (b->Url() == NULL) ||
	    (a->Url() != NULL && strcmp(a->Url(), b->Url()) != 0))
		return false;
	const char *aKey, *aValue, *bKey, *bValue;
	for (unsigned long i = 0;; i++) {
		bool aHas = a->KeyValueAt(i, &aKey, &aValue) == B_OK;
		bool bHas = b->KeyValueAt(i, &bKey, &bValue) == B_OK;
		if (!aHas || !bHas)
			return aHas == bHas;
		if (strcmp(aKey, bKey) != 0 || strcmp(aValue, bValue) != 0)
			return false;
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	WnEntryCollection entries;
	WnImporter importer;
	status_t status = importer.Import((const char*)data, size, &entries);
	if (status != B_OK) {
		// Refused whole, on a line of the file.
		FUZZ_CHECK(entries.EntryAt(0) == NULL);
		FUZZ_CHECK(importer.GetProblem() != WnImporter::kNone);
		FUZZ_CHECK(importer.ProblemLine() >= 1);
		return 0;
	}
	// Every entry named, in order, each name once, no NUL cut into its strings' meaning.
	int32 count = 0;
	const char* previous = NULL;
	for (; entries.EntryAt(count) != NULL; count++) {
		WnEntry* entry = entries.EntryAt(count);
		FUZZ_CHECK(entry->Name() != NULL && entry->Name()[0] != '\0');
		if (previous != NULL)
			FUZZ_CHECK(strcmp(previous, entry->Name()) < 0);
		previous = entry->Name();
	}
	FUZZ_CHECK(count == importer.CountRows());

	// What is exported imports again, as Chrome's layout, with every entry's name.
	BMallocIO exported;
	FUZZ_CHECK(WnExporter::Write(entries, &exported) == B_OK);
	WnEntryCollection back;
	WnImporter again;
	FUZZ_CHECK(again.Import((const char*)exported.Buffer(), exported.BufferLength(), &back) ==
	           B_OK);
	FUZZ_CHECK(again.Kind() == WnImportFormat::kChrome);
	for (int32 i = 0; i < count; i++) {
		WnEntry* found;
		unsigned long index;
		FUZZ_CHECK(back.EntryNamed(entries.EntryAt(i)->Name(), &found, &index) == B_OK);
	}
	// A second round changes nothing more: Chrome's layout is its own fixed point.
	BMallocIO second;
	FUZZ_CHECK(WnExporter::Write(back, &second) == B_OK);
	WnEntryCollection third;
	WnImporter last;
	FUZZ_CHECK(last.Import((const char*)second.Buffer(), second.BufferLength(), &third) == B_OK);
	for (int32 i = 0; back.EntryAt(i) != NULL; i++) {
		FUZZ_CHECK(third.EntryAt(i) != NULL);
		FUZZ_CHECK(same_entry(back.EntryAt(i), third.EntryAt(i)));
	}
	return 0;
}
