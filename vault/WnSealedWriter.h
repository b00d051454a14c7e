#ifndef WN_SEALED_WRITER_H
#define WN_SEALED_WRITER_H

#include <DataIO.h>

#include <condition_variable>
#include <mutex>

#include "WnSealedState.h"

class WnSealKey;

// Seals a document as it is written: the markup writer writes into it, and each chunk goes to
// the output sealed as soon as it is full, so the plain document never lies whole in memory.
// A fresh random nonce for every writer. The header is written first, at the output's
// position; Finish seals the last chunk, marked final: without it the output never opens.
//
// The first failure of the output (a short or failed write) or of memory sticks: every later
// write fails with it, and so does Finish. Writes go forward only.
//
// Once a first chunk is full, the chunks are sealed and written on a thread of the writer's own
// while the caller fills the next ones, so a failure of the output may be told by a write or
// two later, and always by Finish. Without a thread to be had, each chunk is sealed when it is
// full, by the caller.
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
	// Seals size bytes from plain as one chunk and writes it. Touches nothing but the stream's
	// state, the sealed buffer and the output, so the sealing thread may call it.
	status_t SealChunk(const uint8* plain, size_t size, bool last);
	// Hands the chunk being filled on to be sealed, and makes the next slot the one filled.
	status_t Hand(bool last);
	uint8* Slot(uint64 index) const { return fSlots + (size_t)(index % kSlots) * fChunkSize; }
	void StartSealer();
	void StopSealer();
	static status_t RunSealer(void* writer);
	void Seal();

	// The plain chunks in memory: the one being filled and those waiting to be sealed.
	static const uint64 kSlots = 8;

	BPositionIO* fOutput;
	uint32 fChunkSize;
	status_t fStatus;
	bool fFinished;
	WnSealedHeader fHeader;
	uint8 fHeaderBytes[WnSealedState::kHeaderSize];
	// One block of guarded memory for the cipher stream's state and the plain slots.
	uint8* fMemory;
	void* fState;
	uint8* fSlots;
	uint8* fPlain; // the slot being filled
	size_t fFilled;
	// A sealed chunk on its way to the output; not secret.
	uint8* fSealed;
	off_t fPosition;

	// The sealing thread (-1: none), and what it shares with the writer, under fMutex: the
	// chunks handed on and those sealed and written, the size of the last one once it is
	// handed on, and the first failure the thread met.
	thread_id fThread;
	bool fThreadTried;
	std::mutex fMutex;
	std::condition_variable fChanged;
	uint64 fHanded;
	uint64 fDone;
	bool fLastHanded;
	size_t fLastSize;
	status_t fSealerStatus;
	bool fStop;
	bool fSealerWaiting;
	bool fWriterWaiting;
};

#endif
