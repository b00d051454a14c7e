#include <DataIO.h>

#include <Growth.h>

#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

BDataIO::BDataIO() {}

BDataIO::~BDataIO() {}

BPositionIO::BPositionIO() {}

BPositionIO::~BPositionIO() {}

ssize_t BPositionIO::Read(void* buffer, size_t size)
{
	off_t position = Position();
	ssize_t result = ReadAt(position, buffer, size);
	if (result > 0)
		Seek(position + result, SEEK_SET);
	return result;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
	off_t position = Position();
	ssize_t result = WriteAt(position, buffer, size);
	if (result > 0)
		Seek(position + result, SEEK_SET);
	return result;
}

off_t seek_target(off_t position, uint32 seekMode, off_t current, off_t length)
{
	off_t target;
	switch (seekMode) {
	case SEEK_SET:
		target = position;
		break;
	case SEEK_CUR:
		target = current + position;
		break;
	case SEEK_END:
		target = length + position;
		break;
	default:
		return B_BAD_VALUE;
	}
	if (target < 0)
		return B_BAD_VALUE;
	return target;
}

// #pragma mark - BMemoryIO

BMemoryIO::BMemoryIO(void* buffer, size_t length)
    : fReadOnly(false), fBuffer(static_cast<char*>(buffer)), fLength(length), fPosition(0)
{
}

BMemoryIO::BMemoryIO(const void* buffer, size_t length)
    : fReadOnly(true), fBuffer(const_cast<char*>(static_cast<const char*>(buffer))),
      fLength(length), fPosition(0)
{
}

BMemoryIO::~BMemoryIO() {}

ssize_t BMemoryIO::ReadAt(off_t position, void* buffer, size_t size)
{
	if (buffer == NULL || position < 0)
		return B_BAD_VALUE;
	if ((size_t)position >= fLength)
		return 0;
	size_t available = fLength - (size_t)position;
	if (size > available)
		size = available;
	memcpy(buffer, fBuffer + position, size);
	return (ssize_t)size;
}

ssize_t BMemoryIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (buffer == NULL || position < 0)
		return B_BAD_VALUE;
	// The buffer is the caller's and cannot grow: what does not fit is not written.
	if ((size_t)position >= fLength)
		return 0;
	size_t room = fLength - (size_t)position;
	if (size > room)
		size = room;
	memcpy(fBuffer + position, buffer, size);
	return (ssize_t)size;
}

off_t BMemoryIO::Seek(off_t position, uint32 seekMode)
{
	off_t target = seek_target(position, seekMode, fPosition, (off_t)fLength);
	if (target < 0)
		return target;
	fPosition = target;
	return fPosition;
}

off_t BMemoryIO::Position() const
{
	return fPosition;
}

// #pragma mark - BMallocIO

// The buffer grows by whole blocks.
static const size_t kBlockSize = 256;

// From this size on the buffer is a mapping of its own, which grows without a copy and in huge
// pages where the system gives them: a large document then costs neither the copies of each
// growth nor a page fault per 4 KB of it.
static const size_t kMapSize = 1 << 20;
static const size_t kMapBlock = 2 << 20;

BMallocIO::BMallocIO() : fMallocSize(0), fLength(0), fData(NULL), fPosition(0), fMapped(false) {}

BMallocIO::~BMallocIO()
{
	if (fMapped)
		munmap(fData, fMallocSize);
	else
		free(fData);
}

ssize_t BMallocIO::ReadAt(off_t position, void* buffer, size_t size)
{
	if (buffer == NULL || position < 0)
		return B_BAD_VALUE;
	if ((size_t)position >= fLength)
		return 0;
	size_t available = fLength - (size_t)position;
	if (size > available)
		size = available;
	memcpy(buffer, fData + position, size);
	return (ssize_t)size;
}

// The position is this stream's own: no calls to find it and to move it, which the writer's
// many small writes would pay for each.
ssize_t BMallocIO::Write(const void* buffer, size_t size)
{
	ssize_t result = WriteAt(fPosition, buffer, size);
	if (result > 0)
		fPosition += result;
	return result;
}

ssize_t BMallocIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (buffer == NULL || position < 0)
		return B_BAD_VALUE;
	if (size == 0)
		return 0;
	size_t end = (size_t)position + size;
	if (end > fLength) {
		// Bytes about to be written over need no clearing, only a gap before them.
		if (end > fMallocSize) {
			status_t status = Grow(end);
			if (status != B_OK)
				return status;
		}
		if ((size_t)position > fLength)
			memset(fData + fLength, 0, (size_t)position - fLength);
		fLength = end;
	}
	memcpy(fData + position, buffer, size);
	return (ssize_t)size;
}

off_t BMallocIO::Seek(off_t position, uint32 seekMode)
{
	off_t target = seek_target(position, seekMode, fPosition, (off_t)fLength);
	if (target < 0)
		return target;
	fPosition = target;
	return fPosition;
}

off_t BMallocIO::Position() const
{
	return fPosition;
}

status_t BMallocIO::Grow(size_t size)
{
	// Grow geometrically so that a document written piece by piece costs linear time.
	size_t newSize = grown_capacity(fMallocSize, size, 0, SIZE_MAX);
	if (newSize < kMapSize) {
		newSize = (newSize + kBlockSize - 1) / kBlockSize * kBlockSize;
		char* data = static_cast<char*>(realloc(fData, newSize));
		if (data == NULL)
			return B_NO_MEMORY;
		fData = data;
		fMallocSize = newSize;
		return B_OK;
	}
	if (newSize > SIZE_MAX - kMapBlock)
		return B_NO_MEMORY;
	newSize = (newSize + kMapBlock - 1) / kMapBlock * kMapBlock;
	void* data;
	if (fMapped) {
		data = mremap(fData, fMallocSize, newSize, MREMAP_MAYMOVE);
	} else {
		data = mmap(NULL, newSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (data != MAP_FAILED && fLength > 0)
			memcpy(data, fData, fLength);
	}
	if (data == MAP_FAILED)
		return B_NO_MEMORY;
	// Only a hint: without huge pages the mapping works all the same.
	madvise(data, newSize, MADV_HUGEPAGE);
	if (!fMapped)
		free(fData);
	fData = static_cast<char*>(data);
	fMallocSize = newSize;
	fMapped = true;
	return B_OK;
}

const void* BMallocIO::Buffer() const
{
	return fData;
}

size_t BMallocIO::BufferLength() const
{
	return fLength;
}
