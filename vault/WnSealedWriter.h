#ifndef WN_SEALED_WRITER_H
#define WN_SEALED_WRITER_H

#include <DataIO.h>

#include "WnSealedState.h"

class WnSealKey;

// Seals a document as it is written: the markup writer writes into it, and each chunk goes to
// the output sealed as soon as it is full, so the plain document never lies whole in memory.
// A fresh random nonce for every writer. The header is written first, at the output's
// position; Finish seals the last chunk, marked final: without it the output never opens.
//
// The first failure of the output (a short or failed write) or of memory sticks: every later
// write fails with it, and so does Finish. Writes go forward only.
class WnSealedWriter : public BPositionIO
{
public:
	WnSealedWriter(const WnSealKey& key, BPositionIO* output,
	               uint32 chunkSize = WnSealedState::kDefaultChunkSize);
	virtual ~WnSealedWriter();

	// B_OK when the header was written and nothing failed since.
	status_t InitCheck() const;

	virtual ssize_t Write(const void* buffer, size_t size);
	// Only at the writer's position.
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
	// Only to where the writer stands.
	virtual off_t Seek(off_t position, uint32 seekMode);
	virtual off_t Position() const;

	// Seals what is left as the final chunk: B_OK only when every byte written reached the
	// output sealed. Nothing can be written after it.
	status_t Finish();

private:
	WnSealedWriter(const WnSealedWriter&);
	WnSealedWriter& operator=(const WnSealedWriter&);

	status_t Init(const WnSealKey& key);
	// Seals size bytes from plain as one chunk and writes it; the failure sticks.
	status_t SealChunk(const uint8* plain, size_t size, bool last);

	BPositionIO* fOutput;
	uint32 fChunkSize;
	status_t fStatus;
	bool fFinished;
	WnSealedHeader fHeader;
	uint8 fHeaderBytes[WnSealedState::kHeaderSize];
	// One block of guarded memory for the cipher stream's state and the plain chunk being
	// filled.
	uint8* fMemory;
	void* fState;
	uint8* fPlain;
	size_t fFilled;
	// A sealed chunk on its way to the output; not secret.
	uint8* fSealed;
	off_t fPosition;
};

#endif
