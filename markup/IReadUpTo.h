#ifndef I_READ_UP_TO_H
#define I_READ_UP_TO_H

#include <DataIO.h>

// The reader's read-ahead buffer: reads until a terminator has gone by and hands back what
// came before it. The storage is kept from call to call, so a document costs allocations
// only for its longest tag or text.
class IReadUpTo
{
public:
	explicit IReadUpTo(BPositionIO* stream);
	~IReadUpTo();

	status_t GrowBuffer(int32 needed);
	// A new malloc'd string with the bytes before terminator, or NULL when the stream ends
	// (or fails) first. The stream is left just after the terminator's first byte.
	char* EndString(const char* terminator);

	int32 Capacity() const { return fCapacity; }

private:
	IReadUpTo(const IReadUpTo&);
	IReadUpTo& operator=(const IReadUpTo&);

	BPositionIO* fStream;
	char* fBuffer;
	int32 fCapacity;
	int32 fLength;
	const char* fTerminator;
	int32 fTerminatorLength;
};

#endif
