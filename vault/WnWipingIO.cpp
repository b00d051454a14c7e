#include "WnWipingIO.h"

#include <Growth.h>

#include "sodium_ready.h"

#include <string.h>

// Sizes are rounded up to this, which keeps the guarded block's start aligned (libsodium puts
// the block's end against its fence page).
static const size_t kGrain = 64;
static const size_t kFirstCapacity = 4096;

WnWipingIO::WnWipingIO() : fData(NULL), fCapacity(0), fLength(0), fPosition(0) {}

WnWipingIO::~WnWipingIO()
{
	// sodium_free wipes the whole block before it lets it go.
	if (fData != NULL)
		sodium_free(fData);
}

ssize_t WnWipingIO::Write(const void* buffer, size_t size)
{
	ssize_t result = WriteAt(fPosition, buffer, size);
	if (result > 0)
		fPosition += result;
	return result;
}

ssize_t WnWipingIO::ReadAt(off_t position, void* buffer, size_t size)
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

ssize_t WnWipingIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (buffer == NULL || position < 0)
		return B_BAD_VALUE;
	if (size == 0)
		return 0;
	if ((size_t)position > SIZE_MAX - size || size > (size_t)SSIZE_MAX)
		return B_NO_MEMORY;
	size_t end = (size_t)position + size;
	if (end > fLength) {
		if (end > fCapacity) {
			// Geometric growth, so that a document written piece by piece costs linear time.
			status_t status = Grow(grown_capacity(fCapacity, end, kFirstCapacity, SIZE_MAX));
			if (status != B_OK)
				return status;
		}
		// Fresh guarded memory is not zeros: a gap before the bytes is cleared.
		if ((size_t)position > fLength)
			memset(fData + fLength, 0, (size_t)position - fLength);
		fLength = end;
	}
	memcpy(fData + position, buffer, size);
	return (ssize_t)size;
}

off_t WnWipingIO::Seek(off_t position, uint32 seekMode)
{
	off_t target = seek_target(position, seekMode, fPosition, (off_t)fLength);
	if (target < 0)
		return target;
	fPosition = target;
	return fPosition;
}

off_t WnWipingIO::Position() const
{
	return fPosition;
}

status_t WnWipingIO::Reserve(size_t size)
{
	if (size <= fCapacity)
		return B_OK;
	return Grow(size);
}

status_t WnWipingIO::SetSize(size_t size)
{
	if (size > fCapacity) {
		status_t status = Grow(size);
		if (status != B_OK)
			return status;
	}
	if (size > fLength)
		memset(fData + fLength, 0, size - fLength);
	else if (size < fLength)
		sodium_memzero(fData + size, fLength - size);
	fLength = size;
	return B_OK;
}

void WnWipingIO::Wipe()
{
	if (fData != NULL)
		sodium_memzero(fData, fLength);
	fLength = 0;
	fPosition = 0;
}

// A new block of about capacity bytes, the bytes moved over, the old block wiped as it is freed:
// growing leaves no copy behind, as realloc would.
status_t WnWipingIO::Grow(size_t capacity)
{
	if (!sodium_ready())
		return B_NO_MEMORY;
	if (capacity > SIZE_MAX - kGrain)
		return B_NO_MEMORY;
	capacity = (capacity + kGrain - 1) / kGrain * kGrain;
	char* data = static_cast<char*>(sodium_malloc(capacity));
	if (data == NULL)
		return B_NO_MEMORY;
	if (fLength > 0)
		memcpy(data, fData, fLength);
	if (fData != NULL)
		sodium_free(fData);
	fData = data;
	fCapacity = capacity;
	return B_OK;
}
