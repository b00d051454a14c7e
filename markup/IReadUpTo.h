#ifndef I_READ_UP_TO_H
#define I_READ_UP_TO_H

#include <DataIO.h>

// The reader's read-ahead buffer: reads until a terminator has gone by and hands back what
// came before it. The storage is kept from call to call, so a document costs allocations
// only for its longest tag or text.
//
// A stream that can seek is read in blocks; what a call reads beyond the bytes it consumes is
// sought back over before it returns, so after every call the stream stands exactly where a
// reader of single bytes would have left it, and nothing is carried to the next call. A stream
// that cannot seek is read in the small steps that need no seeking back.
class IReadUpTo
{
public:
	explicit IReadUpTo(BPositionIO* stream);
	~IReadUpTo();

	status_t GrowBuffer(int32 needed);
	// A new malloc'd string with the bytes before terminator, or NULL when the stream ends
	// (or fails) first. The stream is left just after the terminator's first byte.
	char* EndString(const char* terminator);
	// 0 after consuming every byte up to and including the first c; -1 when the stream ends
	// or fails first, the bytes read staying consumed.
	int32 SkipPast(char c);
	// SkipPast('<') and then EndString(">"), in one read-ahead: the text of the next tag.
	char* NextTag();

	// What the last call met besides its result. Failure: why it gave none, B_OK for the end of
	// the stream, else B_NO_MEMORY or the stream's read error. EndedEarly: the stream ended
	// after the terminator's search began (inside a tag, or before an element's end tag).
	// SkippedText: the bytes it passed over on the way to a "<" held more than blanks and line
	// feeds. ResultLength: the bytes of the last result, which a NUL among them makes longer
	// than the string.
	status_t Failure() const { return fFailure; }
	bool EndedEarly() const { return fEndedEarly; }
	bool SkippedText() const { return fSkippedText; }
	int32 ResultLength() const { return fResultLength; }
	// The next call passes over these bytes, when they come first, as blanks: the rest of an
	// end tag that EndString stopped in. The bytes stay the caller's until that call.
	void ExpectNext(const char* bytes, int32 length)
	{
		fExpected = bytes;
		fExpectedLength = length;
	}
	// The bytes the next call would pass over as blanks, handed to a reader that reads on in
	// its stead (their length in *length, 0 when none); this reader then expects none.
	const char* TakeExpected(int32* length)
	{
		const char* expected = fExpected;
		*length = fExpectedLength;
		fExpected = NULL;
		fExpectedLength = 0;
		return expected;
	}

	int32 Capacity() const { return fCapacity; }

private:
	IReadUpTo(const IReadUpTo&);
	IReadUpTo& operator=(const IReadUpTo&);

	void BeginCall();
	void EndCall();
	ssize_t Fill(int32 step, int32 base);
	int32 SkipInWindow(char c);
	char* EndInWindow(const char* terminator);
	void CheckSkipped(const char* from, const char* to);

	BPositionIO* fStream;
	char* fBuffer;
	int32 fCapacity;
	int32 fLength;
	const char* fTerminator;
	int32 fTerminatorLength;
	// The first byte of fBuffer this call has not consumed; the bytes from it to fLength are
	// given back to the stream when the call ends.
	int32 fConsumed;
	bool fAhead;
	int32 fChunk;
	int32 fLastConsumed;
	status_t fFailure;
	bool fEndedEarly;
	bool fSkippedText;
	int32 fResultLength;
	// The bytes the next skip takes as blanks, and how many of them it has met.
	const char* fExpected;
	int32 fExpectedLength;
	int32 fExpectedMet;
};

#endif
