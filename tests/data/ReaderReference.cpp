/*
 * Reads markup from a BPositionIO one tag at a time. ReadNextTag finds a '<', collects the text up
 * to '>', cuts off the tag's name and appends its attributes as parallel entries of two vectors.
 * ReadStrToTag collects the text up to a given end tag. Both collect through EndString, which
 * gathers bytes in fBuffer and moves the stream back after a match, so the stream position is the
 * only state carried from call to call. Returned strings are malloc'ed and the caller frees them.
 */
#include "ReaderReference.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char ESCAPE_NAME[] = "escape";
static const char ESCAPE_PERCENT[] = "percent";

ReaderReference::ReaderReference(BPositionIO* stream)
    : fStream(stream), fBuffer(NULL), fCapacity(0), fLength(0)
{
}

// Only the work buffer is freed. The stream stays the caller's, and strings already returned are
// copies of their own.
ReaderReference::~ReaderReference()
{
	free(fBuffer);
}

// Starts at 256 bytes and doubles: 257 needed gives 512, while 600 needed gives 1200, since 512
// would not do. Refusing more than INT32_MAX / 2 keeps both doublings from overflowing. After a
// failed realloc the old buffer is still held in fBuffer.
status_t ReaderReference::GrowBuffer(int32 needed)
{
	if (fCapacity == 0) {
		char* buffer = static_cast<char*>(malloc(256));
		if (buffer == NULL)
			return B_NO_MEMORY;
		fBuffer = buffer;
		fCapacity = 256;
	}
	while (needed > fCapacity) {
		if (needed > INT32_MAX / 2)
			return B_NO_MEMORY;
		int32 capacity = fCapacity * 2;
		if (capacity < needed)
			capacity = needed * 2;
		char* buffer = static_cast<char*>(realloc(fBuffer, capacity));
		if (buffer == NULL)
			return B_NO_MEMORY;
		fBuffer = buffer;
		fCapacity = capacity;
	}
	return B_OK;
}

// Returns the text before the terminator, "" if there is none, or NULL if the stream ends or fails
// first. Reading a terminator's length at a time can overshoot. With "hello</frame>" and more
// behind it, two reads of 8 give 16 bytes and a match at 5, so the stream goes back 10, to just
// after the '<'. The next search for '<' then passes over the end tag.
char* ReaderReference::EndString(const char* terminator)
{
	if (fStream == NULL || terminator == NULL || terminator[0] == '\0')
		return NULL;
	const int32 length = (int32)strlen(terminator);
	fLength = 0;

	int32 next = 0; // the first start position not yet examined
	while (true) {
		if (fLength > INT32_MAX - length || GrowBuffer(fLength + length) != B_OK)
			return NULL;
		ssize_t got = fStream->Read(fBuffer + fLength, length);
		if (got <= 0)
			return NULL;
		fLength += (int32)got;
		// A start is examined only once enough bytes follow it, and next survives the reads, so a
		// terminator split over two reads is still found.
		for (; next + length <= fLength; next++) {
			if (fBuffer[next] != terminator[0] || memcmp(fBuffer + next, terminator, length) != 0)
				continue;
			// Leave the stream right after the terminator's first byte.
			off_t back = fLength - (next + 1);
			if (back > 0)
				fStream->Seek(-back, SEEK_CUR);
			char* result = static_cast<char*>(malloc(next + 1));
			if (result == NULL)
				return NULL;
			memcpy(result, fBuffer, next);
			result[next] = '\0';
			return result;
		}
	}
}

// The vectors may be NULL, which skips the attributes. An end tag comes back with its slash, and
// NULL means no further complete tag.
char* ReaderReference::ReadNextTag(string_vec* names, string_vec* values)
{
	if (FindChar('<') != 0)
		return NULL;
	char* text = EndString(">");
	if (text == NULL)
		return NULL;
	return FormatTag(text, names, values);
}

char* ReaderReference::ReadStrToTag(const char* name)
{
	if (name == NULL)
		return NULL;
	// Four more bytes for "</", ">" and the final NUL: "frame" needs 9.
	size_t size = strlen(name) + 4;
	char* terminator = static_cast<char*>(malloc(size));
	if (terminator == NULL)
		return NULL;
	snprintf(terminator, size, "%s%s%s", "</", name, ">");
	char* text = EndString(terminator);
	free(terminator);
	return text;
}

int32 ReaderReference::FindChar(char c)
{
	if (fStream == NULL)
		return -1;
	char byte;
	do {
		if (fStream->Read(&byte, 1) != 1)
			return -1;
	} while (byte != c);
	return 0;
}

// Takes over text: it is either returned itself, when it has no blank or the name can't be cut
// out, or freed once the name is copied.
char* ReaderReference::FormatTag(char* text, string_vec* names, string_vec* values)
{
	uint32 length = (uint32)strlen(text);
	if (!Contains(text, length, &fBlankRule))
		return text;
	uint32 position = 0;
	char* name = UpTo(text, length, 0, &position, &fBlankRule);
	if (name == NULL)
		return text;
	if (names != NULL && values != NULL) {
		int32 first = names->Count();
		ReadKeysAndValues(text, length, position, names, values);
		DecodeEscapedTag(names, values, first);
	}
	free(text);
	return name;
}

// Reads key and value in turns. A key that runs to the end of the text has no value and is
// dropped, as url is in "Entry name = Mail url".
void ReaderReference::ReadKeysAndValues(const char* text, uint32 length, uint32 start,
                                        string_vec* names, string_vec* values)
{
	if (start >= length)
		return;
	uint32 position = start;
	uint32 previousKeyEnd = start;
	while (true) {
		uint32 keyEnd = position;
		char* key = ReadKey(text, length, position, &keyEnd);
		if (keyEnd >= length) {
			free(key);
			return;
		}
		char* value = ReadValue(text, length, keyEnd, &position);
		if (key != NULL && value != NULL && names->Append(key) == B_OK) {
			// Both vectors must stay the same length, so a name whose value can't be appended is
			// taken out again.
			if (values->Append(value) != B_OK) {
				free(names->RemoveAt(names->Count() - 1));
				free(value);
			}
		} else {
			free(key);
			free(value);
		}
		if (position >= length)
			return;
		// A key ending where the last one did means no progress, and going on could loop forever.
		if (keyEnd == previousKeyEnd)
			return;
		previousKeyEnd = keyEnd;
	}
}

char* ReaderReference::ReadKey(const char* text, uint32 length, uint32 start, uint32* position)
{
	Skip(text, length, start, position, &fBlankRule);
	if (*position >= length)
		return NULL;
	return UpTo(text, length, *position, position, &fBlankRule);
}

char* ReaderReference::ReadValue(const char* text, uint32 length, uint32 start, uint32* position)
{
	IKeyValueRules separator;
	Skip(text, length, start, position, &separator);
	if (*position >= length)
		return NULL;
	if (text[*position] != '"')
		return UpTo(text, length, *position, position, &fBlankRule);
	ISingleCharRules quote('"');
	*position += 1;
	// Without a closing quote the position ends up at length + 1, so callers must test with >=,
	// not ==.
	char* value = UpTo(text, length, *position, position, &quote);
	*position += 1;
	return value;
}

void ReaderReference::Skip(const char* text, uint32 length, uint32 start, uint32* position,
                           ExCharRules* rule)
{
	*position = start;
	while (*position < length && rule != NULL && rule->Accept(text[*position]))
		*position += 1;
}

// The character at start is taken without asking the rule, so a token has at least one. From 6 in
// "Entry name = Bank" it gives "name" and position 10. On failure the position is left alone.
char* ReaderReference::UpTo(const char* text, uint32 length, uint32 start, uint32* position,
                            ExCharRules* rule)
{
	if (start >= length || rule == NULL)
		return NULL;
	uint32 end = start + 1;
	while (end < length && !rule->Accept(text[end]))
		end++;
	char* token = static_cast<char*>(malloc(end - start + 1));
	if (token == NULL)
		return NULL;
	memcpy(token, text + start, end - start);
	token[end - start] = '\0';
	*position = end;
	return token;
}

static int hex_digit(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	return -1;
}

// Decodes "%XX" in place; "%00" gives no byte, a "%" without two hex digits stays.
static void percent_decode(char* value)
{
	char* out = value;
	for (const char* in = value; *in != '\0';) {
		// A NUL is no hex digit, so in[2] is read only when in[1] is not the end. "%62ob" becomes
		// "bob" (6 * 16 + 2 = 98), and a final "%4" is copied as it is.
		int high = in[0] == '%' ? hex_digit(in[1]) : -1;
		int low = high >= 0 ? hex_digit(in[2]) : -1;
		if (low < 0) {
			*out++ = *in++;
			continue;
		}
		char c = (char)(high * 16 + low);
		if (c != '\0')
			*out++ = c;
		in += 3;
	}
	*out = '\0';
}

// If the tag's last pair is the escape mark, removes it and decodes the values before it, but not
// the keys. With 2 older pairs and 3 appended, lastValue is 4 and the loop decodes values 2 and 3.
void ReaderReference::DecodeEscapedTag(string_vec* names, string_vec* values, int32 first)
{
	// Only the pairs this tag appended count; the vectors may hold earlier tags' pairs.
	int32 appended = names->Count() - first;
	if (appended <= 0 || values->Count() < appended)
		return;
	int32 lastName = names->Count() - 1;
	int32 lastValue = values->Count() - 1;
	if (strcmp((*names)[lastName], ESCAPE_NAME) != 0 ||
	    strcmp((*values)[lastValue], ESCAPE_PERCENT) != 0)
		return;
	free(names->RemoveAt(lastName));
	free(values->RemoveAt(lastValue));
	for (int32 i = lastValue - (appended - 1); i < lastValue; i++)
		percent_decode((*values)[i]);
}

bool ReaderReference::Contains(const char* text, uint32 length, ExCharRules* rule)
{
	if (text == NULL || rule == NULL)
		return false;
	for (uint32 i = 0; i < length; i++) {
		if (rule->Accept(text[i]))
			return true;
	}
	return false;
}
