#ifndef READER_REFERENCE_H
#define READER_REFERENCE_H

#include <DataIO.h>

#include "CharRules.h"
#include "string_vec.h"

// The markup reader as it was when it read one byte per call, kept as the yardstick the
// block reader is checked against: same results, same stream position after every call.
class ReaderReference
{
public:
	explicit ReaderReference(BPositionIO* stream);
	~ReaderReference();

	char* ReadNextTag(string_vec* names, string_vec* values);
	char* ReadStrToTag(const char* name);
	// The attributes of a tag's text by the plain rules alone, as a reader that does not know
	// the escape mark takes them.
	void ReadPlainAttributes(const char* text, uint32 length, uint32 start, string_vec* names,
	                         string_vec* values)
	{
		ReadKeysAndValues(text, length, start, names, values);
	}

private:
	ReaderReference(const ReaderReference&);
	ReaderReference& operator=(const ReaderReference&);

	char* EndString(const char* terminator);
	status_t GrowBuffer(int32 needed);
	int32 FindChar(char c);
	char* FormatTag(char* text, string_vec* names, string_vec* values);
	bool Contains(const char* text, uint32 length, ExCharRules* rule);
	void ReadKeysAndValues(const char* text, uint32 length, uint32 start, string_vec* names,
	                       string_vec* values);
	char* ReadKey(const char* text, uint32 length, uint32 start, uint32* position);
	char* ReadValue(const char* text, uint32 length, uint32 start, uint32* position);
	void Skip(const char* text, uint32 length, uint32 start, uint32* position, ExCharRules* rule);
	char* UpTo(const char* text, uint32 length, uint32 start, uint32* position, ExCharRules* rule);
	void DecodeEscapedTag(string_vec* names, string_vec* values, int32 first);

	IWsRules fBlankRule;
	BPositionIO* fStream;
	char* fBuffer;
	int32 fCapacity;
	int32 fLength;
};

#endif
