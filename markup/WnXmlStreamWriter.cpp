// The markup stream's writer: tags composed whole and handed to the stream in one write,
// batches of them, and the same output written piece by piece after a short write.

#include "WnXmlStream.h"

#include <Growth.h>

#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Values that would not read back unchanged make their tag use the escaped form: every value
// of the tag is percent-encoded and this attribute is appended last, where a reader that does
// not know it still finds the other attributes in their places.
static const char ESCAPE_NAME[] = "escape";
static const char ESCAPE_PERCENT[] = "percent";

static inline bool is_blank(char c)
{
	return IsMarkupBlank(c);
}

// #pragma mark - writing

// A start tag, an end tag or a run of tabs is composed in fTag and handed to the stream in one
// write. When the stream takes less than the whole of it, the same output is written again the
// way the writer once wrote it, each delimiter, name, separator, value, quote and tab in a write
// of its own, with the fSkip bytes the stream did take counted as taken and not sent again. On a
// stream that takes what it has room for, the result and the bytes on the stream are then the
// ones those single pieces would have given.

int32 WnXmlStream::Write(const void* data, size_t size)
{
	if (fBatching)
		return Batch(data, size);
	if (fSkip > 0)
		return SkipTaken(size);
	if (fStream == NULL)
		return B_NO_INIT;
	return (int32)fStream->Write(data, size);
}

// A piece that begins within what a short write of its tag put on the stream: the stream's
// answer to it is the part that it took.
int32 WnXmlStream::SkipTaken(size_t size)
{
	size_t taken = size < fSkip ? size : fSkip;
	fSkip -= taken;
	return (int32)taken;
}

int32 WnXmlStream::WriteChar(char c)
{
	return Write(&c, c == '\0' ? 0 : 1);
}

int32 WnXmlStream::WriteSpace()
{
	return WriteChar(' ');
}

int32 WnXmlStream::WriteCR()
{
	return WriteChar('\n');
}

int32 WnXmlStream::WriteTabs()
{
	if (fTabs == 0)
		return 0;
	if (fBatching) {
		if (!fBatchFailed && Reserve(fBatched + (size_t)fTabs)) {
			memset(fTag + fBatched, '\t', (size_t)fTabs);
			fBatched += (size_t)fTabs;
		} else {
			fBatchFailed = true;
		}
		return fTabs;
	}
	// While a batch is written again piece by piece, every piece goes through Write.
	if (fSkip > 0)
		return WriteTabPieces();
	if (fStream != NULL && Reserve((size_t)fTabs)) {
		memset(fTag, '\t', (size_t)fTabs);
		if (WriteComposed((size_t)fTabs))
			return fTabs;
	}
	int32 result = WriteTabPieces();
	fSkip = 0;
	return result;
}

int32 WnXmlStream::WriteStartTag(const char* name, string_vec* names, string_vec* values)
{
	if (name == NULL)
		return B_ERROR;
	if (fBatching) {
		size_t end = fBatchFailed ? 0 : ComposeStartTag(fBatched, name, names, values);
		if (end == 0) {
			fBatchFailed = true;
			return 1;
		}
		int32 result = (int32)(end - fBatched - (size_t)fTabs);
		fBatched = end;
		return result;
	}
	if (fSkip > 0)
		return WriteStartTagPieces(name, names, values);
	size_t length = fStream != NULL ? ComposeStartTag(0, name, names, values) : 0;
	// The indentation is written but not counted.
	if (length > 0 && WriteComposed(length))
		return (int32)(length - (size_t)fTabs);
	int32 result = WriteStartTagPieces(name, names, values);
	fSkip = 0;
	return result;
}

int32 WnXmlStream::WriteEndTag(const char* name)
{
	if (name == NULL)
		return B_ERROR;
	if (fBatching) {
		size_t end = fBatchFailed ? 0 : ComposeEndTag(fBatched, name);
		if (end == 0) {
			fBatchFailed = true;
			return 1;
		}
		int32 result = (int32)(end - fBatched);
		fBatched = end;
		return result;
	}
	if (fSkip > 0)
		return WriteEndTagPieces(name);
	size_t length = fStream != NULL ? ComposeEndTag(0, name) : 0;
	if (length > 0 && WriteComposed(length))
		return (int32)length;
	int32 result = WriteEndTagPieces(name);
	fSkip = 0;
	return result;
}

// #pragma mark - batches

// A batch composes everything written into fTag and hands it to the stream in one write at its
// end. Each operation meanwhile returns what it returns on a stream that takes every byte. When
// the stream takes less, or something could not be composed, the caller writes the same output
// again: the bytes the stream took count as taken, as after a short write of one tag, so the
// results and the bytes on the stream are those of the writes one by one.

bool WnXmlStream::BeginBatch()
{
	if (fStream == NULL || fBatching || fSkip > 0)
		return false;
	fBatching = true;
	fBatchFailed = false;
	fBatched = 0;
	fBatchTabs = fTabs;
	return true;
}

bool WnXmlStream::EndBatch(bool write)
{
	if (!fBatching)
		return false;
	fBatching = false;
	size_t length = fBatched;
	fBatched = 0;
	if (write && !fBatchFailed && (length == 0 || WriteComposed(length)))
		return true;
	if (!write || fBatchFailed)
		fSkip = 0;
	fTabs = fBatchTabs;
	return false;
}

// Write within a batch: the bytes are kept for the batch's one write.
int32 WnXmlStream::Batch(const void* data, size_t size)
{
	// An empty piece's result is the stream's to give.
	if (size == 0 || data == NULL || size > (size_t)INT32_MAX || fBatchFailed ||
	    !Reserve(fBatched + size)) {
		fBatchFailed = true;
		return 1;
	}
	memcpy(fTag + fBatched, data, size);
	fBatched += size;
	return (int32)size;
}

bool WnXmlStream::Reserve(size_t size)
{
	// Results are 32-bit counts; a larger tag goes piece by piece, as it always did.
	return grow_buffer(&fTag, &fTagSize, size, 256, INT32_MAX) == B_OK;
}

// Hands the composed bytes to the stream; false, with fSkip set to what it took, when it did
// not take them all.
bool WnXmlStream::WriteComposed(size_t length)
{
	ssize_t written = fStream->Write(fTag, length);
	if (written == (ssize_t)length)
		return true;
	fSkip = written > 0 ? (size_t)written : 0;
	return false;
}

namespace {

// What the writer looks for in a value, found in one pass.
enum
{
	kBlank = 1,
	kBracket = 2,
	kQuote = 4,
	kEnd = 8
};

struct ValueBytes
{
	ValueBytes()
	{
		for (int c = 0; c < 256; c++)
			of[c] = IsMarkupBlank((char)c) ? kBlank : 0;
		of[(unsigned char)'>'] = kBracket;
		of[(unsigned char)'"'] = kQuote;
		of[0] = kEnd;
	}
	unsigned char of[256];
};

const ValueBytes kValueBytes;

} // namespace

// The length of value; found gets the kinds of bytes in it.
static size_t scan_value(const char* value, unsigned* found)
{
	const unsigned char* byte = reinterpret_cast<const unsigned char*>(value);
	unsigned seen = 0;
	while (true) {
		unsigned kind = kValueBytes.of[*byte];
		if (kind != 0) {
			if (kind == kEnd)
				break;
			seen |= kind;
		}
		byte++;
	}
	*found = seen;
	return (size_t)(reinterpret_cast<const char*>(byte) - value);
}

// RoundTrips from what one scan found.
static bool round_trips(const char* value, size_t length, unsigned found)
{
	if (length == 0 || (found & kBracket) != 0)
		return false;
	if ((found & kBlank) != 0)
		return (found & kQuote) == 0;
	return value[0] != '"';
}

static inline char* append(char* out, const char* bytes, size_t length)
{
	memcpy(out, bytes, length);
	return out + length;
}

// The composing keeps this much room after the end of what it copied last, for the few fixed
// bytes (separators, quotes, brackets) that follow a name or a value without a check of their
// own.
static const size_t kRoom = 8;

// Copies name to fTag from at on: the length up to its end, or 0 when there is no room. Names
// are short: a byte at a time without a call costs less than a length and a copy.
inline size_t WnXmlStream::AppendName(size_t at, const char* name)
{
	size_t length = at;
	while (true) {
		char* tag = fTag;
		size_t end = fTagSize - kRoom;
		while (length < end) {
			char c = *name;
			if (c == '\0')
				return length;
			tag[length++] = c;
			name++;
		}
		if (!Reserve(fTagSize * 2))
			return 0;
	}
}

// The bytes that decide how a value is written.
static const char kValueSpecials[] = " \t\r>\"";

// Copies value to fTag from at on as the plain form writes it, bare or between quotes: the
// length up to the end of the copy; 0 when there is no room, or with escape set, when the value
// would not read back unchanged. One pass over the value finds its end and the bytes that
// matter, of which most values hold none.
inline size_t WnXmlStream::AppendValue(size_t at, const char* value, bool* escape)
{
	unsigned seen = 0;
	size_t length = strcspn(value, kValueSpecials);
	while (value[length] != '\0') {
		seen |= kValueBytes.of[(unsigned char)value[length]];
		length++;
		length += strcspn(value + length, kValueSpecials);
	}
	if (!round_trips(value, length, seen)) {
		*escape = true;
		return 0;
	}
	if (!Reserve(at + length + 2 + kRoom))
		return 0;
	if ((seen & kBlank) == 0) {
		memcpy(fTag + at, value, length);
		return at + length;
	}
	fTag[at] = '"';
	memcpy(fTag + at + 1, value, length);
	fTag[at + 1 + length] = '"';
	return at + length + 2;
}

size_t WnXmlStream::ComposeStartTag(size_t at, const char* name, string_vec* names,
                                    string_vec* values)
{
	// An empty piece's result is the stream's to give; such tags go piece by piece.
	if (name[0] == '\0' || !Reserve(at + (size_t)fTabs + 4 * kRoom))
		return 0;
	char* tag = fTag + at;
	for (int16 i = 0; i < fTabs; i++)
		tag[i] = '\t';
	tag[fTabs] = '<';
	size_t length = AppendName(at + (size_t)fTabs + 1, name);
	if (length == 0)
		return 0;
	if (names != NULL && values != NULL && !names->IsEmpty() && names->Count() == values->Count()) {
		size_t attributes = length;
		bool escape = false;
		int32 count = names->Count();
		for (int32 i = 0; i < count; i++) {
			const char* key = (*names)[i];
			const char* value = (*values)[i];
			if (key == NULL || key[0] == '\0' || value == NULL)
				return 0;
			if (escape)
				continue;
			fTag[length] = ' ';
			length = AppendName(length + 1, key);
			if (length == 0)
				return 0;
			char* out = fTag + length;
			out[0] = ' ';
			out[1] = '=';
			out[2] = ' ';
			length = AppendValue(length + 3, value, &escape);
			if (length == 0 && !escape)
				return 0;
		}
		// The mark's name begins with "e"; a look at one byte spares most tags the comparison.
		if (escape ||
		    ((*names)[count - 1][0] == ESCAPE_NAME[0] && EndsInEscapeMark(names, values))) {
			length = ComposeEscaped(attributes, names, values);
			if (length == 0 || !Reserve(length + 1))
				return 0;
		}
	}
	fTag[length++] = '>';
	return length;
}

size_t WnXmlStream::ComposeEndTag(size_t at, const char* name)
{
	if (name[0] == '\0' || !Reserve(at + 4 * kRoom))
		return 0;
	fTag[at] = '<';
	fTag[at + 1] = '/';
	size_t length = AppendName(at + 2, name);
	if (length == 0)
		return 0;
	fTag[length] = '>';
	fTag[length + 1] = '\n';
	return length + 2;
}

// #pragma mark - writing piece by piece

int32 WnXmlStream::WriteTabPieces()
{
	int32 sum = 0;
	for (int16 i = 0; i < fTabs; i++) {
		int32 result = Write("\t", 1);
		if (result <= 0)
			return result;
		sum += result;
	}
	return sum;
}

// "<" or "</" and the element name: their byte count, or the first result that is not positive.
int32 WnXmlStream::WriteTagOpening(const char* opening, const char* name)
{
	int32 sum = Write(opening, strlen(opening));
	if (sum <= 0)
		return sum;
	int32 result = Write(name, strlen(name));
	if (result <= 0)
		return result;
	return sum + result;
}

int32 WnXmlStream::WriteStartTagPieces(const char* name, string_vec* names, string_vec* values)
{
	WriteTabPieces();
	int32 sum = WriteTagOpening("<", name);
	if (sum <= 0)
		return sum;
	int32 result = WriteKeysAndValues(names, values);
	if (result < 0)
		return B_ERROR;
	sum += result;
	result = Write(">", 1);
	if (result <= 0)
		return result;
	return sum + result;
}

int32 WnXmlStream::WriteEndTagPieces(const char* name)
{
	int32 sum = WriteTagOpening("</", name);
	if (sum <= 0)
		return sum;
	int32 result = Write(">", 1);
	if (result <= 0)
		return result;
	sum += result;
	result = WriteCR();
	if (result <= 0)
		return result;
	return sum + result;
}

// One attribute: a space, the name, " = " and the value as WriteValue writes it.
#define WRITE_PIECE(expression)                                                                    \
	do {                                                                                           \
		int32 result_ = (expression);                                                              \
		if (result_ <= 0)                                                                          \
			return B_ERROR;                                                                        \
		sum += result_;                                                                            \
	} while (0)

int32 WnXmlStream::WriteKeysAndValues(string_vec* names, string_vec* values)
{
	if (names == NULL || values == NULL || names->IsEmpty() || names->Count() != values->Count())
		return 0;
	if (NeedsEscape(names, values))
		return WriteEscapedKeysAndValues(names, values);
	int32 sum = 0;
	for (int32 i = 0; i < names->Count(); i++)
		WRITE_PIECE(WriteAttribute((*names)[i], (*values)[i]));
	return sum;
}

int32 WnXmlStream::WriteAttribute(const char* name, char* value)
{
	int32 sum = 0;
	WRITE_PIECE(WriteSpace());
	WRITE_PIECE(Write(name, name != NULL ? strlen(name) : 0));
	WRITE_PIECE(Write(" = ", 3));
	WRITE_PIECE(WriteValue(value));
	return sum;
}

int32 WnXmlStream::WriteValue(char* value)
{
	if (value == NULL)
		return 0;
	size_t length = strlen(value);
	if (!Contains(value, (uint32)length, fBlankRule))
		return Write(value, length);
	int32 sum = 0;
	int32 result = WriteChar('"');
	if (result <= 0)
		return result;
	sum += result;
	result = Write(value, length);
	if (result <= 0)
		return result;
	sum += result;
	result = WriteChar('"');
	if (result <= 0)
		return result;
	return sum + result;
}

bool WnXmlStream::Contains(const char* text, uint32 length, ExCharRules* rule)
{
	if (text == NULL || rule == NULL)
		return false;
	if (rule == fBlankRule) {
		// The stream's own blank rule is tested inline, without a call per byte.
		for (uint32 i = 0; i < length; i++) {
			if (is_blank(text[i]))
				return true;
		}
		return false;
	}
	for (uint32 i = 0; i < length; i++) {
		if (rule->Accept(text[i]))
			return true;
	}
	return false;
}

// True when the reader gives the value back byte for byte from the plain form.
bool WnXmlStream::RoundTrips(const char* value)
{
	if (value == NULL)
		return true; // not writable at all; the plain path reports the failure
	unsigned found;
	size_t length = scan_value(value, &found);
	return round_trips(value, length, found);
}

bool WnXmlStream::NeedsEscape(string_vec* names, string_vec* values)
{
	for (int32 i = 0; i < values->Count(); i++) {
		if (!RoundTrips((*values)[i]))
			return true;
	}
	return EndsInEscapeMark(names, values);
}

// A tag that happens to end in the mark itself must be escaped too, or it would be mistaken
// for an escaped tag when read.
bool WnXmlStream::EndsInEscapeMark(string_vec* names, string_vec* values)
{
	int32 last = names->Count() - 1;
	const char* name = (*names)[last];
	const char* value = (*values)[last];
	return name != NULL && value != NULL && name[0] == ESCAPE_NAME[0] &&
	       strcmp(name, ESCAPE_NAME) == 0 && strcmp(value, ESCAPE_PERCENT) == 0;
}

static bool must_encode(char c)
{
	return c == '%' || c == '>' || c == '"' || IsMarkupBlank(c);
}

// Writes value with its hard bytes as "%XX" ("%00" for the empty string) at out, which has room
// for three bytes per byte of value and three more; returns the end of what it wrote.
static char* percent_encode_into(char* out, const char* value, size_t length)
{
	static const char hex[] = "0123456789ABCDEF";
	if (length == 0)
		return append(out, "%00", 3);
	for (size_t i = 0; i < length; i++) {
		unsigned char c = (unsigned char)value[i];
		if (must_encode((char)c)) {
			*out++ = '%';
			*out++ = hex[c >> 4];
			*out++ = hex[c & 15];
		} else {
			*out++ = (char)c;
		}
	}
	return out;
}

// A new string of the encoded value.
static char* percent_encode(const char* value)
{
	size_t length = strlen(value);
	char* encoded = static_cast<char*>(malloc(length * 3 + 4));
	if (encoded == NULL)
		return NULL;
	*percent_encode_into(encoded, value, length) = '\0';
	return encoded;
}

int32 WnXmlStream::WriteEscapedKeysAndValues(string_vec* names, string_vec* values)
{
	int32 sum = 0;
	for (int32 i = 0; i < names->Count(); i++) {
		if ((*values)[i] == NULL)
			return B_ERROR;
		char* encoded = percent_encode((*values)[i]);
		if (encoded == NULL)
			return B_ERROR;
		int32 result = WriteAttribute((*names)[i], encoded);
		free(encoded);
		WRITE_PIECE(result);
	}
	WRITE_PIECE(WriteAttribute(ESCAPE_NAME, const_cast<char*>(ESCAPE_PERCENT)));
	return sum;
}

#undef WRITE_PIECE

// The escaped attribute list, composed in fTag from start on: the new length, or 0 when there
// is no room. Encoded values hold no blank, so none is quoted.
size_t WnXmlStream::ComposeEscaped(size_t start, string_vec* names, string_vec* values)
{
	size_t length = start;
	for (int32 i = 0; i < names->Count(); i++) {
		const char* key = (*names)[i];
		const char* value = (*values)[i];
		size_t keyLength = strlen(key);
		size_t valueLength = strlen(value);
		if (valueLength > ((size_t)INT32_MAX - keyLength) / 3 ||
		    !Reserve(length + keyLength + valueLength * 3 + 8))
			return 0;
		char* out = fTag + length;
		*out++ = ' ';
		out = append(out, key, keyLength);
		out = append(out, " = ", 3);
		out = percent_encode_into(out, value, valueLength);
		length = (size_t)(out - fTag);
	}
	static const char mark[] = " escape = percent";
	if (!Reserve(length + sizeof(mark)))
		return 0;
	memcpy(fTag + length, mark, sizeof(mark) - 1);
	return length + sizeof(mark) - 1;
}
