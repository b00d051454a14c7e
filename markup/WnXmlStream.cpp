#include "WnXmlStream.h"

#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Values that would not read back unchanged make their tag use the escaped form: every value
// of the tag is percent-encoded and this attribute is appended last, where a reader that does
// not know it still finds the other attributes in their places.
static const char ESCAPE_NAME[] = "escape";
static const char ESCAPE_PERCENT[] = "percent";

// The bytes IWsRules accepts, for the scans that test blanks inline.
static inline bool is_blank(char c)
{
	return c == ' ' || c == '\t' || c == '\r';
}

WnXmlStream::WnXmlStream(BPositionIO* stream)
    : fBlankRule(new (std::nothrow) IWsRules), fTabs(0), fStream(stream),
      fReader(new (std::nothrow) IReadUpTo(stream))
{
}

WnXmlStream::~WnXmlStream()
{
	delete fReader;
	delete fBlankRule;
}

status_t WnXmlStream::InitCheck() const
{
	if (fBlankRule == NULL || fReader == NULL)
		return B_NO_MEMORY;
	return B_OK;
}

void WnXmlStream::PushTab()
{
	fTabs++;
}

void WnXmlStream::PopTab()
{
	if (fTabs > 0)
		fTabs--;
}

int32 WnXmlStream::Version() const
{
	return 19991013;
}

// #pragma mark - writing

int32 WnXmlStream::Write(const void* data, size_t size)
{
	if (fStream == NULL)
		return B_NO_INIT;
	return (int32)fStream->Write(data, size);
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

int32 WnXmlStream::WriteStartTag(const char* name, string_vec* names, string_vec* values)
{
	if (name == NULL)
		return B_ERROR;
	WriteTabs();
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

int32 WnXmlStream::WriteEndTag(const char* name)
{
	if (name == NULL)
		return B_ERROR;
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
	if (value[0] == '\0' || strchr(value, '>') != NULL)
		return false;
	bool blank = Contains(value, (uint32)strlen(value), fBlankRule);
	if (blank)
		return strchr(value, '"') == NULL;
	return value[0] != '"';
}

bool WnXmlStream::NeedsEscape(string_vec* names, string_vec* values)
{
	for (int32 i = 0; i < values->Count(); i++) {
		if (!RoundTrips((*values)[i]))
			return true;
	}
	// A tag that happens to end in the mark itself must be escaped too, or it would be
	// mistaken for an escaped tag when read.
	int32 last = names->Count() - 1;
	const char* name = (*names)[last];
	const char* value = (*values)[last];
	return name != NULL && value != NULL && strcmp(name, ESCAPE_NAME) == 0 &&
	       strcmp(value, ESCAPE_PERCENT) == 0;
}

static bool must_encode(char c)
{
	return c == '%' || c == '>' || c == '"' || c == ' ' || c == '\t' || c == '\r';
}

// A new string in which the hard bytes are "%XX"; "%00" for the empty string.
static char* percent_encode(const char* value)
{
	static const char hex[] = "0123456789ABCDEF";
	size_t length = strlen(value);
	char* encoded = static_cast<char*>(malloc(length * 3 + 4));
	if (encoded == NULL)
		return NULL;
	if (length == 0) {
		strcpy(encoded, "%00");
		return encoded;
	}
	char* out = encoded;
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
	*out = '\0';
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

// #pragma mark - reading

char* WnXmlStream::ReadNextTag(string_vec* names, string_vec* values)
{
	// The search for "<" and the tag text share one read-ahead.
	char* text = fReader != NULL ? fReader->NextTag() : FindChar('<') == 0 ? ReadUpTo(">") : NULL;
	if (text == NULL)
		return NULL;
	return FormatTag(text, names, values);
}

char* WnXmlStream::ReadStrToTag(const char* name)
{
	if (name == NULL)
		return NULL;
	size_t size = strlen(name) + 4;
	char* terminator = static_cast<char*>(malloc(size));
	if (terminator == NULL)
		return NULL;
	snprintf(terminator, size, "%s%s%s", "</", name, ">");
	char* text = ReadUpTo(terminator);
	free(terminator);
	return text;
}

char* WnXmlStream::ReadUpTo(const char* terminator)
{
	if (fReader == NULL)
		return NULL;
	return fReader->EndString(terminator);
}

int32 WnXmlStream::FindChar(char c)
{
	if (fStream == NULL)
		return -1;
	if (fReader != NULL)
		return fReader->SkipPast(c);
	char byte;
	do {
		if (fStream->Read(&byte, 1) != 1)
			return -1;
	} while (byte != c);
	return 0;
}

// A new string with the length bytes at text, or NULL.
static char* copy_piece(const char* text, uint32 length)
{
	char* copy = static_cast<char*>(malloc(length + 1));
	if (copy == NULL)
		return NULL;
	memcpy(copy, text, length);
	copy[length] = '\0';
	return copy;
}

char* WnXmlStream::FormatTag(char* text, string_vec* names, string_vec* values)
{
	uint32 length = (uint32)strlen(text);
	// The split happens where the text lies; only what is handed out is copied.
	fSplit.Split(text, length, names != NULL && values != NULL);
	const ITagPiece& name = fSplit.Name();
	if (name.length == length)
		return text;
	for (int32 i = 0; names != NULL && values != NULL && i < fSplit.CountPairs(); i++) {
		const ITagPiece& key = fSplit.KeyAt(i);
		const ITagPiece& value = fSplit.ValueAt(i);
		char* keyCopy = copy_piece(key.text, key.length);
		char* valueCopy = copy_piece(value.text, value.length);
		if (keyCopy != NULL && valueCopy != NULL && names->Append(keyCopy) == B_OK) {
			if (values->Append(valueCopy) != B_OK) {
				free(names->RemoveAt(names->Count() - 1));
				free(valueCopy);
			}
		} else {
			free(keyCopy);
			free(valueCopy);
		}
	}
	// The name is the text's start: the text, cut after it, is the name's block.
	text[name.length] = '\0';
	return text;
}

void WnXmlStream::ReadKeysAndValues(const char* text, uint32 length, uint32 start,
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
		if (keyEnd == previousKeyEnd)
			return;
		previousKeyEnd = keyEnd;
	}
}

char* WnXmlStream::ReadKey(const char* text, uint32 length, uint32 start, uint32* position)
{
	Skip(text, length, start, position, fBlankRule);
	if (*position >= length)
		return NULL;
	return UpTo(text, length, *position, position, fBlankRule);
}

char* WnXmlStream::ReadValue(const char* text, uint32 length, uint32 start, uint32* position)
{
	IKeyValueRules separator;
	Skip(text, length, start, position, &separator);
	if (*position >= length)
		return NULL;
	if (text[*position] != '"')
		return UpTo(text, length, *position, position, fBlankRule);
	ISingleCharRules quote('"');
	*position += 1;
	char* value = UpTo(text, length, *position, position, &quote);
	*position += 1;
	return value;
}

void WnXmlStream::Skip(const char* text, uint32 length, uint32 start, uint32* position,
                       ExCharRules* rule)
{
	*position = start;
	if (rule != NULL && rule == fBlankRule) {
		while (*position < length && is_blank(text[*position]))
			*position += 1;
		return;
	}
	while (*position < length && rule != NULL && rule->Accept(text[*position]))
		*position += 1;
}

char* WnXmlStream::UpTo(const char* text, uint32 length, uint32 start, uint32* position,
                        ExCharRules* rule)
{
	if (start >= length || rule == NULL)
		return NULL;
	uint32 end = start + 1;
	if (rule == fBlankRule) {
		while (end < length && !is_blank(text[end]))
			end++;
	} else {
		while (end < length && !rule->Accept(text[end]))
			end++;
	}
	char* token = static_cast<char*>(malloc(end - start + 1));
	if (token == NULL)
		return NULL;
	memcpy(token, text + start, end - start);
	token[end - start] = '\0';
	*position = end;
	return token;
}
