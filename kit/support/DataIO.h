#ifndef _DATA_IO_H
#define _DATA_IO_H

#include <SupportDefs.h>

#include <stdio.h> // SEEK_SET, SEEK_CUR, SEEK_END

// A byte stream that reads and writes at its current position.
class BDataIO
{
public:
	BDataIO();
	virtual ~BDataIO();

	// Bytes delivered or written (0 at the end of a stream), or a negative error code.
	virtual ssize_t Read(void* buffer, size_t size) = 0;
	virtual ssize_t Write(const void* buffer, size_t size) = 0;

private:
	BDataIO(const BDataIO&);
	BDataIO& operator=(const BDataIO&);
};

// Where Seek(position, seekMode) lands on a stream of length bytes now at current, or
// B_BAD_VALUE for an unknown mode or a place before the start: the rule of every memory stream.
off_t seek_target(off_t position, uint32 seekMode, off_t current, off_t length);

// A byte stream with a position that can be moved and read or written at.
class BPositionIO : public BDataIO
{
public:
	BPositionIO();
	virtual ~BPositionIO();

	// Read and Write work at Position() and advance it.
	virtual ssize_t Read(void* buffer, size_t size);
	virtual ssize_t Write(const void* buffer, size_t size);

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;

	// The new position, or a negative error code. seekMode is SEEK_SET, SEEK_CUR or SEEK_END.
	virtual off_t Seek(off_t position, uint32 seekMode) = 0;
	virtual off_t Position() const = 0;
};

// A stream over a caller's fixed buffer; a read-only one when built on a const buffer.
class BMemoryIO : public BPositionIO
{
public:
	BMemoryIO(void* buffer, size_t length);
	BMemoryIO(const void* buffer, size_t length);
	virtual ~BMemoryIO();

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
	virtual off_t Seek(off_t position, uint32 seekMode);
	virtual off_t Position() const;

private:
	bool fReadOnly;
	char* fBuffer;
	size_t fLength;
	off_t fPosition;
};

// A stream over a buffer of its own that grows as it is written.
class BMallocIO : public BPositionIO
{
public:
	BMallocIO();
	virtual ~BMallocIO();

	// Writes at the position and advances it, as BPositionIO's, through WriteAt.
	virtual ssize_t Write(const void* buffer, size_t size);
	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
	virtual off_t Seek(off_t position, uint32 seekMode);
	virtual off_t Position() const;

	const void* Buffer() const;
	size_t BufferLength() const;

private:
	// Makes room for at least size bytes.
	status_t Grow(size_t size);

	size_t fMallocSize;
	size_t fLength;
	char* fData;
	off_t fPosition;
	// fData is a mapping of its own rather than from malloc.
	bool fMapped;
};

#endif
