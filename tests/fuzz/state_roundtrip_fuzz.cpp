// Read, write, read, write: what the program writes reads back to the same entries, with
// nothing recorded as passed over or lost, and is written again byte for byte.

#include <DataIO.h>

#include "FuzzCheck.h"
#include "StateWindows.h"

#include <stddef.h>
#include <stdint.h>
#include <string>

static std::string Written(const StateWindows& document)
{
	BMallocIO output;
	FUZZ_CHECK(document.Write(&output));
	return std::string(static_cast<const char*>(output.Buffer()), output.BufferLength());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BMemoryIO input(static_cast<const void*>(data), size);
	StateWindows first;
	first.Read(&input);
	std::string firstText = Written(first);

	BMemoryIO again(static_cast<const void*>(firstText.data()), firstText.size());
	StateWindows second;
	second.Read(&again);
	std::string secondText = Written(second);

	FUZZ_CHECK(firstText == secondText);
	FUZZ_CHECK(StateWindows::Same(first, second));
	// A file the program wrote is never taken for a damaged one.
	FUZZ_CHECK(!second.Report().Lost() && !second.Report().Shortage());
	return 0;
}
