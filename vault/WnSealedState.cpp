/*
 * Reads, checks and composes the fixed header of a sealed state, and opens or seals whole
 * documents on top of the reader and writer classes. Nothing is kept between calls. ParseHeader
 * judges the header and the file's length without a key; ComposeHeader writes the same layout, so
 * the two must change together. Open and Seal hold no cipher code: they take a WnSealedReader or
 * WnSealedWriter through its steps and hand back its first failure.
 */
#include "WnSealedState.h"

#include "WnSealedReader.h"
#include "WnSealedWriter.h"
#include "WnWipingIO.h"
#include "sodium_ready.h"

#include <string.h>

static const char kMagic[] = "Wrennick sealed state\n";

static_assert(sizeof(kMagic) - 1 == WnSealedState::kMagicLength, "magic line");
static_assert(WnSealedState::kChunkOverhead == crypto_secretstream_xchacha20poly1305_ABYTES,
              "chunk overhead");
static_assert(sizeof(((WnSealedHeader*)0)->streamHeader) ==
                  crypto_secretstream_xchacha20poly1305_HEADERBYTES,
              "stream header");

// Where each field lies; every number is little-endian.
enum
{
	kVersionAt = 22,
	kOpsAt = 26,
	kMemAt = 34,
	kSaltAt = 42,
	kChunkAt = 58,
	kStreamAt = 62,
	kEnd = 86,
};
static_assert(kEnd == WnSealedState::kHeaderSize, "header size");

static uint64 get_le(const uint8* bytes, int count)
{
	// Goes from the last byte down, so that the first ends up lowest: bytes 01 02 give 2, then 2 *
	// 256 + 1 = 513.
	uint64 value = 0;
	for (int i = count - 1; i >= 0; i--)
		value = value << 8 | bytes[i];
	return value;
}

static void put_le(uint8* bytes, uint64 value, int count)
{
	for (int i = 0; i < count; i++, value >>= 8)
		bytes[i] = (uint8)value;
}

bool WnSealedState::IsSealed(const void* data, size_t length)
{
	if (data == NULL || length == 0)
		return false;
	// A file of just the 5 bytes "Wrenn" passes too, so that ParseHeader refuses it as damaged
	// rather than as something foreign.
	return memcmp(data, kMagic, length < kMagicLength ? length : kMagicLength) == 0;
}

status_t WnSealedState::ReadHeader(const void* data, size_t length, WnSealParameters* parameters)
{
	WnSealedHeader header;
	status_t status = ParseHeader(data, length, &header);
	if (status == B_OK && parameters != NULL)
		*parameters = header.parameters;
	return status;
}

status_t WnSealedState::ParseHeader(const void* data, size_t length, WnSealedHeader* header)
{
	if (!IsSealed(data, length))
		return B_BAD_TYPE;
	const uint8* bytes = static_cast<const uint8*>(data);
	if (length < kOpsAt)
		return B_BAD_VALUE;
	// Checked before anything else of the header: another version may lay it out otherwise.
	if (get_le(bytes + kVersionAt, 4) != kVersion)
		return B_UNSUPPORTED;
	if (length < kHeaderSize)
		return B_BAD_VALUE;

	header->parameters.opsLimit = get_le(bytes + kOpsAt, 8);
	header->parameters.memLimit = get_le(bytes + kMemAt, 8);
	memcpy(header->parameters.salt, bytes + kSaltAt, sizeof(header->parameters.salt));
	header->chunkSize = (uint32)get_le(bytes + kChunkAt, 4);
	memcpy(header->streamHeader, bytes + kStreamAt, sizeof(header->streamHeader));
	// The fields are filled in already when they are refused here, so header counts only with
	// B_OK.
	if (!WnSealKey::InBounds(header->parameters) || header->chunkSize < kMinChunkSize ||
	    header->chunkSize > kMaxChunkSize)
		return B_BAD_VALUE;
	// Tested first, as the subtraction below would wrap round on a shorter file. The shortest that
	// passes has 86 + 17 + 17 = 120 bytes: an empty document.
	if (length - kHeaderSize < kCheckSize ||
	    ChunksFor(length - kHeaderSize - kCheckSize, header->chunkSize) == 0)
		return B_BAD_VALUE;
	return B_OK;
}

void WnSealedState::ComposeHeader(const WnSealedHeader& header, uint8* bytes)
{
	memcpy(bytes, kMagic, kMagicLength);
	put_le(bytes + kVersionAt, kVersion, 4);
	put_le(bytes + kOpsAt, header.parameters.opsLimit, 8);
	put_le(bytes + kMemAt, header.parameters.memLimit, 8);
	memcpy(bytes + kSaltAt, header.parameters.salt, sizeof(header.parameters.salt));
	put_le(bytes + kChunkAt, header.chunkSize, 4);
	memcpy(bytes + kStreamAt, header.streamHeader, sizeof(header.streamHeader));
}

// Every chunk but the last is chunkSize + kChunkOverhead bytes; the last holds 0 to chunkSize
// plain bytes, so it is kChunkOverhead bytes at least. Nothing else is a sealing's length.
uint64 WnSealedState::ChunksFor(size_t chunksLength, uint32 chunkSize)
{
	// With 64 KiB chunks full is 65553. A document of 100000 bytes seals to 65553 + 34481 = 100034
	// bytes, so rest is 34481 and the answer 2; a rest of 1 to 16 cannot hold even the overhead.
	size_t full = (size_t)chunkSize + kChunkOverhead;
	size_t rest = chunksLength % full;
	if (chunksLength == 0 || (rest > 0 && rest < kChunkOverhead))
		return 0;
	return chunksLength / full + (rest > 0 ? 1 : 0);
}

status_t WnSealedState::Open(const WnSealKey& key, const void* sealed, size_t length,
                             WnWipingIO* plain)
{
	if (plain == NULL)
		return B_BAD_VALUE;
	plain->Wipe();
	WnSealedReader reader(key, sealed, length);
	status_t status = reader.InitCheck();
	if (status == B_OK)
		status = reader.ReadAll(plain);
	// Chunks opened before the one that failed may be in plain already, and must not pass for the
	// document.
	if (status != B_OK)
		plain->Wipe();
	return status;
}

status_t WnSealedState::Seal(const WnSealKey& key, const void* plain, size_t length,
                             BPositionIO* sealed, uint32 chunkSize)
{
	if (plain == NULL && length > 0)
		return B_BAD_VALUE;
	WnSealedWriter writer(key, sealed, chunkSize);
	status_t status = writer.InitCheck();
	// An empty document skips Write, which refuses a NULL buffer; Finish alone then seals one
	// empty final chunk.
	if (status == B_OK && length > 0) {
		ssize_t written = writer.Write(plain, length);
		if (written != (ssize_t)length)
			status = written < 0 ? (status_t)written : B_IO_ERROR;
	}
	if (status == B_OK)
		status = writer.Finish();
	return status;
}
