/*
 * Keeps a heap copy of a C string together with its length, the empty string being a NULL buffer
 * and length 0. Construction and SetTo go through Replace, while Append resizes the buffer it has.
 */
#include <String.h>

#include <stdlib.h>
#include <string.h>

BString::BString(const char* string) : fData(NULL), fLength(0)
{
	// fData must already be NULL here, since Replace frees it.
	SetTo(string);
}

BString::~BString()
{
	free(fData);
}

BString& BString::SetTo(const char* string)
{
	if (string == NULL) {
		Replace(NULL, 0);
		return *this;
	}
	Replace(string, (int32)strlen(string));
	return *this;
}

const char* BString::String() const
{
	return fData != NULL ? fData : "";
}

int32 BString::Length() const
{
	return fLength;
}

BString& BString::Append(const char* string)
{
	if (string == NULL || string[0] == '\0')
		return *this;
	size_t added = strlen(string);
	char* data = static_cast<char*>(realloc(fData, fLength + added + 1));
	if (data == NULL)
		return *this;
	memcpy(data + fLength, string, added + 1);
	fData = data;
	fLength += (int32)added;
	return *this;
}

// Makes the string a copy of length bytes; bytes may point into the string itself.
bool BString::Replace(const char* bytes, int32 length)
{
	if (bytes == NULL || length == 0) {
		free(fData);
		fData = NULL;
		fLength = 0;
		return true;
	}
	char* data = static_cast<char*>(malloc(length + 1));
	if (data == NULL)
		return false;
	memcpy(data, bytes, length);
	data[length] = '\0';
	// Freed only after the copy, because bytes may lie in this buffer.
	free(fData);
	fData = data;
	fLength = length;
	return true;
}
