#ifndef _FILE_H
#define _FILE_H

#include <DataIO.h>
#include <Node.h>

// A regular file opened with one of the modes of StorageDefs.h. Reads and writes go through a
// small buffer of the file's own, so that a byte-at-a-time reader costs no system call per byte.
class BFile : public BNode, public BPositionIO
{
public:
	BFile();
	BFile(const char* path, uint32 openMode);
	virtual ~BFile(); // flushes what is buffered, then closes

	status_t SetTo(const char* path, uint32 openMode);
	void Unset();

	virtual ssize_t Read(void* buffer, size_t size);
	virtual ssize_t Write(const void* buffer, size_t size);
	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
	virtual off_t Seek(off_t position, uint32 seekMode);
	virtual off_t Position() const;
	status_t GetSize(off_t* size) const;

	// Writes out what is buffered, then fsyncs: the data is on the disk when it returns B_OK.
	status_t Sync();

private:
	bool IsReadable() const;
	bool IsWritable() const;
	// Writes out what is buffered; B_OK or the error of the first write that failed.
	status_t Flush();

	class Buffer;
	Buffer* fBuffer;
	uint32 fMode;
};

#endif
