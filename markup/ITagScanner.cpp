#include "ITagScanner.h"

#include <Growth.h>

#include <stdlib.h>
#include <string.h>

#include "WnReadReport.h"
#include "WnXmlStream.h"

// Large enough that a state file is read in few calls; what is not used is sought back over.
static const int32 kBlock = 64 * 1024;
// The bytes after what the buffer holds that a split in one pass may look at.
static const int32 kStop = 8;

ITagScanner::ITagScanner(WnXmlStream& stream)
    : fStream(stream), fBuffer(NULL), fCapacity(0), fLength(0), fConsumed(0), fAhead(false),
      fNulFree(true), fReport(stream.ReadReport()), fSkippedText(false), fExpected(NULL),
      fExpectedLength(0), fTag(NULL)
{
	BPositionIO* io = stream.Stream();
	// Reading ahead is only undone by seeking back.
	fAhead = io != NULL && stream.Reader() != NULL && io->Seek(0, SEEK_CUR) >= 0;
	fSplit.SetReport(fReport);
	if (fAhead)
		fExpected = stream.Reader()->TakeExpected(&fExpectedLength);
}

ITagScanner::~ITagScanner()
{
	Finish();
	ReleaseTag();
	free(fBuffer);
}

// Text met on the way to the "<" just found, or to the end: one place more.
void ITagScanner::NoteSkippedText()
{
	if (fSkippedText && fReport != NULL)
		fReport->Add(WnReadReport::kText);
	fSkippedText = false;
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
		size_t capacity = grown_capacity(fCapacity, fLength + kBlock, kBlock, INT32_MAX - kStop);
		if (capacity == 0)
			return B_NO_MEMORY;
		char* buffer = static_cast<char*>(realloc(fBuffer, capacity + kStop));
		if (buffer == NULL)
			return B_NO_MEMORY;
		fBuffer = buffer;
		fCapacity = (int32)capacity;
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
		                   (uint32)strlen(fValues[i])) != B_OK) {
			if (fReport != NULL)
				fReport->AddShortage();
			break;
		}
	}
	return &fSplit;
}

namespace {

// What a byte between two tags is: a blank or a line feed, the "<" of the next tag, or text.
enum
{
	kBetweenBlank = 0,
	kBetweenOpen = 1,
	kBetweenText = 2
};

struct BetweenBytes
{
	BetweenBytes()
	{
		memset(of, kBetweenText, sizeof(of));
		of[(unsigned char)' '] = of[(unsigned char)'\t'] = of[(unsigned char)'\r'] =
		    of[(unsigned char)'\n'] = kBetweenBlank;
		of[(unsigned char)'<'] = kBetweenOpen;
	}
	unsigned char of[256];
};

const BetweenBytes kBetween;

} // namespace

// The "<" of the next tag when it comes right away, or after a line end and the indentation, as
// the writer puts them; else NULL. Most tags are found here, at the cost of looking for the
// "<" alone. The ">" bytes that follow what the buffer holds end the search there.
static inline const char* near_open(const char* from, const char* end)
{
	if (from == end)
		return NULL;
	if (*from == '\n')
		from++;
	while (*from == '\t')
		from++;
	return *from == '<' ? from : NULL;
}

// Consumes every byte up to and including the next "<", noting whether any of them is neither
// a blank nor a line feed, and reading on as needed. kFound, kEnd at the stream's end, or
// kFellBack when a block read failed and the stream's reader was left to go on.
int32 ITagScanner::SeekOpen()
{
	while (true) {
		const char* from = fBuffer + fConsumed;
		const char* end = fBuffer + fLength;
		// A few bytes are looked at one by one; memchr pays only beyond.
		const char* near = end - from > 8 ? from + 8 : end;
		const char* open = NULL;
		for (; from < near; from++) {
			unsigned char kind = kBetween.of[(unsigned char)*from];
			if (kind == kBetweenOpen) {
				open = from;
				break;
			}
			if (kind == kBetweenText)
				fSkippedText = true;
		}
		if (open == NULL && from < end)
			open = static_cast<const char*>(memchr(from, '<', end - from));
		for (const char* at = from; !fSkippedText && at < (open != NULL ? open : end); at++) {
			if (kBetween.of[(unsigned char)*at] != kBetweenBlank)
				fSkippedText = true;
		}
		if (open != NULL) {
			fConsumed = (int32)(open - fBuffer) + 1;
			NoteSkippedText();
			return kFound;
		}
		fLength = 0;
		fConsumed = 0;
		ssize_t got = Fill();
		if (got == 0) {
			NoteSkippedText();
			return kEnd;
		}
		if (got < 0) {
			// Nothing is held: the stream stands where a search for "<" goes on. What was
			// passed over so far is told here, the rest by the stream's reader.
			NoteSkippedText();
			fAhead = false;
			return kFellBack;
		}
		// Only the first bytes read can be the rest of an end tag the stream's reader stopped in.
		if (fExpectedLength > 0) {
			if (fLength >= fExpectedLength && memcmp(fBuffer, fExpected, fExpectedLength) == 0)
				fConsumed = fExpectedLength;
			fExpectedLength = 0;
		}
	}
}

const ITagSplit* ITagScanner::Next()
{
	if (fTag != NULL || !fNames.IsEmpty() || !fValues.IsEmpty())
		ReleaseTag();
	if (!fAhead)
		return Through(fStream.ReadNextTag(&fNames, &fValues));

	// Every byte up to and including the next "<" is consumed.
	const char* open = near_open(fBuffer + fConsumed, fBuffer + fLength);
	if (open != NULL) {
		fConsumed = (int32)(open - fBuffer) + 1;
	} else {
		int32 found = SeekOpen();
		if (found == kEnd)
			return NULL;
		if (found == kFellBack)
			return Through(fStream.ReadNextTag(&fNames, &fValues));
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
			if (fReport != NULL)
				fReport->Add(WnReadReport::kCutShort);
			return NULL;
		}
		if (got < 0) {
			// The "<" is consumed; the stream's reader reads the tag text from right after it.
			GiveBack();
			fAhead = false;
			return Through(fStream.ReadTagRest(&fNames, &fValues));
		}
	}
	char* text = fBuffer + fConsumed;
	uint32 length = (uint32)(close - text);
	fConsumed = (int32)(close - fBuffer) + 1;
	// A NUL ends the tag's text, as it ends the C string the stream's reader makes of it.
	bool cut = false;
	if (!fNulFree) {
		const void* nul = memchr(text, '\0', length);
		if (nul != NULL) {
			length = (uint32)(static_cast<const char*>(nul) - text);
			cut = true;
		}
	}
	fSplit.Split(text, length, true);
	if (cut && fReport != NULL)
		fReport->AddInTag(WnReadReport::kValue, fSplit.Name().text, fSplit.Name().length);
	return &fSplit;
}
