/*
 * Cuts a document written in pieces of any size into equal chunks and pushes each through
 * libsodium's secretstream to the output. Write fills one slot of a ring; Hand passes a full slot
 * on and picks the next, and SealChunk encrypts and writes it, either at once or from the loop in
 * Seal on a second thread. fHanded and fDone count chunks on the two sides, and their difference
 * tells how many slots are still in use. The output is complete only after Finish; destroying the
 * writer without it leaves no final chunk.
 */
#include "WnSealedWriter.h"

#include "WnSealKey.h"
#include "sodium_ready.h"

#include <OS.h>

#include <new>
#include <string.h>

typedef crypto_secretstream_xchacha20poly1305_state StreamState;

WnSealedWriter::WnSealedWriter(const WnSealKey& key, BPositionIO* output, uint32 chunkSize)
    : fOutput(output), fChunkSize(chunkSize), fStatus(B_NO_INIT), fFinished(false), fMemory(NULL),
      fState(NULL), fSlots(NULL), fPlain(NULL), fFilled(0), fSealed(NULL), fPosition(0),
      fThread(-1), fThreadTried(false), fHanded(0), fDone(0), fLastHanded(false), fLastSize(0),
      fSealerStatus(B_OK), fStop(false), fSealerWaiting(false), fWriterWaiting(false)
{
	memset(&fHeader, 0, sizeof(fHeader));
	fStatus = Init(key);
}

WnSealedWriter::~WnSealedWriter()
{
	// The thread reads the slots and uses the sealed buffer, so it has to be gone before either is
	// freed.
	StopSealer();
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
	fMemory = static_cast<uint8*>(sodium_malloc(kSlots * (size_t)fChunkSize + sizeof(StreamState)));
	fSealed = new (std::nothrow) uint8[fChunkSize + WnSealedState::kChunkOverhead];
	if (fMemory == NULL || fSealed == NULL)
		return B_NO_MEMORY;
	fState = fMemory;
	fSlots = fMemory + sizeof(StreamState);
	fPlain = Slot(0);

	fHeader.parameters = key.Parameters();
	fHeader.chunkSize = fChunkSize;
	// Makes the stream's random nonce into its header.
	int result = crypto_secretstream_xchacha20poly1305_init_push(
	    static_cast<StreamState*>(fState), fHeader.streamHeader, key.Reveal());
	key.Conceal();
	if (result != 0)
		return B_ERROR;
	// Must be done before the first SealChunk: the same bytes are authenticated with every
	// message, so they may not change afterwards.
	WnSealedState::ComposeHeader(fHeader, fHeaderBytes);
	ssize_t written = fOutput->Write(fHeaderBytes, sizeof(fHeaderBytes));
	if (written != (ssize_t)sizeof(fHeaderBytes))
		return written < 0 ? (status_t)written : B_IO_ERROR;
	// The key check: an empty message.
	return SealChunk(fPlain, 0, false);
}

status_t WnSealedWriter::InitCheck() const
{
	return fStatus;
}

// Each push moves the stream's state on, so calls must come one at a time and in the document's
// order, and a chunk whose write failed cannot be sealed again.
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
		return written < 0 ? (status_t)written : B_IO_ERROR;
	return B_OK;
}

status_t WnSealedWriter::Hand(bool last)
{
	// A document that fits in one chunk comes here first with last set, and starts no thread.
	if (!fThreadTried && !last)
		StartSealer();
	if (fThread < 0) {
		fStatus = SealChunk(fPlain, fFilled, last);
		fHanded++;
		fDone = fHanded;
	} else {
		std::unique_lock<std::mutex> guard(fMutex);
		fLastHanded = last;
		fLastSize = fFilled;
		fHanded++;
		if (fSealerWaiting)
			fChanged.notify_all();
		// The next slot is free once the chunk it held last is sealed; the last chunk waits
		// for every chunk.
		uint64 waiting = last ? 0 : kSlots - 1;
		// With chunks 0 to 7 handed on and none sealed, 8 - 0 > 7 holds the caller back, since
		// chunk 8 would overwrite slot 0; fDone reaching 1 lets it go on.
		while (fSealerStatus == B_OK && fHanded - fDone > waiting) {
			fWriterWaiting = true;
			fChanged.wait(guard);
			fWriterWaiting = false;
		}
		fStatus = fSealerStatus;
	}
	fFilled = 0;
	fPlain = Slot(fHanded);
	return fStatus;
}

void WnSealedWriter::StartSealer()
{
	fThreadTried = true;
	thread_id thread = spawn_thread(RunSealer, "sealed writer", B_NORMAL_PRIORITY, this);
	if (thread < 0)
		return;
	// The thread's start orders the stream's state, as this thread left it, before its use.
	if (resume_thread(thread) != B_OK) {
		wait_for_thread(thread, NULL);
		return;
	}
	fThread = thread;
}

void WnSealedWriter::StopSealer()
{
	if (fThread < 0)
		return;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fStop = true;
		fChanged.notify_all();
	}
	wait_for_thread(fThread, NULL);
	fThread = -1;
}

status_t WnSealedWriter::RunSealer(void* writer)
{
	static_cast<WnSealedWriter*>(writer)->Seal();
	return B_OK;
}

void WnSealedWriter::Seal()
{
	std::unique_lock<std::mutex> guard(fMutex);
	for (uint64 index = fDone;; index++) {
		while (!fStop && fHanded <= index) {
			fSealerWaiting = true;
			fChanged.wait(guard);
			fSealerWaiting = false;
		}
		// fStop alone does not end the loop: chunks already handed on are sealed first.
		if (fHanded <= index)
			return;
		// fLastHanded may be set while earlier chunks still wait: with fHanded at 5, chunk 3 is
		// full-sized and only chunk 4 takes fLastSize.
		bool last = fLastHanded && index + 1 == fHanded;
		size_t size = last ? fLastSize : fChunkSize;
		// The caller can go on filling other slots during the slow part; it keeps off this one
		// until fDone passes index.
		guard.unlock();
		status_t status = SealChunk(Slot(index), size, last);
		guard.lock();
		if (status != B_OK)
			fSealerStatus = status;
		else
			fDone = index + 1;
		if (fWriterWaiting)
			fChanged.notify_all();
		if (status != B_OK || last)
			return;
	}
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
		// With 64 KiB chunks, 200000 bytes into a new writer hand on three chunks and leave 3392
		// bytes in the fourth slot.
		if (fFilled == fChunkSize && Hand(false) != B_OK)
			return fStatus;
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
		// Nothing lies beyond the writer's position, so the end is where it stands.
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
	// The result stays in fStatus, so that the thread is stopped and the plain slots are wiped
	// after a failure too.
	Hand(true);
	StopSealer();
	sodium_memzero(fSlots, kSlots * (size_t)fChunkSize);
	fFinished = true;
	return fStatus;
}
