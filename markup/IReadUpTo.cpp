#include "IReadUpTo.h"

#include <stdlib.h>
#include <string.h>

IReadUpTo::IReadUpTo(BPositionIO* stream)
    : fStream(stream), fBuffer(NULL), fCapacity(0), fLength(0), fTerminator(NULL),
      fTerminatorLength(0)
{
}

IReadUpTo::~IReadUpTo()
{
	free(fBuffer);
}

status_t IReadUpTo::GrowBuffer(int32 needed)
{
	if (fCapacity == 0) {
		char* buffer = static_cast<char*>(malloc(256));
		if (buffer == NULL)
			return B_NO_MEMORY;
		fBuffer = buffer;
		fCapacity = 256;
	}
	while (needed > fCapacity) {
		if (needed > INT32_MAX / 2)
			return B_NO_MEMORY;
		int32 capacity = fCapacity * 2;
		if (capacity < needed)
			capacity = needed * 2;
		char* buffer = static_cast<char*>(realloc(fBuffer, capacity));
		if (buffer == NULL)
			return B_NO_MEMORY;
		fBuffer = buffer;
		fCapacity = capacity;
	}
	return B_OK;
}

char* IReadUpTo::EndString(const char* terminator)
{
	if (fStream == NULL || terminator == NULL || terminator[0] == '\0')
		return NULL;
	fTerminator = terminator;
	fTerminatorLength = (int32)strlen(terminator);
	fLength = 0;

	const int32 length = fTerminatorLength;
	int32 next = 0; // the first start position not yet examined
	while (true) {
		if (fLength > INT32_MAX - length || GrowBuffer(fLength + length) != B_OK)
			return NULL;
		ssize_t got = fStream->Read(fBuffer + fLength, length);
		if (got <= 0)
			return NULL;
		fLength += (int32)got;
		for (; next + length <= fLength; next++) {
			if (fBuffer[next] != fTerminator[0] || memcmp(fBuffer + next, fTerminator, length) != 0)
				continue;
			// Leave the stream right after the terminator's first byte.
			off_t back = fLength - (next + 1);
			if (back > 0)
				fStream->Seek(-back, SEEK_CUR);
			char* result = static_cast<char*>(malloc(next + 1));
			if (result == NULL)
				return NULL;
			memcpy(result, fBuffer, next);
			result[next] = '\0';
			return result;
		}
	}
}
