#ifndef WN_WIPING_IO_H
#define WN_WIPING_IO_H

#include <DataIO.h>

// A stream over a buffer of its own for a plain document: like BMallocIO it grows as it is
// written, but its buffer is guarded memory (fenced by pages that cannot be touched, kept out of
// swap where the system's lock limit allows) and no byte of it is let go unwiped: not when it
// grows, not on Wipe, not when the stream goes.
class WnWipingIO : public BPositionIO
{
public:
	WnWipingIO();
	virtual ~WnWipingIO();

	// Writes at the position and advances it, without a call to find it.
	virtual ssize_t Write(const void* buffer, size_t size);
	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
	virtual off_t Seek(off_t position, uint32 seekMode);
	virtual off_t Position() const;

	// Room for size bytes in all, so that a document of a known length is written without the
	// copies of growing.
	status_t Reserve(size_t size);
	// The length becomes size: bytes beyond it are wiped, new ones are zeros.
	status_t SetSize(size_t size);
	// Every byte wiped, the stream empty and at 0; its memory is kept for what comes next.
	void Wipe();

	const void* Buffer() const { return fData; }
	void* Buffer() { return fData; }
	size_t BufferLength() const { return fLength; }

private:
	WnWipingIO(const WnWipingIO&);
	WnWipingIO& operator=(const WnWipingIO&);

	status_t Grow(size_t capacity);

	char* fData;
	size_t fCapacity;
	size_t fLength;
	off_t fPosition;
};

#endif
