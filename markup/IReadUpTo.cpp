#include "IReadUpTo.h"

#include "CharRules.h"

#include <Growth.h>

#include <stdlib.h>
#include <string.h>

// Block sizes for reading ahead. The first read of a call is sized after what the previous
// call consumed, so that a document of like tags reads little more than it uses.
static const int32 kMinChunk = 32;
static const int32 kMaxChunk = 4096;

IReadUpTo::IReadUpTo(BPositionIO* stream)
    : fStream(stream), fBuffer(NULL), fCapacity(0), fLength(0), fTerminator(NULL),
      fTerminatorLength(0), fConsumed(0), fAhead(false), fChunk(kMinChunk), fLastConsumed(0),
      fFailure(B_OK), fEndedEarly(false), fSkippedText(false), fResultLength(0), fExpected(NULL),
      fExpectedLength(0), fExpectedMet(0)
{
}

IReadUpTo::~IReadUpTo()
{
	free(fBuffer);
}

status_t IReadUpTo::GrowBuffer(int32 needed)
{
	if (needed < 0)
		return B_BAD_VALUE;
	return grow_buffer(&fBuffer, &fCapacity, needed, 256);
}

void IReadUpTo::BeginCall()
{
	fLength = 0;
	fConsumed = 0;
	fFailure = B_OK;
	fEndedEarly = false;
	fSkippedText = false;
	fResultLength = 0;
	fExpectedMet = 0;
	// Reading ahead is only undone by seeking back, so only a stream that can seek gets it.
	fAhead = fStream->Seek(0, SEEK_CUR) >= 0;
	int32 chunk = fLastConsumed + fLastConsumed / 2 + 16;
	fChunk = chunk < kMinChunk ? kMinChunk : chunk > kMaxChunk ? kMaxChunk : chunk;
}

void IReadUpTo::EndCall()
{
	off_t back = fLength - fConsumed;
	if (back > 0)
		fStream->Seek(-back, SEEK_CUR);
	fLastConsumed = fConsumed;
	fLength = 0;
	fConsumed = 0;
	// Only the call right after the one that set them passes over the expected bytes.
	fExpected = NULL;
	fExpectedLength = 0;
}

static inline bool is_blank_or_line_end(char c)
{
	return IsMarkupBlank(c) || c == '\n';
}

// Notes whether the bytes passed over hold more than blanks and line feeds; the expected
// bytes, where they come first, count as blanks.
void IReadUpTo::CheckSkipped(const char* from, const char* to)
{
	const char* at = from;
	for (; at < to && fExpectedMet < fExpectedLength; at++) {
		if (*at == fExpected[fExpectedMet]) {
			fExpectedMet++;
			continue;
		}
		// What was taken for the expected bytes was not them.
		if (fExpectedMet > 0)
			fSkippedText = true;
		fExpectedMet = fExpectedLength;
		break;
	}
	if (fSkippedText)
		return;
	for (; at < to; at++) {
		if (!is_blank_or_line_end(*at)) {
			fSkippedText = true;
			return;
		}
	}
}

// Reads more bytes after the fLength held. Without reading ahead, or once a block read has
// failed, it reads as a reader of steps of step bytes from base would: up to the end of the
// current step, so that a failure is met at the same byte. The bytes delivered, 0 at the end
// of the stream, or a negative error.
ssize_t IReadUpTo::Fill(int32 step, int32 base)
{
	int32 held = fLength - base;
	int32 rest = step - held % step;
	// Blocks end where a step would, so that a read failing on a byte fails for the block
	// that holds it just as for the step that holds it.
	int32 size = fChunk;
	if (size > INT32_MAX - step - held)
		fAhead = false;
	else if ((held + size) % step != 0)
		size += step - (held + size) % step;
	if (fAhead) {
		if (fLength > INT32_MAX - size || GrowBuffer(fLength + size) != B_OK)
			fAhead = false;
	}
	if (fAhead) {
		ssize_t got = fStream->Read(fBuffer + fLength, size);
		if (got > 0) {
			fLength += (int32)got;
			if (fChunk < kMaxChunk)
				fChunk *= 2;
			return got;
		}
		if (got == 0)
			return 0;
		// A block may fail where smaller reads before its bad byte would not.
		fAhead = false;
	}
	if (fLength > INT32_MAX - rest || GrowBuffer(fLength + rest) != B_OK)
		return B_NO_MEMORY;
	ssize_t got = fStream->Read(fBuffer + fLength, rest);
	if (got > 0)
		fLength += (int32)got;
	return got;
}

int32 IReadUpTo::SkipInWindow(char c)
{
	while (true) {
		const void* hit =
		    fLength > fConsumed ? memchr(fBuffer + fConsumed, c, fLength - fConsumed) : NULL;
		if (hit != NULL) {
			CheckSkipped(fBuffer + fConsumed, static_cast<const char*>(hit));
			fConsumed = (int32)(static_cast<const char*>(hit) - fBuffer) + 1;
			return 0;
		}
		CheckSkipped(fBuffer + fConsumed, fBuffer + fLength);
		// What was skipped is consumed for good; the buffer starts over.
		fLength = 0;
		fConsumed = 0;
		ssize_t got = Fill(1, 0);
		if (got <= 0) {
			if (got < 0)
				fFailure = (status_t)got;
			return -1;
		}
	}
}

char* IReadUpTo::EndInWindow(const char* terminator)
{
	fTerminator = terminator;
	fTerminatorLength = (int32)strlen(terminator);
	const int32 length = fTerminatorLength;

	// The text starts at the buffer's start.
	if (fConsumed > 0) {
		memmove(fBuffer, fBuffer + fConsumed, fLength - fConsumed);
		fLength -= fConsumed;
		fConsumed = 0;
	}
	int32 next = 0; // the first start position not yet examined
	while (true) {
		while (next + length <= fLength) {
			const void* hit = memchr(fBuffer + next, fTerminator[0], fLength - length + 1 - next);
			if (hit == NULL) {
				next = fLength - length + 1;
				break;
			}
			next = (int32)(static_cast<const char*>(hit) - fBuffer);
			if (memcmp(fBuffer + next, fTerminator, length) != 0) {
				next++;
				continue;
			}
			// Consumed up to and including the terminator's first byte.
			fConsumed = next + 1;
			char* result = static_cast<char*>(malloc(next + 1));
			if (result == NULL) {
				fFailure = B_NO_MEMORY;
				return NULL;
			}
			memcpy(result, fBuffer, next);
			result[next] = '\0';
			fResultLength = next;
			return result;
		}
		ssize_t got = Fill(length, 0);
		if (got <= 0) {
			if (got == 0)
				fEndedEarly = true;
			else
				fFailure = (status_t)got;
			fConsumed = fLength;
			return NULL;
		}
	}
}

char* IReadUpTo::EndString(const char* terminator)
{
	if (fStream == NULL || terminator == NULL || terminator[0] == '\0')
		return NULL;
	BeginCall();
	char* result = EndInWindow(terminator);
	EndCall();
	return result;
}

int32 IReadUpTo::SkipPast(char c)
{
	if (fStream == NULL)
		return -1;
	BeginCall();
	int32 result = SkipInWindow(c);
	EndCall();
	return result;
}

char* IReadUpTo::NextTag()
{
	if (fStream == NULL)
		return NULL;
	BeginCall();
	char* result = SkipInWindow('<') == 0 ? EndInWindow(">") : NULL;
	EndCall();
	return result;
}
