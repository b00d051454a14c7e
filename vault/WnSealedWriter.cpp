#include "WnSealedWriter.h"

#include "WnSealKey.h"
#include "sodium_ready.h"

#include <new>
#include <string.h>

typedef crypto_secretstream_xchacha20poly1305_state StreamState;

WnSealedWriter::WnSealedWriter(const WnSealKey& key, BPositionIO* output, uint32 chunkSize)
    : fOutput(output), fChunkSize(chunkSize), fStatus(B_NO_INIT), fFinished(false), fMemory(NULL),
      fState(NULL), fPlain(NULL), fFilled(0), fSealed(NULL), fPosition(0)
{
	memset(&fHeader, 0, sizeof(fHeader));
	fStatus = Init(key);
}

WnSealedWriter::~WnSealedWriter()
{
	// sodium_free wipes the block before it lets it go.
	if (fMemory != NULL)
		sodium_free(fMemory);
	delete[] fSealed;
}

status_t WnSealedWriter::Init(const WnSealKey& key)
{
	if (fOutput == NULL || fChunkSize < WnSealedState::kMinChunkSize ||
	    fChunkSize > WnSealedState::kMaxChunkSize)
		return B_BAD_VALUE;
	if (key.InitCheck() != B_OK)
		return B_NO_INIT;
	if (!sodium_ready())
		return B_NO_MEMORY;
	fMemory = static_cast<uint8*>(sodium_malloc((size_t)fChunkSize + sizeof(StreamState)));
	fSealed = new (std::nothrow) uint8[fChunkSize + WnSealedState::kChunkOverhead];
	if (fMemory == NULL || fSealed == NULL)
		return B_NO_MEMORY;
	fPlain = fMemory;
	fState = fMemory + fChunkSize;

	fHeader.parameters = key.Parameters();
	fHeader.chunkSize = fChunkSize;
	// Makes the stream's random nonce into its header.
	int result = crypto_secretstream_xchacha20poly1305_init_push(
	    static_cast<StreamState*>(fState), fHeader.streamHeader, key.Reveal());
	key.Conceal();
	if (result != 0)
		return B_ERROR;
	WnSealedState::ComposeHeader(fHeader, fHeaderBytes);
	ssize_t written = fOutput->Write(fHeaderBytes, sizeof(fHeaderBytes));
	if (written != (ssize_t)sizeof(fHeaderBytes))
		return written < 0 ? (status_t)written : B_IO_ERROR;
	// The key check: an empty message.
	fStatus = B_OK;
	return SealChunk(fPlain, 0, false);
}

status_t WnSealedWriter::InitCheck() const
{
	return fStatus;
}

status_t WnSealedWriter::SealChunk(const uint8* plain, size_t size, bool last)
{
	unsigned long long sealedSize = 0;
	unsigned char tag = last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
	                         : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
	crypto_secretstream_xchacha20poly1305_push(static_cast<StreamState*>(fState), fSealed,
	                                           &sealedSize, plain, size, fHeaderBytes,
	                                           sizeof(fHeaderBytes), tag);
	ssize_t written = fOutput->Write(fSealed, (size_t)sealedSize);
	if (written != (ssize_t)sealedSize)
		fStatus = written < 0 ? (status_t)written : B_IO_ERROR;
	return fStatus;
}

// A chunk is sealed only once a byte beyond it comes, so that the last chunk, sealed by Finish,
// is never empty unless the whole document is.
ssize_t WnSealedWriter::Write(const void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return fStatus;
	if (fFinished)
		return B_NOT_ALLOWED;
	if (buffer == NULL)
		return B_BAD_VALUE;
	if (size > (size_t)SSIZE_MAX)
		return B_BAD_VALUE;
	const uint8* bytes = static_cast<const uint8*>(buffer);
	size_t left = size;
	while (left > 0) {
		if (fFilled == fChunkSize) {
			if (SealChunk(fPlain, fFilled, false) != B_OK)
				return fStatus;
			fFilled = 0;
		}
		// Whole chunks of a large write are sealed from where they lie, without a copy.
		if (fFilled == 0 && left > fChunkSize) {
			if (SealChunk(bytes, fChunkSize, false) != B_OK)
				return fStatus;
			bytes += fChunkSize;
			left -= fChunkSize;
			continue;
		}
		size_t count = fChunkSize - fFilled;
		if (count > left)
			count = left;
		memcpy(fPlain + fFilled, bytes, count);
		fFilled += count;
		bytes += count;
		left -= count;
	}
	fPosition += size;
	return (ssize_t)size;
}

ssize_t WnSealedWriter::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (position != fPosition)
		return B_NOT_ALLOWED;
	return Write(buffer, size);
}

ssize_t WnSealedWriter::ReadAt(off_t, void*, size_t)
{
	return B_NOT_ALLOWED;
}

off_t WnSealedWriter::Seek(off_t position, uint32 seekMode)
{
	off_t target;
	switch (seekMode) {
	case SEEK_SET:
		target = position;
		break;
	case SEEK_CUR:
	case SEEK_END:
		target = fPosition + position;
		break;
	default:
		return B_BAD_VALUE;
	}
	return target == fPosition ? fPosition : (off_t)B_NOT_ALLOWED;
}

off_t WnSealedWriter::Position() const
{
	return fPosition;
}

status_t WnSealedWriter::Finish()
{
	if (fStatus != B_OK)
		return fStatus;
	if (fFinished)
		return B_NOT_ALLOWED;
	SealChunk(fPlain, fFilled, true);
	sodium_memzero(fPlain, fChunkSize);
	fFilled = 0;
	fFinished = true;
	return fStatus;
}
