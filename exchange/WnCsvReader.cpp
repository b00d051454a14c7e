/*
 * Splits CSV bytes into records, one per NextRecord call, without copying the input, which must
 * outlive the reader. NextRecord picks ReadQuoted or ReadPlain by each field's first byte; both
 * append text with Put, close the field with EndField and say whether the record ended. The line
 * count moves along with the position, and a problem, once met, is returned by each later call.
 */
#include "WnCsvReader.h"

#include <Growth.h>

#include <stdlib.h>
#include <string.h>

WnCsvReader::WnCsvReader(const char* data, size_t length)
    : fData(data), fLength(length), fPosition(0), fLine(1), fRecordLine(1), fProblem(kNone),
      fBuffer(NULL), fUsed(0), fCapacity(0), fOffsets(NULL), fCount(0), fOffsetCapacity(0)
{
	if (fLength >= 3 && memcmp(fData, "\xEF\xBB\xBF", 3) == 0)
		fPosition = 3;
}

WnCsvReader::~WnCsvReader()
{
	free(fBuffer);
	free(fOffsets);
}

status_t WnCsvReader::Fail(Problem problem)
{
	fProblem = problem;
	return problem == kNoMemory ? B_NO_MEMORY : B_BAD_VALUE;
}

bool WnCsvReader::Put(const char* bytes, size_t length)
{
	// One byte more than is copied, so that an empty piece asks for a buffer too.
	if (grow_buffer(&fBuffer, &fCapacity, fUsed + length + 1, 256) != B_OK)
		return false;
	memcpy(fBuffer + fUsed, bytes, length);
	fUsed += length;
	return true;
}

bool WnCsvReader::EndField()
{
	if (!Put("", 1))
		return false;
	// Entry fCount + 1 is about to be written, which takes fCount + 2 entries. The fields "ab" and
	// "c" give the offsets 0, 3 and 5; FieldLengthAt takes off the NUL, so the first is 3 - 0 - 1
	// = 2 long.
	if (grow_buffer(&fOffsets, &fOffsetCapacity, (size_t)fCount + 2, 16) != B_OK)
		return false;
	fCount++;
	fOffsets[fCount] = fUsed;
	return true;
}

void WnCsvReader::CountLines(size_t start, size_t end)
{
	const char* from = fData + start;
	const char* to = fData + end;
	for (const char* at = from; (at = (const char*)memchr(at, '\n', to - at)) != NULL; at++)
		fLine++;
	// A carriage return alone ends a line too.
	for (const char* at = from; (at = (const char*)memchr(at, '\r', to - at)) != NULL; at++) {
		// In CRLF the line feed was counted above, so its carriage return is not.
		if (at + 1 >= to || at[1] != '\n')
			fLine++;
	}
}

bool WnCsvReader::SkipLineEnd()
{
	if (fPosition < fLength && fData[fPosition] == '\r') {
		fPosition++;
		if (fPosition < fLength && fData[fPosition] == '\n')
			fPosition++;
	} else if (fPosition < fLength && fData[fPosition] == '\n') {
		fPosition++;
	} else {
		return false;
	}
	fLine++;
	return true;
}

status_t WnCsvReader::NextRecord()
{
	if (fProblem != kNone)
		return fProblem == kNoMemory ? B_NO_MEMORY : B_BAD_VALUE;
	fCount = 0;
	fUsed = 0;
	// A line end at the very end of the data therefore starts no further record.
	if (fPosition >= fLength)
		return B_ENTRY_NOT_FOUND;
	// Called just to have fOffsets allocated, since fOffsets[0] is written before any field is
	// read; the count and length it leaves are reset below.
	if (fOffsets == NULL && !EndField())
		return Fail(kNoMemory);
	fCount = 0;
	fUsed = 0;
	fOffsets[0] = 0;
	fRecordLine = fLine;
	bool endOfRecord = false;
	// After a comma the loop runs again even at the end of the data, so "a," gives two fields, the
	// second empty.
	while (!endOfRecord) {
		status_t status = fPosition < fLength && fData[fPosition] == '"' ? ReadQuoted(&endOfRecord)
		                                                                 : ReadPlain(&endOfRecord);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

status_t WnCsvReader::ReadPlain(bool* endOfRecord)
{
	// The bytes that end a plain field.
	static const struct Stops
	{
		bool at[256];
		Stops() : at()
		{
			at[(unsigned char)','] = at[(unsigned char)'\n'] = at[(unsigned char)'\r'] = true;
		}
	} stops;
	size_t start = fPosition;
	while (fPosition < fLength && !stops.at[(unsigned char)fData[fPosition]])
		fPosition++;
	if (!Put(fData + start, fPosition - start) || !EndField())
		return Fail(kNoMemory);
	if (fPosition < fLength && fData[fPosition] == ',') {
		fPosition++;
		*endOfRecord = false;
	} else {
		// Returns false at the end of the data, which ends the record just as a line end does.
		SkipLineEnd();
		*endOfRecord = true;
	}
	return B_OK;
}

status_t WnCsvReader::ReadQuoted(bool* endOfRecord)
{
	// Kept because CountLines moves fLine on through the field, while an unclosed quote is
	// reported at the line where it opened.
	int32 startLine = fLine;
	fPosition++;
	for (;;) {
		// Copies up to the next quote in one piece.
		const char* quote = (const char*)memchr(fData + fPosition, '"', fLength - fPosition);
		size_t end = quote != NULL ? (size_t)(quote - fData) : fLength;
		CountLines(fPosition, end);
		if (!Put(fData + fPosition, end - fPosition))
			return Fail(kNoMemory);
		if (quote == NULL) {
			fPosition = fLength;
			fLine = startLine;
			return Fail(kUnterminatedQuote);
		}
		fPosition = end + 1;
		// A doubled quote stands for one: "a""b" is put together from a, a single quote and b.
		if (fPosition < fLength && fData[fPosition] == '"') {
			if (!Put("\"", 1))
				return Fail(kNoMemory);
			fPosition++;
			continue;
		}
		break;
	}
	if (!EndField())
		return Fail(kNoMemory);
	if (fPosition >= fLength) {
		*endOfRecord = true;
	} else if (fData[fPosition] == ',') {
		fPosition++;
		*endOfRecord = false;
	} else if (SkipLineEnd()) {
		*endOfRecord = true;
	} else {
		// fLine has counted the breaks inside the field, so the problem is reported at the closing
		// quote's line.
		return Fail(kTextAfterQuote);
	}
	return B_OK;
}
