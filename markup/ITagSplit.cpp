#include "ITagSplit.h"

#include <stdlib.h>
#include <string.h>

// The mark an escaped tag carries as its last attribute; see the writer.
static const char ESCAPE_NAME[] = "escape";
static const char ESCAPE_PERCENT[] = "percent";

// The blank characters, looked up rather than compared three times per byte.
static const bool kBlank[256] = {
    false, false, false, false, false, false, false, false, false, true,  false,
    false, false, true,  false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, true,
};

static inline bool is_blank(char c)
{
	return kBlank[(unsigned char)c];
}

ITagSplit::ITagSplit() : fPieces(fInline), fCount(0), fCapacity(kInline), fFailed(false)
{
	fName.text = "";
	fName.length = 0;
}

ITagSplit::~ITagSplit()
{
	if (fPieces != fInline)
		free(fPieces);
}

void ITagSplit::SetName(const char* name, uint32 length)
{
	fName.text = name;
	fName.length = length;
	fCount = 0;
}

status_t ITagSplit::AddPair(const char* key, uint32 keyLength, const char* value,
                            uint32 valueLength)
{
	if (fCount == fCapacity) {
		if (fCapacity > INT32_MAX / 4)
			return B_NO_MEMORY;
		int32 capacity = fCapacity * 2;
		ITagPiece* pieces;
		if (fPieces == fInline) {
			pieces = static_cast<ITagPiece*>(malloc(capacity * 2 * sizeof(ITagPiece)));
			if (pieces != NULL)
				memcpy(pieces, fInline, fCount * 2 * sizeof(ITagPiece));
		} else
			pieces = static_cast<ITagPiece*>(realloc(fPieces, capacity * 2 * sizeof(ITagPiece)));
		if (pieces == NULL)
			return B_NO_MEMORY;
		fPieces = pieces;
		fCapacity = capacity;
	}
	fPieces[fCount * 2].text = key;
	fPieces[fCount * 2].length = keyLength;
	fPieces[fCount * 2 + 1].text = value;
	fPieces[fCount * 2 + 1].length = valueLength;
	fCount++;
	return B_OK;
}

status_t ITagSplit::Split(char* text, uint32 length, bool attributes)
{
	// The name is the whole text when it holds no blank, else its first token.
	// The first byte belongs to the name whatever it is, a leading blank too.
	uint32 end = length > 0 ? 1 : 0;
	while (end < length && !is_blank(text[end]))
		end++;
	SetName(text, end);
	if (end == length || !attributes)
		return B_OK;
	fFailed = false;
	SplitAttributes(text, length, end);
	DecodeEscaped();
	return fFailed ? (status_t)B_NO_MEMORY : (status_t)B_OK;
}

// Key: blanks skipped, then up to the next blank. Value: blanks and at most one "=" skipped,
// then a quoted run up to the next double quote (the byte after the opening quote always
// taken), or a bare run up to the next blank. Pairs stop at the end of the text or when a
// pass makes no progress.
void ITagSplit::SplitAttributes(char* text, uint32 length, uint32 start)
{
	uint32 position = start;
	uint32 previousKeyEnd = start;
	while (true) {
		uint32 keyStart = position;
		while (keyStart < length && is_blank(text[keyStart]))
			keyStart++;
		if (keyStart >= length)
			return;
		uint32 keyEnd = keyStart + 1;
		while (keyEnd < length && !is_blank(text[keyEnd]))
			keyEnd++;
		if (keyEnd >= length)
			return;

		uint32 at = keyEnd;
		bool equalsSeen = false;
		while (at < length) {
			char c = text[at];
			if (is_blank(c))
				at++;
			else if (c == '=' && !equalsSeen) {
				equalsSeen = true;
				at++;
			} else
				break;
		}
		bool haveValue = false;
		uint32 valueStart = at;
		uint32 valueEnd = at;
		if (at >= length) {
			position = at;
		} else if (text[at] != '"') {
			valueEnd = at + 1;
			while (valueEnd < length && !is_blank(text[valueEnd]))
				valueEnd++;
			haveValue = true;
			position = valueEnd;
		} else {
			valueStart = at + 1;
			if (valueStart >= length) {
				position = valueStart + 1;
			} else {
				const void* quote = memchr(text + valueStart + 1, '"', length - (valueStart + 1));
				valueEnd =
				    quote != NULL ? (uint32)(static_cast<const char*>(quote) - text) : length;
				haveValue = true;
				position = valueEnd + 1;
			}
		}
		if (haveValue && AddPair(text + keyStart, keyEnd - keyStart, text + valueStart,
		                         valueEnd - valueStart) != B_OK) {
			fFailed = true;
			return;
		}
		if (position >= length)
			return;
		if (keyEnd == previousKeyEnd)
			return;
		previousKeyEnd = keyEnd;
	}
}

static inline int hex_digit(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	return -1;
}

// Decodes "%XX" within the piece, in place; "%00" gives no byte, a "%" without two hex digits
// stays.
static void percent_decode(ITagPiece& piece)
{
	char* out = const_cast<char*>(piece.text);
	const char* in = piece.text;
	const char* end = piece.text + piece.length;
	while (in < end) {
		int high = in[0] == '%' && in + 1 < end ? hex_digit(in[1]) : -1;
		int low = high >= 0 && in + 2 < end ? hex_digit(in[2]) : -1;
		if (low < 0) {
			*out++ = *in++;
			continue;
		}
		char c = (char)(high * 16 + low);
		if (c != '\0')
			*out++ = c;
		in += 3;
	}
	piece.length = (uint32)(out - piece.text);
}

void ITagSplit::DecodeEscaped()
{
	if (fCount == 0 || !KeyAt(fCount - 1).Is(ESCAPE_NAME) ||
	    !ValueAt(fCount - 1).Is(ESCAPE_PERCENT))
		return;
	fCount--;
	for (int32 i = 0; i < fCount; i++)
		percent_decode(fPieces[i * 2 + 1]);
}
