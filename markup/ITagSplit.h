#ifndef I_TAG_SPLIT_H
#define I_TAG_SPLIT_H

#include <SupportDefs.h>

#include <string.h>

class WnReadReport;

// One piece of a tag's text: a pointer into the text and a length, nothing copied.
struct ITagPiece
{
	const char* text;
	uint32 length;

	// True when the piece holds exactly the bytes of string, whose length is given.
	bool Is(const char* string, uint32 stringLength) const
	{
		return length == stringLength && memcmp(text, string, length) == 0;
	}
	// The same for a string literal, whose length is known where it is written.
	template <uint32 size> bool Is(const char (&string)[size]) const
	{
		return Is(string, size - 1);
	}
};

// Splits a tag's text where it lies, by the reader's rules: the name, then the attribute
// pairs in document order, an escaped tag's values decoded in place and its mark dropped.
// The pieces point into the text given; they are valid while it is. The storage for the
// pieces is kept from one tag to the next.
//
// What a split leaves out is recorded in the report, when one is given: an attribute without
// a value, a value whose quote the tag's end left open, a NUL that an escaped value decodes
// to, and memory that ran short.
class ITagSplit
{
public:
	ITagSplit();
	~ITagSplit();

	void SetReport(WnReadReport* report) { fReport = report; }

	// Splits text[0, length), which holds no NUL (a reader ends a tag's text there). With
	// attributes false
	// only the name is split off. B_NO_MEMORY when the pieces cannot be held; the name is then
	// still set and the pairs found so far are kept.
	status_t Split(char* text, uint32 length, bool attributes);
	// Splits the text at text up to the first ">" at or before end, where a ">" must stand, in
	// one pass that also finds that ">"; the text up to end holds no NUL and end is followed by
	// seven more readable bytes. Gives the text's length, or -1 when the first ">" is the one at
	// end, where the text may go on: the split then stands for nothing and nothing was decoded.
	int32 SplitTag(char* text, const char* end);
	// Takes the name and pairs as given, for a tag read by other means.
	void SetName(const char* name, uint32 length);
	status_t AddPair(const char* key, uint32 keyLength, const char* value, uint32 valueLength)
	{
		if (fCount == fCapacity && Grow() != B_OK)
			return B_NO_MEMORY;
		ITagPiece* pair = fPieces + fCount * 2;
		pair[0].text = key;
		pair[0].length = keyLength;
		pair[1].text = value;
		pair[1].length = valueLength;
		fCount++;
		return B_OK;
	}

	const ITagPiece& Name() const { return fName; }
	int32 CountPairs() const { return fCount; }
	const ITagPiece& KeyAt(int32 index) const { return fPieces[index * 2]; }
	const ITagPiece& ValueAt(int32 index) const { return fPieces[index * 2 + 1]; }

private:
	ITagSplit(const ITagSplit&);
	ITagSplit& operator=(const ITagSplit&);

	status_t Grow();
	void SplitAttributes(char* text, uint32 length, uint32 start);
	void DecodeEscaped();
	// What the split left out of the tag named fName, recorded as it is met.
	void NoteValueless();
	void NoteOpenQuote();
	void NoteShortage();
	void NoteLeftOut(unsigned left);

	enum
	{
		kInline = 8
	};
	// What a split in one pass left out, as bits.
	enum
	{
		kValueless = 1,
		kOpenQuote = 2,
		kShort = 4
	};

	ITagPiece fName;
	ITagPiece* fPieces;
	int32 fCount;
	int32 fCapacity;
	bool fFailed;
	WnReadReport* fReport;
	ITagPiece fInline[kInline * 2];
};

#endif
