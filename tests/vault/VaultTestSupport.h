#ifndef VAULT_TEST_SUPPORT_H
#define VAULT_TEST_SUPPORT_H

#include <DataIO.h>

#include "WnSealKey.h"
#include "WnSealedState.h"
#include "WnWipingIO.h"

#include <stdio.h>
#include <string.h>
#include <string>

// The least a header may ask for (libsodium's interactive limits, about 0.1 s): the tests'
// derivations, given by argument like any others.
inline WnSealParameters small_parameters()
{
	WnSealParameters parameters;
	WnSealKey::NewParameters(&parameters, WnSealKey::kMinOpsLimit, WnSealKey::kMinMemLimit);
	return parameters;
}

// A key of fixed bytes for the given parameters: no derivation, for the tests that only need
// some valid key.
inline void fixed_key(WnSealKey* key, const WnSealParameters& parameters, uint8 seed = 7)
{
	uint8 bytes[WnSealKey::kSize];
	for (size_t i = 0; i < sizeof(bytes); i++)
		bytes[i] = (uint8)(seed + i * 13);
	key->Import(bytes, sizeof(bytes), parameters);
}

inline std::string bytes_of(const BMallocIO& io)
{
	return std::string(static_cast<const char*>(io.Buffer()), io.BufferLength());
}

inline std::string bytes_of(const WnWipingIO& io)
{
	return std::string(static_cast<const char*>(io.Buffer()), io.BufferLength());
}

inline std::string seal(const WnSealKey& key, const std::string& plain,
                        uint32 chunkSize = WnSealedState::kDefaultChunkSize)
{
	BMallocIO sealed;
	if (WnSealedState::Seal(key, plain.data(), plain.size(), &sealed, chunkSize) != B_OK)
		return std::string();
	return bytes_of(sealed);
}

// A state document of the given size or a little more: lines of entries as the writer puts
// them, each different, so that a chunk out of place shows.
inline std::string document_of(size_t size)
{
	std::string text = "<State version = 1.0>\n\t<Window type = WnEntryWindow>\n\t\t<Entries>\n";
	char line[200];
	for (int i = 0; text.size() < size; i++) {
		snprintf(line, sizeof(line),
		         "\t\t\t<Entry name = site%05d url = https://site%05d.example/>\n"
		         "\t\t\t\t<key_value key = password value = \"pass word %05d\"></key_value>\n"
		         "\t\t\t</Entry>\n",
		         i, i, i);
		text += line;
	}
	return text;
}

#endif
