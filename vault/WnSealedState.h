#ifndef WN_SEALED_STATE_H
#define WN_SEALED_STATE_H

#include <DataIO.h>

#include "WnSealKey.h"

class WnWipingIO;

// What the header of a sealed state holds besides its magic line and version.
struct WnSealedHeader
{
	WnSealParameters parameters;
	// Plain bytes per chunk; every chunk but the last holds that many.
	uint32 chunkSize;
	// The cipher stream's own header: its random nonce, new for every save.
	uint8 streamHeader[24];
};

// The sealed state file (docs/sealed-state.md): a header that says how the key is derived,
// then a cipher stream (XChaCha20-Poly1305, libsodium's secretstream) whose messages each carry
// the whole header as associated data: first an empty one that checks the key, then the plain
// document in chunks, the last one marked final.
//
// Statuses of reading one, for the caller to tell the user apart:
//   B_BAD_TYPE          not a sealed state at all (no magic line): not ours
//   B_UNSUPPORTED       a sealed state of a format version this program does not know
//   B_BAD_VALUE         damaged: a header that is cut short or out of bounds, a length no sealing
//                       gives, a chunk that does not authenticate, no final chunk
//   B_PERMISSION_DENIED the key does not open it: a wrong passphrase (or a key for other
//                       parameters), or damage to the salt, the nonce or the key check, which
//                       no reader can tell from a wrong passphrase
//   B_NO_MEMORY         memory ran short; says nothing of the file
//   B_NO_INIT           the key given is none: not derived or imported
class WnSealedState
{
public:
	static constexpr uint32 kVersion = 1;
	static constexpr size_t kMagicLength = 22; // "Wrennick sealed state\n"
	static constexpr size_t kHeaderSize = 86;
	static constexpr size_t kChunkOverhead = 17;
	// The key check: an empty message, its overhead only.
	static constexpr size_t kCheckSize = kChunkOverhead;
	static constexpr uint32 kDefaultChunkSize = 64 * 1024;
	// A streaming reader keeps one chunk behind for the markup reader's seeks back, which go
	// back a few KB at most; the largest bounds the memory a file can ask for.
	static constexpr uint32 kMinChunkSize = 16 * 1024;
	static constexpr uint32 kMaxChunkSize = 1024 * 1024;

	// Whether the bytes begin with the magic line, or are a start of it cut short: what is
	// then to be opened as a sealed state (and refused as damaged if it cannot). An empty file
	// is a plain one.
	static bool IsSealed(const void* data, size_t length);
	// The key parameters a file was sealed with, for deriving its key; also checks whatever
	// can be checked without the key, so that a file cut short is refused before a passphrase
	// is asked for.
	static status_t ReadHeader(const void* data, size_t length, WnSealParameters* parameters);

	// The whole plain document into plain (emptied first), or nothing: on any failure plain
	// is wiped and empty.
	static status_t Open(const WnSealKey& key, const void* sealed, size_t length,
	                     WnWipingIO* plain);
	// Writes the sealed form of the plain bytes to sealed, at its position. B_OK only when all
	// of it was written; a failed seal may have written part of a file, which never opens.
	static status_t Seal(const WnSealKey& key, const void* plain, size_t length,
	                     BPositionIO* sealed, uint32 chunkSize = kDefaultChunkSize);

	// The header of the reader and the writer. ParseHeader also checks that the length is one
	// a sealing can give.
	static status_t ParseHeader(const void* data, size_t length, WnSealedHeader* header);
	static void ComposeHeader(const WnSealedHeader& header, uint8* bytes);
	// The document's chunks in a file of this length after its header and key check, or 0 when
	// no sealing gives that length.
	static uint64 ChunksFor(size_t chunksLength, uint32 chunkSize);
};

#endif
