#ifndef WN_CSV_READER_H
#define WN_CSV_READER_H

#include <SupportDefs.h>

// Reads comma-separated records from bytes held in memory, as RFC 4180 has them: fields in
// double quotes may hold commas, line breaks and doubled quotes; records end in CRLF or LF; a
// UTF-8 byte order mark at the start is passed over. A quote inside a field that does not begin
// with one is taken as it is. The fields of the record read last are lent until the next one.
class WnCsvReader
{
public:
	enum Problem
	{
		kNone = 0,
		kUnterminatedQuote, // a quoted field runs to the end of the data
		kTextAfterQuote,    // a closing quote is followed by something other than , or a line end
		kNoMemory,
	};

	WnCsvReader(const char* data, size_t length);
	~WnCsvReader();

	// B_OK with the next record, B_ENTRY_NOT_FOUND after the last, B_BAD_VALUE (see
	// GetProblem) or B_NO_MEMORY.
	status_t NextRecord();

	int32 CountFields() const { return fCount; }
	// The field's bytes, NUL-terminated (a field may hold no NUL of its own: see the importer).
	const char* FieldAt(int32 index) const { return fBuffer + fOffsets[index]; }
	size_t FieldLengthAt(int32 index) const { return fOffsets[index + 1] - fOffsets[index] - 1; }
	// Whether the record is an empty line.
	bool IsBlank() const { return fCount == 1 && FieldLengthAt(0) == 0; }

	// The line, from 1, where the record read last begins, and where a problem was met.
	int32 RecordLine() const { return fRecordLine; }
	int32 ProblemLine() const { return fLine; }
	Problem GetProblem() const { return fProblem; }

private:
	WnCsvReader(const WnCsvReader&);
	WnCsvReader& operator=(const WnCsvReader&);

	bool Put(const char* bytes, size_t length);
	bool EndField();
	status_t Fail(Problem problem);
	// Reads a field from fPosition; true when it ended the record.
	status_t ReadQuoted(bool* endOfRecord);
	status_t ReadPlain(bool* endOfRecord);
	// Passes over a line end at fPosition; false when there is none.
	bool SkipLineEnd();
	// Counts the line ends in the data from start to end.
	void CountLines(size_t start, size_t end);

	const char* fData;
	size_t fLength;
	size_t fPosition;
	int32 fLine;
	int32 fRecordLine;
	Problem fProblem;

	// The record's fields, one after the other, each NUL-terminated; fOffsets[i] is where field
	// i begins and fOffsets[fCount] where the next would.
	char* fBuffer;
	size_t fUsed;
	size_t fCapacity;
	size_t* fOffsets;
	int32 fCount;
	int32 fOffsetCapacity;
};

#endif
