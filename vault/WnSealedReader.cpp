/*
 * Decrypts a sealed document held in memory and offers its plain bytes as a read-only stream. The
 * constructor checks header and key and opens the first chunk; ReadAt then moves forward through
 * Reach and Take, keeping the current chunk and the one before. For documents of enough chunks a
 * second thread decrypts ahead into reused slots, with fMutex guarding the progress the two share.
 * The first failure to reach the reader sticks in fStatus and ends all reading.
 */
#include "WnSealedReader.h"

#include "WnSealKey.h"
#include "WnWipingIO.h"
#include "sodium_ready.h"

#include <OS.h>

#include <string.h>

typedef crypto_secretstream_xchacha20poly1305_state StreamState;

// The sealed bytes are not copied, and the thread reads them too, so they must outlive the reader.
// The key is needed only during construction.
WnSealedReader::WnSealedReader(const WnSealKey& key, const void* sealed, size_t length)
    : fSealed(static_cast<const uint8*>(sealed)), fSealedLength(length), fChunks(0), fLength(0),
      fInitStatus(B_NO_INIT), fStatus(B_NO_INIT), fMemory(NULL), fState(NULL), fSlots(NULL),
      fNext(0), fCurrent(NULL), fPrevious(NULL), fPreviousKept(false), fPosition(0), fThread(-1),
      fThreadTried(false), fOpened(0), fAheadStatus(B_OK), fStop(false), fAheadWaiting(false),
      fReaderWaiting(false)
{
	memset(&fHeader, 0, sizeof(fHeader));
	fStatus = fInitStatus = Init(key);
}

WnSealedReader::~WnSealedReader()
{
	// Must come first, since the thread decrypts into fMemory.
	StopAhead();
	// sodium_free wipes the block before it lets it go.
	if (fMemory != NULL)
		sodium_free(fMemory);
}

status_t WnSealedReader::Init(const WnSealKey& key)
{
	if (fSealed == NULL && fSealedLength > 0)
		return B_BAD_VALUE;
	status_t status = WnSealedState::ParseHeader(fSealed, fSealedLength, &fHeader);
	if (status != B_OK)
		return status;
	if (key.InitCheck() != B_OK)
		return B_NO_INIT;
	// A key derived with another salt or other limits is not this file's.
	if (!key.Matches(fHeader.parameters))
		return B_PERMISSION_DENIED;
	size_t chunks = fSealedLength - WnSealedState::kHeaderSize - WnSealedState::kCheckSize;
	fChunks = WnSealedState::ChunksFor(chunks, fHeader.chunkSize);
	// Each chunk carries its own overhead: a body of 19 full chunks and one of 500 plain bytes
	// loses 20 overheads, which leaves 19 * chunkSize + 500.
	fLength = chunks - (size_t)fChunks * WnSealedState::kChunkOverhead;

	if (!sodium_ready())
		return B_NO_MEMORY;
	fMemory = static_cast<uint8*>(
	    sodium_malloc(kSlots * (size_t)fHeader.chunkSize + sizeof(StreamState)));
	if (fMemory == NULL)
		return B_NO_MEMORY;
	fState = fMemory;
	fSlots = fMemory + sizeof(StreamState);
	fCurrent = Slot(0);
	fPrevious = Slot(kSlots - 1);
	StreamState* state = static_cast<StreamState*>(fState);
	int result =
	    crypto_secretstream_xchacha20poly1305_init_pull(state, fHeader.streamHeader, key.Reveal());
	// init_pull has put a subkey of its own into state, so the key can be hidden again before any
	// return.
	key.Conceal();
	if (result != 0)
		return B_PERMISSION_DENIED;

	// The key check tells a wrong key before anything is read, and from then on what does not
	// authenticate is damage.
	unsigned long long plainSize = 0;
	unsigned char tag = 0;
	if (crypto_secretstream_xchacha20poly1305_pull(
	        state, fCurrent, &plainSize, &tag, fSealed + WnSealedState::kHeaderSize,
	        WnSealedState::kCheckSize, fSealed, WnSealedState::kHeaderSize) != 0)
		return B_PERMISSION_DENIED;
	if (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE)
		return B_BAD_VALUE;
	// OpenNext does nothing unless fStatus is B_OK. Its result becomes the init status, so a
	// damaged first chunk already fails InitCheck, and a good reader starts with fNext at 1.
	fStatus = B_OK;
	return OpenNext(fCurrent);
}

status_t WnSealedReader::InitCheck() const
{
	return fInitStatus;
}

// The stream state moves on with each chunk, so they must be opened once each and in order. The
// buffer needs room for a whole chunk even when the last is shorter, because a failure wipes
// chunkSize bytes.
status_t WnSealedReader::OpenChunk(uint64 index, uint8* into)
{
	if (index >= fChunks)
		return B_BAD_VALUE;
	const size_t full = (size_t)fHeader.chunkSize + WnSealedState::kChunkOverhead;
	const size_t at = WnSealedState::kHeaderSize + WnSealedState::kCheckSize + (size_t)index * full;
	const bool last = index + 1 == fChunks;
	const size_t size = last ? fSealedLength - at : full;

	unsigned long long plainSize = 0;
	unsigned char tag = 0;
	int result = crypto_secretstream_xchacha20poly1305_pull(static_cast<StreamState*>(fState), into,
	                                                        &plainSize, &tag, fSealed + at, size,
	                                                        fSealed, WnSealedState::kHeaderSize);
	// Only the last chunk may be, and must be, the final one; the sealing writes no other tag.
	unsigned char expected = last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
	                              : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
	if (result != 0 || tag != expected) {
		// A chunk with the wrong tag has already been decrypted into the buffer. In a file cut
		// after 15 full chunks, chunk 14 authenticates but carries TAG_MESSAGE where TAG_FINAL is
		// expected.
		sodium_memzero(into, fHeader.chunkSize);
		return B_BAD_VALUE;
	}
	return B_OK;
}

status_t WnSealedReader::OpenNext(uint8* into)
{
	if (fStatus != B_OK)
		return fStatus;
	status_t status = OpenChunk(fNext, into);
	if (status != B_OK)
		return fStatus = status;
	fNext++;
	fOpened = fNext;
	return B_OK;
}

status_t WnSealedReader::Take(uint64 index)
{
	if (!fThreadTried && fChunks >= kChunksForThread)
		StartAhead();
	if (fThread < 0)
		return OpenChunk(index, Slot(index));
	std::unique_lock<std::mutex> guard(fMutex);
	while (fOpened <= index && fAheadStatus == B_OK) {
		fReaderWaiting = true;
		fChanged.wait(guard);
		fReaderWaiting = false;
	}
	// fOpened decides first, so chunks opened before the damage are still handed out: with chunk
	// 12 damaged, a call for 11 succeeds and one for 12 gets the error.
	return fOpened > index ? (status_t)B_OK : fAheadStatus;
}

status_t WnSealedReader::Reach(uint64 index)
{
	while (fNext <= index) {
		status_t status = Take(fNext);
		if (status != B_OK)
			return fStatus = status;
		fPrevious = fCurrent;
		fCurrent = Slot(fNext);
		fPreviousKept = true;
		if (fThread < 0) {
			fNext++;
			fOpened = fNext;
			continue;
		}
		// The slot of the chunk before the previous one is free for the thread ahead.
		std::lock_guard<std::mutex> guard(fMutex);
		// Raised under the lock because RunAhead tests it there, so no wake-up can slip between
		// its test and its wait.
		fNext++;
		if (fAheadWaiting)
			fChanged.notify_all();
	}
	return B_OK;
}

// Tried once. If no thread can be spawned, fThread stays negative and Take decrypts on the
// caller's thread.
void WnSealedReader::StartAhead()
{
	fThreadTried = true;
	thread_id thread = spawn_thread(OpenAhead, "sealed reader", B_NORMAL_PRIORITY, this);
	if (thread < 0)
		return;
	// The thread's start orders the stream's state, as this thread left it, before its use.
	if (resume_thread(thread) != B_OK) {
		wait_for_thread(thread, NULL);
		return;
	}
	fThread = thread;
}

void WnSealedReader::StopAhead()
{
	if (fThread < 0)
		return;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fStop = true;
		fChanged.notify_all();
	}
	// The thread looks at fStop between chunks, so this waits for one chunk at most.
	wait_for_thread(fThread, NULL);
	fThread = -1;
}

status_t WnSealedReader::OpenAhead(void* reader)
{
	static_cast<WnSealedReader*>(reader)->RunAhead();
	return B_OK;
}

void WnSealedReader::RunAhead()
{
	std::unique_lock<std::mutex> guard(fMutex);
	// With fNext at 5 the reader holds chunks 3 and 4. Index may then go up to kSlots + 2, which
	// reuses the slot of chunk 2; kSlots + 3 would overwrite chunk 3 and has to wait.
	for (uint64 index = fOpened; index < fChunks; index++) {
		// Chunk index takes the slot of chunk index - kSlots, which must be behind the
		// previous one.
		while (!fStop && index + 2 >= fNext + kSlots) {
			fAheadWaiting = true;
			fChanged.wait(guard);
			fAheadWaiting = false;
		}
		if (fStop)
			return;
		// Decrypting needs no lock: the stream state is this thread's alone now, and the reader
		// leaves the slot alone until fOpened passes it.
		guard.unlock();
		status_t status = OpenChunk(index, Slot(index));
		guard.lock();
		if (status != B_OK) {
			fAheadStatus = status;
		} else {
			fOpened = index + 1;
		}
		if (fReaderWaiting)
			fChanged.notify_all();
		if (status != B_OK)
			return;
	}
}

// Going back further than the previous chunk gives B_NOT_ALLOWED but leaves fStatus as it is, so
// reading can go on from a kept chunk. When an error follows bytes already copied, their count is
// returned, and damage is reported by the next call.
ssize_t WnSealedReader::ReadAt(off_t position, void* buffer, size_t size)
{
	if (buffer == NULL || position < 0)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	const size_t chunkSize = fHeader.chunkSize;
	size_t delivered = 0;
	while (delivered < size && (size_t)position + delivered < fLength) {
		size_t at = (size_t)position + delivered;
		uint64 index = at / chunkSize;
		const uint8* chunk;
		if (index + 1 == fNext) {
			chunk = fCurrent;
		} else if (index + 2 == fNext && fPreviousKept) {
			chunk = fPrevious;
		} else if (index >= fNext) {
			status_t status = Reach(index);
			if (status != B_OK)
				return delivered > 0 ? (ssize_t)delivered : status;
			chunk = fCurrent;
		} else {
			// Further back than the reader keeps.
			return delivered > 0 ? (ssize_t)delivered : (ssize_t)B_NOT_ALLOWED;
		}
		size_t offset = at % chunkSize;
		size_t chunkEnd = (size_t)(index + 1) * chunkSize;
		if (chunkEnd > fLength)
			chunkEnd = fLength;
		// A read of 100 bytes that starts 40 before a chunk's end takes 40 in this round and 60
		// from the next chunk.
		size_t count = chunkEnd - at;
		if (count > size - delivered)
			count = size - delivered;
		memcpy(static_cast<uint8*>(buffer) + delivered, chunk + offset, count);
		delivered += count;
	}
	return (ssize_t)delivered;
}

ssize_t WnSealedReader::WriteAt(off_t, const void*, size_t)
{
	return B_NOT_ALLOWED;
}

off_t WnSealedReader::Seek(off_t position, uint32 seekMode)
{
	off_t target = seek_target(position, seekMode, fPosition, (off_t)fLength);
	if (target < 0)
		return target;
	fPosition = target;
	return fPosition;
}

off_t WnSealedReader::Position() const
{
	return fPosition;
}

status_t WnSealedReader::Finish()
{
	// Opening the rest checks the document up to its final tag even if the caller stopped early.
	// Reach leaves a failure in fStatus.
	if (fStatus == B_OK && fNext < fChunks)
		Reach(fChunks - 1);
	return fStatus;
}

// Each chunk is opened straight into its place in plain, with no copy on the way.
status_t WnSealedReader::ReadAll(WnWipingIO* plain)
{
	if (fStatus != B_OK)
		return fStatus;
	// With fNext still at 1 and no failure, Take has never started the thread, so this call alone
	// uses the stream state.
	if (plain == NULL || plain->BufferLength() != 0 || fNext != 1)
		return B_BAD_VALUE;
	status_t status = plain->SetSize(fLength);
	if (status != B_OK)
		return status;
	uint8* into = static_cast<uint8*>(plain->Buffer());
	// OpenNext does not move fPrevious, so its slot will not hold the chunk before the current
	// one.
	fPreviousKept = false;
	const size_t chunkSize = fHeader.chunkSize;
	size_t first = fLength < chunkSize ? fLength : chunkSize;
	if (first > 0)
		memcpy(into, fCurrent, first);
	// The last chunk goes through the reader's own buffer, since it may be shorter.
	for (size_t at = chunkSize; fNext < fChunks; at += chunkSize) {
		bool last = fNext + 1 == fChunks;
		status = OpenNext(last ? fCurrent : into + at);
		if (status != B_OK)
			return status;
		if (last && fLength > at)
			memcpy(into + at, fCurrent, fLength - at);
	}
	return B_OK;
}
