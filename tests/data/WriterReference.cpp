/*
 * Writes tags to a stream one small piece at a time, so that a stream that fails keeps exactly the
 * pieces put before the failure. A start tag passes from its opening through the attribute list to
 * single names and values, and each piece ends in Write, whose byte counts are added up on the way
 * back. The tab depth and the stream pointer are the state the calls share. Reading is not
 * supported: those methods return NULL.
 */
#include "WriterReference.h"

#include <stdlib.h>
#include <string.h>

static const char ESCAPE_NAME[] = "escape";
static const char ESCAPE_PERCENT[] = "percent";

// A line feed is not a blank here, so a value whose only white space is a line feed is written
// without quotes.
static bool is_blank(char c)
{
	return c == ' ' || c == '\t' || c == '\r';
}

static bool has_blank(const char* text)
{
	for (; *text != '\0'; text++) {
		if (is_blank(*text))
			return true;
	}
	return false;
}

WriterReference::WriterReference(BPositionIO* stream) : fTabs(0), fStream(stream) {}

void WriterReference::PushTab()
{
	fTabs++;
}

void WriterReference::PopTab()
{
	if (fTabs > 0)
		fTabs--;
}

char* WriterReference::ReadNextTag(string_vec*, string_vec*)
{
	return NULL;
}

char* WriterReference::ReadStrToTag(const char*)
{
	return NULL;
}

int32 WriterReference::Version() const
{
	return 19991013;
}

// Returns what the stream took, which may be less than size. Callers stop only at zero or less, so
// a tag goes on after a short write and ends at the next piece that gets nothing.
int32 WriterReference::Write(const void* data, size_t size)
{
	if (fStream == NULL)
		return B_NO_INIT;
	return (int32)fStream->Write(data, size);
}

int32 WriterReference::WriteChar(char c)
{
	return Write(&c, c == '\0' ? 0 : 1);
}

int32 WriterReference::WriteSpace()
{
	return WriteChar(' ');
}

int32 WriterReference::WriteCR()
{
	return WriteChar('\n');
}

// At depth zero the sum is 0, the same answer as a write that took nothing.
int32 WriterReference::WriteTabs()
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

int32 WriterReference::WriteTagOpening(const char* opening, const char* name)
{
	int32 sum = Write(opening, strlen(opening));
	if (sum <= 0)
		return sum;
	int32 result = Write(name, strlen(name));
	if (result <= 0)
		return result;
	return sum + result;
}

int32 WriterReference::WriteStartTag(const char* name, string_vec* names, string_vec* values)
{
	if (name == NULL)
		return B_ERROR;
	// The tabs' result is dropped: they don't count towards the returned length, and their failure
	// alone doesn't end the tag.
	WriteTabs();
	int32 sum = WriteTagOpening("<", name);
	if (sum <= 0)
		return sum;
	// Zero is a good result here, meaning a tag without attributes, so only a negative one fails.
	int32 result = WriteKeysAndValues(names, values);
	if (result < 0)
		return B_ERROR;
	sum += result;
	result = Write(">", 1);
	if (result <= 0)
		return result;
	return sum + result;
}

int32 WriterReference::WriteEndTag(const char* name)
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

// Needs a local named sum and returns B_ERROR from the function that uses it. Zero counts as
// failure. The underscore keeps result_ apart from a variable named result passed in as the
// expression.
#define WRITE_PIECE(expression)                                                                    \
	do {                                                                                           \
		int32 result_ = (expression);                                                              \
		if (result_ <= 0)                                                                          \
			return B_ERROR;                                                                        \
		sum += result_;                                                                            \
	} while (0)

// Missing, empty or unequal lists give a tag without attributes, not an error. One value that
// needs the escape puts all pairs into the escaped form.
int32 WriterReference::WriteKeysAndValues(string_vec* names, string_vec* values)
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

int32 WriterReference::WriteAttribute(const char* name, char* value)
{
	int32 sum = 0;
	WRITE_PIECE(WriteSpace());
	WRITE_PIECE(Write(name, name != NULL ? strlen(name) : 0));
	WRITE_PIECE(Write(" = ", 3));
	WRITE_PIECE(WriteValue(value));
	return sum;
}

int32 WriterReference::WriteValue(char* value)
{
	// WriteAttribute turns this zero into B_ERROR, by which time the name and " = " are already
	// written.
	if (value == NULL)
		return 0;
	size_t length = strlen(value);
	if (!has_blank(value))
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

// Whether the reader gives the value back byte for byte from the plain form.
static bool round_trips(const char* value)
{
	if (value == NULL)
		return true;
	if (value[0] == '\0' || strchr(value, '>') != NULL)
		return false;
	// A value with blanks gets quotes around it, so a quote anywhere inside is ambiguous. Without
	// blanks only a leading quote is: a"b stays plain, "ab does not.
	if (has_blank(value))
		return strchr(value, '"') == NULL;
	return value[0] != '"';
}

bool WriterReference::NeedsEscape(string_vec* names, string_vec* values)
{
	for (int32 i = 0; i < values->Count(); i++) {
		if (!round_trips((*values)[i]))
			return true;
	}
	// A real last pair of escape and percent would read as the mark, so it forces the escaped
	// form, where the true mark follows it. The caller has checked that the lists are equally long
	// and not empty.
	int32 last = names->Count() - 1;
	const char* name = (*names)[last];
	const char* value = (*values)[last];
	return name != NULL && value != NULL && strcmp(name, ESCAPE_NAME) == 0 &&
	       strcmp(value, ESCAPE_PERCENT) == 0;
}

static char* percent_encode(const char* value)
{
	static const char hex[] = "0123456789ABCDEF";
	size_t length = strlen(value);
	// Each byte may become three, and the 4 extra hold "%00" with its end for an empty value. The
	// caller frees the result. For example, "a b%" becomes "a%20b%25", which has no blanks left
	// and so is written without quotes.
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
		if (c == '%' || c == '>' || c == '"' || is_blank((char)c)) {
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

int32 WriterReference::WriteEscapedKeysAndValues(string_vec* names, string_vec* values)
{
	int32 sum = 0;
	for (int32 i = 0; i < names->Count(); i++) {
		if ((*values)[i] == NULL)
			return B_ERROR;
		char* encoded = percent_encode((*values)[i]);
		if (encoded == NULL)
			return B_ERROR;
		int32 result = WriteAttribute((*names)[i], encoded);
		// Freed before the check, because WRITE_PIECE may return.
		free(encoded);
		WRITE_PIECE(result);
	}
	// The mark goes last, after all the pairs it applies to.
	WRITE_PIECE(WriteAttribute(ESCAPE_NAME, const_cast<char*>(ESCAPE_PERCENT)));
	return sum;
}

#undef WRITE_PIECE
