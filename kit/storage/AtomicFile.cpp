/*
 * SetTo() creates a file under a fresh name, Write() passes data to the buffered fFile and counts
 * it in fPosition, and Commit() syncs, closes and renames through fEntry. A failed write or sync
 * stays in fStatus until the next SetTo(), so later calls return it. fMade tells Abandon() whether
 * there is a file to remove.
 */
#include <AtomicFile.h>

#include <Entry.h>
#include <NodeInfo.h>

#include <atomic>
#include <chrono>
#include <stdio.h>

BAtomicFile::BAtomicFile()
    : fStatus(B_NO_INIT), fPosition(0), fMade(false), fSynced(false), fCommitted(false)
{
}

BAtomicFile::~BAtomicFile()
{
	Abandon();
}

status_t BAtomicFile::SetTo(const char* folder, const char* prefix, const char* type)
{
	Abandon();
	fStatus = B_BAD_VALUE;
	fPosition = 0;
	fSynced = false;
	fCommitted = false;
	if (folder == NULL || prefix == NULL)
		return fStatus;
	static std::atomic<uint32> counter(0);
	for (int attempt = 0; attempt < 16; attempt++) {
		// Multiplying by an odd number keeps different counts different in 32 bits, so two calls
		// at the same clock reading still get different tags.
		uint32 tag = (uint32)std::chrono::steady_clock::now().time_since_epoch().count() ^
		             (++counter * 2654435761u);
		char leaf[B_FILE_NAME_LENGTH];
		if (snprintf(leaf, sizeof(leaf), "%s%08x", prefix, (unsigned)tag) >= (int)sizeof(leaf))
			return fStatus = B_NAME_TOO_LONG;
		fStatus = fPath.SetTo(folder, leaf);
		// Made before the file, so that every file made here can be removed again.
		if (fStatus == B_OK)
			fStatus = fEntry.SetTo(fPath.Path());
		if (fStatus == B_OK)
			fStatus = fFile.SetTo(fPath.Path(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS);
		// Only a taken name is worth another tag; after 16 of them B_FILE_EXISTS is returned.
		if (fStatus != B_FILE_EXISTS)
			break;
	}
	// Nothing of ours is there to remove unless it was made.
	if (fStatus != B_OK)
		return fStatus;
	fMade = true;
	fStatus = fFile.SetPermissions(0600);
	if (fStatus == B_OK && type != NULL) {
		BNodeInfo info(&fFile);
		info.SetType(type);
	}
	if (fStatus != B_OK)
		Abandon();
	return fStatus;
}

ssize_t BAtomicFile::Write(const void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return fStatus;
	// A Commit() refused with B_FILE_EXISTS has already closed the file. fStatus stays B_OK here,
	// so that Commit() can be tried again.
	if (fCommitted || fSynced)
		return B_NOT_ALLOWED;
	ssize_t written = fFile.Write(buffer, size);
	if (written != (ssize_t)size) {
		fStatus = written < 0 ? (status_t)written : B_IO_ERROR;
		return fStatus;
	}
	fPosition += size;
	return written;
}

ssize_t BAtomicFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fStatus == B_OK && position != fPosition)
		return B_NOT_ALLOWED;
	return Write(buffer, size);
}

ssize_t BAtomicFile::ReadAt(off_t, void*, size_t)
{
	return B_NOT_ALLOWED;
}

off_t BAtomicFile::Seek(off_t position, uint32 seekMode)
{
	// Writing only goes forward, so current position and end are the same: after 10 bytes,
	// SEEK_END with 0 gives 10.
	off_t to = seekMode == SEEK_SET ? position : fPosition + position;
	if (to != fPosition)
		return B_NOT_ALLOWED;
	return fPosition;
}

status_t BAtomicFile::Commit(const char* path, bool clobber)
{
	if (fStatus != B_OK)
		return fStatus;
	if (fCommitted || path == NULL)
		return B_BAD_VALUE;
	if (!fSynced) {
		status_t status = fFile.Sync();
		if (status != B_OK) {
			fStatus = status;
			Abandon();
			return status;
		}
		fFile.Unset();
		fSynced = true;
	}
	status_t status = fEntry.Rename(path, clobber);
	if (status == B_FILE_EXISTS && !clobber)
		return status;
	if (status != B_OK) {
		fStatus = status;
		Abandon();
		return status;
	}
	fCommitted = true;
	// fEntry now names the committed file, so with fMade still set the destructor would delete it.
	fMade = false;
	return B_OK;
}

void BAtomicFile::Abandon()
{
	fFile.Unset();
	if (fMade)
		fEntry.Remove();
	fMade = false;
	// An error recorded before the call is kept for the caller.
	if (fStatus == B_OK)
		fStatus = B_NO_INIT;
}
