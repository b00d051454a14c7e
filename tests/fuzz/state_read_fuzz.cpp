// The state file read exactly as the program reads it, then its entries written back.

#include <DataIO.h>

#include "FuzzCheck.h"
#include "StateWindows.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

// What a collection promises whatever it was read from: every entry named, in strcmp order,
// no two names equal, each found where it stands, each pair whole.
static void CheckCollection(WnEntryCollection* entries)
{
	const char* previous = NULL;
	for (unsigned long i = 0;; i++) {
		WnEntry* entry = entries->EntryAt(i);
		if (entry == NULL)
			break;
		FUZZ_CHECK(entry->Name() != NULL);
		if (previous != NULL)
			FUZZ_CHECK(strcmp(previous, entry->Name()) < 0);
		previous = entry->Name();

		WnEntry* found = NULL;
		unsigned long index = 0;
		FUZZ_CHECK(entries->EntryNamed(entry->Name(), &found, &index) == B_OK);
		FUZZ_CHECK(found == entry && index == i);

		const char* key;
		const char* value;
		for (unsigned long k = 0; entry->KeyValueAt(k, &key, &value) == B_OK; k++)
			FUZZ_CHECK(key != NULL && value != NULL);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BMemoryIO input(static_cast<const void*>(data), size);
	StateWindows document;
	document.Read(&input);

	for (int32 i = 0; i < document.CountWindows(); i++) {
		WnEntryCollection* entries = document.EntriesAt(i);
		if (entries == NULL)
			continue;
		CheckCollection(entries);
		BMallocIO output;
		WnXmlStream stream(&output);
		FUZZ_CHECK(stream.InitCheck() == B_OK);
		FUZZ_CHECK(entries->WriteTo(stream) > 0);
		FUZZ_CHECK(memchr(output.Buffer(), '\0', output.BufferLength()) == NULL);
	}
	BMallocIO whole;
	FUZZ_CHECK(document.Write(&whole));

	// The words for what was lost fit what they count, cut or not.
	const WnReadReport& report = document.Report();
	char text[64];
	size_t length = report.Describe(text, sizeof(text));
	FUZZ_CHECK(length == report.Describe(NULL, 0));
	FUZZ_CHECK(strlen(text) == (length < sizeof(text) ? length : sizeof(text) - 1));
	FUZZ_CHECK((length > 0) == report.Lost());
	return 0;
}
