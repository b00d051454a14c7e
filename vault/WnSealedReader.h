#ifndef WN_SEALED_READER_H
#define WN_SEALED_READER_H

#include <DataIO.h>

#include <condition_variable>
#include <mutex>

#include "WnSealedState.h"

class WnSealKey;
class WnWipingIO;

// The plain document of a sealed state, opened chunk by chunk as it is read, so that its
// decryption goes along with the markup reader's parsing. No byte of a chunk is handed on before
// the chunk has authenticated, and after a chunk that does not, nothing more is. What was read
// is thus always the start of the document as it was sealed, but the document is known whole
// only once Finish answers B_OK: a caller that acts on what it read waits for that.
//
// Reads go forward; a read may go back into the chunk before the current one (16 KiB at least),
// as the markup reader's seeks back do. The statuses are WnSealedState's.
//
// A document of a few chunks or more is opened ahead on a thread of the reader's own, a few
// chunks before the reader needs them, so that the decryption goes on while the caller parses;
// what is handed on is the same either way. Without a thread to be had, the reader opens each
// chunk itself when it is reached.
class WnSealedReader : public BPositionIO
{
public:
	// Over the sealed bytes of a whole file, which stay the caller's while the reader lives.
	WnSealedReader(const WnSealKey& key, const void* sealed, size_t length);
	virtual ~WnSealedReader();

	// B_OK when the header is sound, the key is the file's (its check authenticated) and the
	// first chunk authenticated.
	status_t InitCheck() const;

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
	virtual off_t Seek(off_t position, uint32 seekMode);
	virtual off_t Position() const;

	// The plain document's length, known from the file's length.
	size_t Length() const { return fLength; }
	// Authenticates every chunk not read yet: B_OK only when the whole file is sound, up to its
	// final chunk. The reader's first failure otherwise.
	status_t Finish();
	// The whole document into plain, which must be empty, or a failure and part of it.
	status_t ReadAll(WnWipingIO* plain);

private:
	WnSealedReader(const WnSealedReader&);
	WnSealedReader& operator=(const WnSealedReader&);

	status_t Init(const WnSealKey& key);
	// Decrypts chunk index into into. Touches nothing but the stream's state and into, so the
	// thread that opens ahead may call it.
	status_t OpenChunk(uint64 index, uint8* into);
	// Opens the next chunk on this thread into into, as ReadAll does.
	status_t OpenNext(uint8* into);
	// Makes the chunk at index the current one, taking the chunks up to it.
	status_t Reach(uint64 index);
	// Chunk index, opened into its slot by the thread ahead or here.
	status_t Take(uint64 index);
	uint8* Slot(uint64 index) const
	{
		return fSlots + (size_t)(index % kSlots) * fHeader.chunkSize;
	}
	void StartAhead();
	void StopAhead();
	static status_t OpenAhead(void* reader);
	void RunAhead();

	// The chunks kept in memory: the current one, the one before it, and those opened ahead.
	static const uint64 kSlots = 8;
	// The fewest chunks that are worth a thread.
	static const uint64 kChunksForThread = 4;

	const uint8* fSealed;
	size_t fSealedLength;
	WnSealedHeader fHeader;
	uint64 fChunks;
	size_t fLength;
	status_t fInitStatus;
	// The first failure, which sticks: after it nothing more is handed on.
	status_t fStatus;
	// One block of guarded memory for the cipher stream's state (it holds a key of its own)
	// and the slots of kSlots chunks.
	uint8* fMemory;
	void* fState;
	uint8* fSlots;
	uint64 fNext; // the chunks taken: fNext - 1 is the current one
	uint8* fCurrent;
	uint8* fPrevious;
	bool fPreviousKept;
	off_t fPosition;

	// The thread ahead (-1: none), and what it shares with the reader, under fMutex: the
	// chunks it opened, the failure it met, and fNext, which tells it which slots are free.
	thread_id fThread;
	bool fThreadTried;
	std::mutex fMutex;
	std::condition_variable fChanged;
	uint64 fOpened;
	status_t fAheadStatus;
	bool fStop;
	bool fAheadWaiting;
	bool fReaderWaiting;
};

#endif
