#ifndef WRITER_REFERENCE_H
#define WRITER_REFERENCE_H

#include <DataIO.h>

#include "WnXmlStream.h"

// The markup writer as it was when it handed every delimiter, name, separator, value, quote
// and tab to the stream in a write of its own: the yardstick the tag-at-a-time writer is
// checked against, for the bytes it leaves and the results it gives on any stream. It reads
// nothing.
class WriterReference : public WnXmlStreamI
{
public:
	explicit WriterReference(BPositionIO* stream);

	virtual void PushTab();
	virtual void PopTab();
	virtual char* ReadNextTag(string_vec* names, string_vec* values);
	virtual char* ReadStrToTag(const char* name);
	virtual int32 WriteStartTag(const char* name, string_vec* names, string_vec* values);
	virtual int32 WriteEndTag(const char* name);
	virtual int32 Write(const void* data, size_t size);
	virtual int32 WriteChar(char c);
	virtual int32 WriteCR();
	virtual int32 WriteSpace();
	virtual int32 WriteTabs();
	virtual int32 Version() const;

private:
	int32 WriteTagOpening(const char* opening, const char* name);
	int32 WriteKeysAndValues(string_vec* names, string_vec* values);
	int32 WriteAttribute(const char* name, char* value);
	int32 WriteValue(char* value);
	int32 WriteEscapedKeysAndValues(string_vec* names, string_vec* values);
	bool NeedsEscape(string_vec* names, string_vec* values);

	int16 fTabs;
	BPositionIO* fStream;
};

#endif
