// A sealed state file opened as the program opens one, with a key of fixed bytes taken for the
// parameters its header names (the seeds are sealed with that key, see kKey): whole and
// streaming, the two must agree; an open that fails gives nothing, one that succeeds seals
// again to a file that opens to the same document.

#include <DataIO.h>

#include "FuzzCheck.h"
#include "WnSealKey.h"
#include "WnSealedReader.h"
#include "WnSealedState.h"
#include "WnWipingIO.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

// The seeds' key: bytes 0, 1, 2, ... 31.
static void MakeKey(WnSealKey* key, const WnSealParameters& parameters)
{
	uint8 bytes[WnSealKey::kSize];
	for (size_t i = 0; i < sizeof(bytes); i++)
		bytes[i] = (uint8)i;
	FUZZ_CHECK(key->Import(bytes, sizeof(bytes), parameters) == B_OK);
}

static bool Same(const WnWipingIO& a, const WnWipingIO& b)
{
	return a.BufferLength() == b.BufferLength() &&
	       (a.BufferLength() == 0 || memcmp(a.Buffer(), b.Buffer(), a.BufferLength()) == 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	bool sealed = WnSealedState::IsSealed(data, size);
	WnSealParameters parameters;
	status_t header = WnSealedState::ReadHeader(data, size, &parameters);
	FUZZ_CHECK(sealed ? header != B_BAD_TYPE : header == B_BAD_TYPE);
	if (header != B_OK) {
		// Any key: what the header alone refuses, opening refuses the same way.
		WnSealParameters any;
		FUZZ_CHECK(WnSealKey::NewParameters(&any, WnSealKey::kMinOpsLimit,
		                                    WnSealKey::kMinMemLimit) == B_OK);
		WnSealKey key;
		MakeKey(&key, any);
		WnWipingIO opened;
		FUZZ_CHECK(WnSealedState::Open(key, data, size, &opened) == header);
		FUZZ_CHECK(opened.BufferLength() == 0);
		return 0;
	}
	FUZZ_CHECK(WnSealKey::InBounds(parameters));

	WnSealKey key;
	MakeKey(&key, parameters);
	WnWipingIO opened;
	status_t status = WnSealedState::Open(key, data, size, &opened);
	FUZZ_CHECK(status == B_OK || status == B_BAD_VALUE || status == B_PERMISSION_DENIED);
	if (status != B_OK)
		FUZZ_CHECK(opened.BufferLength() == 0);

	// The streaming reader, in reads of changing sizes: it stops where the whole opening
	// failed, and gives the same bytes up to there.
	WnSealedReader reader(key, data, size);
	WnWipingIO streamed;
	uint8 block[5000];
	ssize_t got;
	while ((got = reader.Read(block, 1 + streamed.BufferLength() % sizeof(block))) > 0)
		FUZZ_CHECK(streamed.Write(block, got) == got);
	FUZZ_CHECK(reader.Finish() == status);
	if (status != B_OK)
		return 0;
	FUZZ_CHECK(got == 0);
	FUZZ_CHECK(Same(streamed, opened));

	WnSealedHeader read;
	FUZZ_CHECK(WnSealedState::ParseHeader(data, size, &read) == B_OK);
	BMallocIO again;
	FUZZ_CHECK(WnSealedState::Seal(key, opened.Buffer(), opened.BufferLength(), &again,
	                               read.chunkSize) == B_OK);
	WnWipingIO reopened;
	FUZZ_CHECK(WnSealedState::Open(key, again.Buffer(), again.BufferLength(), &reopened) == B_OK);
	FUZZ_CHECK(Same(reopened, opened));
	return 0;
}
