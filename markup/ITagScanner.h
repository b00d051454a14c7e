#ifndef I_TAG_SCANNER_H
#define I_TAG_SCANNER_H

#include "ITagSplit.h"
#include "string_vec.h"

class WnReadReport;
class WnXmlStream;

// Reads tag after tag of a markup stream, each split where it lies in a large read-ahead
// block, for a reader that takes many tags in a row. Every tag, and the end, is what the
// stream's ReadNextTag with both vectors would give. Finish (or the destructor) gives back what
// was read ahead, so that the stream then stands where ReadNextTag would have left it.
//
// A stream that cannot seek, or whose block read fails, is read through ReadNextTag itself
// from the position reached, which meets the failure at the same byte.
//
// What it passes over or cuts is recorded in the stream's report as ReadNextTag records it:
// text between the tags that is not blank, a tag the stream's end cuts, the bytes of a tag
// after a NUL, and what its splits leave out.
class ITagScanner
{
public:
	explicit ITagScanner(WnXmlStream& stream);
	~ITagScanner();

	// The next tag, valid until the next call; NULL where ReadNextTag would give NULL.
	const ITagSplit* Next();
	// Consumes the bytes of tag, a whole tag from "<" to ">", when they come next in what is
	// read ahead, as Next would consume that tag; true when it did. For a reader that knows it
	// would pass the tag over, which then costs a comparison.
	bool Skip(const char* tag, int32 length)
	{
		if (!fAhead || fLength - fConsumed < length ||
		    memcmp(fBuffer + fConsumed, tag, length) != 0)
			return false;
		fConsumed += length;
		return true;
	}
	void Finish();

private:
	ITagScanner(const ITagScanner&);
	ITagScanner& operator=(const ITagScanner&);

	enum
	{
		kFound,
		kEnd,
		kFellBack
	};

	ssize_t Fill();
	int32 SeekOpen();
	void GiveBack();
	void NoteSkippedText();
	const ITagSplit* Through(char* tag);
	void ReleaseTag();

	WnXmlStream& fStream;
	char* fBuffer;
	int32 fCapacity;
	int32 fLength;
	int32 fConsumed;
	// Reading in blocks; once false, every tag comes from the stream's own reader.
	bool fAhead;
	// No NUL in what the buffer holds, as in every file the program writes: the tags need
	// not be searched for one.
	bool fNulFree;
	WnReadReport* fReport;
	// Text was met between the tags since the last "<"; told once for each such place.
	bool fSkippedText;
	// Bytes the first skip passes over as blanks: the rest of an end tag the stream's reader
	// stopped in.
	const char* fExpected;
	int32 fExpectedLength;
	ITagSplit fSplit;
	// A tag read through the stream's reader, held until the next call.
	char* fTag;
	string_vec fNames;
	string_vec fValues;
};

#endif
