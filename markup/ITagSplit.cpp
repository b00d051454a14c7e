#include "ITagSplit.h"

#include <Growth.h>

#include <stdlib.h>
#include <string.h>

#include "CharRules.h"
#include "WnReadReport.h"

// The mark an escaped tag carries as its last attribute; see the writer.
static const char ESCAPE_NAME[] = "escape";
static const char ESCAPE_PERCENT[] = "percent";

static inline bool is_blank(char c)
{
	return IsMarkupBlank(c);
}

#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The bytes of word equal to c flagged in their top bit; the lowest flag is always a true match.
static inline uint64 bytes_equal(uint64 word, uint64 c)
{
	const uint64 ones = 0x0101010101010101ULL;
	uint64 x = word ^ (ones * c);
	return (x - ones) & ~x & (ones << 7);
}
#endif

// The position of the first blank in text[from, end), or end. Names, keys and values run to
// the next blank; eight bytes are tested at a time where the compiler allows.
static inline uint32 next_blank(const char* text, uint32 from, uint32 end)
{
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	while (end - from >= 8) {
		uint64 word;
		memcpy(&word, text + from, 8);
		uint64 blanks = bytes_equal(word, ' ') | bytes_equal(word, '\t') | bytes_equal(word, '\r');
		if (blanks != 0)
			return from + (uint32)(__builtin_ctzll(blanks) >> 3);
		from += 8;
	}
#endif
	while (from < end && !is_blank(text[from]))
		from++;
	return from;
}

// What a one-pass split stops at: a blank or ">" ends a name, key or bare value, a double
// quote or ">" a quoted one.
enum
{
	kStopsBare = 1,
	kStopsQuoted = 2
};

static const unsigned char kStops[256] = {
    0, 0, 0,          0, 0,          0, 0,
    0, 0, kStopsBare, 0, 0,          0, kStopsBare,
    0, 0, 0,          0, 0,          0, 0,
    0, 0, 0,          0, 0,          0, 0,
    0, 0, 0,          0, kStopsBare, 0, kStopsQuoted,
    0, 0, 0,          0, 0,          0, 0,
    0, 0, 0,          0, 0,          0, 0,
    0, 0, 0,          0, 0,          0, 0,
    0, 0, 0,          0, 0,          0, kStopsBare | kStopsQuoted,
};

// The first byte from text on that stops kind; one stands there. Four bytes a step: the
// lookups of a step do not wait on each other, and each tells where it stopped.
static inline char* next_stop(char* text, unsigned char kind)
{
	while (true) {
		if ((kStops[(unsigned char)text[0]] & kind) != 0)
			return text;
		if ((kStops[(unsigned char)text[1]] & kind) != 0)
			return text + 1;
		if ((kStops[(unsigned char)text[2]] & kind) != 0)
			return text + 2;
		if ((kStops[(unsigned char)text[3]] & kind) != 0)
			return text + 3;
		text += 4;
	}
}

ITagSplit::ITagSplit()
    : fPieces(fInline), fCount(0), fCapacity(kInline), fFailed(false), fReport(NULL)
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

void ITagSplit::NoteValueless()
{
	if (fReport != NULL)
		fReport->AddInTag(WnReadReport::kAttribute, fName.text, fName.length);
}

void ITagSplit::NoteOpenQuote()
{
	if (fReport != NULL)
		fReport->AddInTag(WnReadReport::kValue, fName.text, fName.length);
}

void ITagSplit::NoteShortage()
{
	if (fReport != NULL)
		fReport->AddShortage();
}

void ITagSplit::NoteLeftOut(unsigned left)
{
	if ((left & kValueless) != 0)
		NoteValueless();
	if ((left & kOpenQuote) != 0)
		NoteOpenQuote();
	if ((left & kShort) != 0)
		NoteShortage();
}

status_t ITagSplit::Grow()
{
	// Each item counted is two pieces.
	size_t capacity = grown_capacity(fCapacity, fCapacity + 1, 0, INT32_MAX / 4);
	if (capacity == 0)
		return B_NO_MEMORY;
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
	fCapacity = (int32)capacity;
	return B_OK;
}

status_t ITagSplit::Split(char* text, uint32 length, bool attributes)
{
	// The name is the whole text when it holds no blank, else its first token.
	// The first byte belongs to the name whatever it is, a leading blank too.
	uint32 end = length > 0 ? next_blank(text, 1, length) : 0;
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
		uint32 keyEnd = next_blank(text, keyStart + 1, length);
		if (keyEnd >= length) {
			NoteValueless();
			return;
		}

		uint32 at = keyEnd;
		bool equalsSeen = false;
		// The separator as the writer makes it, taken in one step.
		if (length - at > 3 && text[at] == ' ' && text[at + 1] == '=' && text[at + 2] == ' ') {
			at += 3;
			equalsSeen = true;
		}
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
			NoteValueless();
			position = at;
		} else if (text[at] != '"') {
			valueEnd = next_blank(text, at + 1, length);
			haveValue = true;
			position = valueEnd;
		} else {
			valueStart = at + 1;
			if (valueStart >= length) {
				NoteValueless();
				position = valueStart + 1;
			} else {
				const void* quote = memchr(text + valueStart + 1, '"', length - (valueStart + 1));
				valueEnd =
				    quote != NULL ? (uint32)(static_cast<const char*>(quote) - text) : length;
				if (quote == NULL)
					NoteOpenQuote();
				haveValue = true;
				position = valueEnd + 1;
			}
		}
		if (haveValue && AddPair(text + keyStart, keyEnd - keyStart, text + valueStart,
		                         valueEnd - valueStart) != B_OK) {
			fFailed = true;
			NoteShortage();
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
// stays. True when a "%00" stood for a byte of a longer value, which a string cannot hold; alone
// it is the empty value.
static bool percent_decode(ITagPiece& piece)
{
	bool lost = false;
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
		else if (piece.length != 3)
			lost = true;
		in += 3;
	}
	piece.length = (uint32)(out - piece.text);
	return lost;
}

void ITagSplit::DecodeEscaped()
{
	if (fCount == 0 || !KeyAt(fCount - 1).Is(ESCAPE_NAME) ||
	    !ValueAt(fCount - 1).Is(ESCAPE_PERCENT))
		return;
	fCount--;
	for (int32 i = 0; i < fCount; i++) {
		if (percent_decode(fPieces[i * 2 + 1]) && fReport != NULL)
			fReport->AddInTag(WnReadReport::kValue, fName.text, fName.length);
	}
}

// The rules of Split and SplitAttributes, with the text's end found where a piece ends: every
// step that stops at the end of the text there stops at a ">" here.
int32 ITagSplit::SplitTag(char* text, const char* end)
{
	int32 count = 0;
	fCount = 0;
	// What is left out (kValueless, kOpenQuote) is recorded only once the split is known to
	// stand.
	unsigned left = 0;
	fName.text = text;
	if (*text == '>') {
		fName.length = 0;
		return text == end ? -1 : 0;
	}
	char* at = next_stop(text + 1, kStopsBare);
	fName.length = (uint32)(at - text);
	while (true) {
		while (is_blank(*at))
			at++;
		if (*at == '>')
			break;
		char* key = at;
		at = next_stop(at + 1, kStopsBare);
		if (*at == '>') {
			left |= kValueless;
			break;
		}
		char* keyEnd = at;

		bool equalsSeen = false;
		if (at[0] == ' ' && at[1] == '=' && at[2] == ' ' && at[3] != '>') {
			at += 3;
			equalsSeen = true;
		}
		while (true) {
			char c = *at;
			if (is_blank(c))
				at++;
			else if (c == '=' && !equalsSeen) {
				equalsSeen = true;
				at++;
			} else
				break;
		}
		if (*at == '>') {
			left |= kValueless;
			break;
		}
		char* valueStart;
		char* valueEnd;
		if (*at != '"') {
			valueStart = at;
			valueEnd = next_stop(at + 1, kStopsBare);
			at = valueEnd;
		} else {
			valueStart = at + 1;
			if (*valueStart == '>') {
				at = valueStart;
				left |= kValueless;
				break;
			}
			// The byte after the opening quote is taken whatever it is.
			valueEnd = next_stop(valueStart + 1, kStopsQuoted);
			bool closed = *valueEnd == '"';
			at = valueEnd + closed;
			left |= closed ? 0 : kOpenQuote;
		}
		// The pair is added here, its count held where no store has to be waited for.
		if (count == fCapacity) {
			fCount = count;
			if (Grow() != B_OK) {
				left |= kShort;
				while (*at != '>')
					at++;
				break;
			}
		}
		ITagPiece* pair = fPieces + count * 2;
		pair[0].text = key;
		pair[0].length = (uint32)(keyEnd - key);
		pair[1].text = valueStart;
		pair[1].length = (uint32)(valueEnd - valueStart);
		count++;
	}
	fCount = count;
	if (at == end)
		return -1;
	if (left != 0)
		NoteLeftOut(left);
	// Most tags end in a key of another length than the mark's: no call for them.
	if (fCount > 0 && KeyAt(fCount - 1).length == sizeof(ESCAPE_NAME) - 1)
		DecodeEscaped();
	return (int32)(at - text);
}
