#include "ITagScanner.h"

#include <stdlib.h>
#include <string.h>

#include "WnXmlStream.h"

// Large enough that a state file is read in few calls; what is not used is sought back over.
static const int32 kBlock = 64 * 1024;
// The bytes after what the buffer holds that a split in one pass may look at.
static const int32 kStop = 8;

ITagScanner::ITagScanner(WnXmlStream& stream)
    : fStream(stream), fBuffer(NULL), fCapacity(0), fLength(0), fConsumed(0), fAhead(false),
      fNulFree(true), fTag(NULL)
{
	BPositionIO* io = stream.Stream();
	// Reading ahead is only undone by seeking back.
	fAhead = io != NULL && stream.Reader() != NULL && io->Seek(0, SEEK_CUR) >= 0;
}

ITagScanner::~ITagScanner()
{
	Finish();
	ReleaseTag();
	free(fBuffer);
}

void ITagScanner::ReleaseTag()
{
	free(fTag);
	fTag = NULL;
	FreeVector(fNames);
	FreeVector(fValues);
}

void ITagScanner::GiveBack()
{
	off_t back = fLength - fConsumed;
	if (back > 0)
		fStream.Stream()->Seek(-back, SEEK_CUR);
	fLength = 0;
	fConsumed = 0;
}

void ITagScanner::Finish()
{
	if (fAhead)
		GiveBack();
	fAhead = false;
}

// Moves what is not consumed to the buffer's start and reads one more block after it: the
// bytes delivered, 0 at the end of the stream, or a negative error (B_NO_MEMORY when the
// buffer cannot grow).
ssize_t ITagScanner::Fill()
{
	if (fConsumed > 0) {
		memmove(fBuffer, fBuffer + fConsumed, fLength - fConsumed);
		fLength -= fConsumed;
		fConsumed = 0;
	}
	if (fLength > INT32_MAX - kBlock)
		return B_NO_MEMORY;
	if (fLength + kBlock > fCapacity) {
		int32 capacity = fCapacity == 0 ? kBlock : fCapacity;
		while (capacity < fLength + kBlock)
			capacity = capacity > INT32_MAX / 2 ? fLength + kBlock : capacity * 2;
		if (capacity > INT32_MAX - kStop)
			return B_NO_MEMORY;
		char* buffer = static_cast<char*>(realloc(fBuffer, capacity + kStop));
		if (buffer == NULL)
			return B_NO_MEMORY;
		fBuffer = buffer;
		fCapacity = capacity;
	}
	// What is held has lost bytes: the NUL that was there may be gone.
	if (!fNulFree)
		fNulFree = memchr(fBuffer, '\0', fLength) == NULL;
	ssize_t got = fStream.Stream()->Read(fBuffer + fLength, kBlock);
	if (got > 0) {
		if (fNulFree)
			fNulFree = memchr(fBuffer + fLength, '\0', got) == NULL;
		fLength += (int32)got;
	}
	// A ">" after what is held ends every split there; the bytes after it are looked at too.
	memset(fBuffer + fLength, '>', kStop);
	return got;
}

// A tag the stream's reader gave, split for the caller.
const ITagSplit* ITagScanner::Through(char* tag)
{
	fTag = tag;
	if (tag == NULL)
		return NULL;
	fSplit.SetName(tag, (uint32)strlen(tag));
	for (int32 i = 0; i < fNames.Count() && i < fValues.Count(); i++) {
		if (fSplit.AddPair(fNames[i], (uint32)strlen(fNames[i]), fValues[i],
		                   (uint32)strlen(fValues[i])) != B_OK)
			break;
	}
	return &fSplit;
}

// The first "<" in [from, end), or NULL. The next tag mostly starts within a few bytes (a line
// end and indentation, or none at all), too near for memchr to pay.
static inline const char* find_open(const char* from, const char* end)
{
	const char* near = end - from > 8 ? from + 8 : end;
	for (; from < near; from++) {
		if (*from == '<')
			return from;
	}
	return from < end ? static_cast<const char*>(memchr(from, '<', end - from)) : NULL;
}

const ITagSplit* ITagScanner::Next()
{
	if (fTag != NULL || !fNames.IsEmpty() || !fValues.IsEmpty())
		ReleaseTag();
	if (!fAhead)
		return Through(fStream.ReadNextTag(&fNames, &fValues));

	// Every byte up to and including the next "<" is consumed.
	while (true) {
		const char* open = find_open(fBuffer + fConsumed, fBuffer + fLength);
		if (open != NULL) {
			fConsumed = (int32)(open - fBuffer) + 1;
			break;
		}
		fLength = 0;
		fConsumed = 0;
		ssize_t got = Fill();
		if (got == 0)
			return NULL;
		if (got < 0) {
			// Nothing is held: the stream stands where a search for "<" goes on.
			fAhead = false;
			return Through(fStream.ReadNextTag(&fNames, &fValues));
		}
	}

	// The tag text runs to the next ">", which is consumed too. Where the buffer holds no NUL
	// it is split on the way to it.
	int32 searched = fConsumed;
	if (fNulFree) {
		int32 length = fSplit.SplitTag(fBuffer + fConsumed, fBuffer + fLength);
		if (length >= 0) {
			fConsumed += length + 1;
			return &fSplit;
		}
		searched = fLength;
	}
	const char* close;
	while (true) {
		close = fLength > searched
		            ? static_cast<const char*>(memchr(fBuffer + searched, '>', fLength - searched))
		            : NULL;
		if (close != NULL)
			break;
		searched = fLength - fConsumed;
		ssize_t got = Fill();
		searched += fConsumed;
		if (got == 0) {
			fConsumed = fLength;
			return NULL;
		}
		if (got < 0) {
			// The "<" is consumed; the stream's reader reads the tag text from right after it.
			GiveBack();
			fAhead = false;
			char* text = fStream.ReadUpTo(">");
			return Through(text != NULL ? fStream.FormatTag(text, &fNames, &fValues) : NULL);
		}
	}
	char* text = fBuffer + fConsumed;
	uint32 length = (uint32)(close - text);
	fConsumed = (int32)(close - fBuffer) + 1;
	// A NUL ends the tag's text, as it ends the C string the stream's reader makes of it.
	if (!fNulFree) {
		const void* nul = memchr(text, '\0', length);
		if (nul != NULL)
			length = (uint32)(static_cast<const char*>(nul) - text);
	}
	fSplit.Split(text, length, true);
	return &fSplit;
}
