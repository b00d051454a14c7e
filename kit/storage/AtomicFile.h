#ifndef _ATOMIC_FILE_H
#define _ATOMIC_FILE_H

#include <DataIO.h>
#include <Entry.h>
#include <File.h>
#include <Path.h>

// A new file, readable and writable by its owner only, that appears in its place whole or not
// at all. It is made under a name of its own in the folder it will live in (the prefix and
// eight hex digits, never a name that exists), written forward through the file's buffer, and
// put in place by Commit(): the data is synced to the disk first, then the file is renamed.
// The first failed write sticks: every later one and Commit() fail with it. A file that is not
// committed is removed when the object goes.
class BAtomicFile : public BPositionIO
{
public:
	BAtomicFile();
	virtual ~BAtomicFile();

	// Makes the new file in folder; type, when given, is its MIME type (a file system without
	// attributes keeps none, which is no failure).
	status_t SetTo(const char* folder, const char* prefix, const char* type = NULL);
	status_t InitCheck() const { return fStatus; }

	virtual ssize_t Write(const void* buffer, size_t size);
	// Only at the end of what was written: the file is written forward.
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
	// Nothing is read back: B_NOT_ALLOWED.
	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
	// Only to where the writing stands.
	virtual off_t Seek(off_t position, uint32 seekMode);
	virtual off_t Position() const { return fPosition; }

	// Syncs the file and renames it to path. Without clobber a file at path makes it fail
	// with B_FILE_EXISTS, and the new file stays for another Commit(); any other failure
	// removes it.
	status_t Commit(const char* path, bool clobber = true);
	// Removes the new file now.
	void Abandon();

private:
	BAtomicFile(const BAtomicFile&);
	BAtomicFile& operator=(const BAtomicFile&);

	BFile fFile;
	BPath fPath;
	BEntry fEntry;
	status_t fStatus;
	off_t fPosition;
	// The new file is there, not yet committed.
	bool fMade;
	bool fSynced;
	bool fCommitted;
};

#endif
