#ifndef WN_XML_STREAM_H
#define WN_XML_STREAM_H

#include <DataIO.h>

#include "CharRules.h"
#include "IReadUpTo.h"
#include "ITagSplit.h"
#include "WnReadReport.h"
#include "string_vec.h"

// How entries, the collection and the windows write and read their share of the state
// document. Write operations return a positive byte count on success.
class WnXmlStreamI
{
public:
	virtual ~WnXmlStreamI() {}
	virtual void PushTab() = 0;
	virtual void PopTab() = 0;
	// The next tag's name (a new malloc'd string; end tags start with "/"), or NULL at the end
	// of the stream. Its attributes are appended to names and values when both are given.
	virtual char* ReadNextTag(string_vec* names, string_vec* values) = 0;
	// The text up to "</name>", as a new malloc'd string, or NULL.
	virtual char* ReadStrToTag(const char* name) = 0;
	virtual int32 WriteStartTag(const char* name, string_vec* names, string_vec* values) = 0;
	virtual int32 WriteEndTag(const char* name) = 0;
	virtual int32 Write(const void* data, size_t size) = 0;
	virtual int32 WriteChar(char c) = 0;
	virtual int32 WriteCR() = 0;
	virtual int32 WriteSpace() = 0;
	virtual int32 WriteTabs() = 0;
	virtual int32 Version() const = 0;

	// Lets a writer of many small elements hand them to the stream in one write. Between
	// BeginBatch and EndBatch(true) the writes return what they would on a stream that takes
	// every byte; when EndBatch answers false, the caller writes the same again, from the same
	// indentation, and the results and the bytes on the stream are those of the writes one by
	// one. EndBatch(false) drops the batch. A stream without batches answers false to both.
	virtual bool BeginBatch() { return false; }
	virtual bool EndBatch(bool) { return false; }

	// Where the readers record what a read passed over or could not keep (WnReadReport), for
	// a stream that keeps such a report; NULL for one that does not.
	virtual WnReadReport* ReadReport() { return NULL; }
};

// The markup stream over a positioned byte stream, which stays the caller's. One object serves
// one pass, either writing or reading.
class WnXmlStream : public WnXmlStreamI
{
public:
	explicit WnXmlStream(BPositionIO* stream);
	virtual ~WnXmlStream();

	// B_NO_MEMORY when the stream's helpers could not be made; it then reads and writes nothing.
	status_t InitCheck() const;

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
	virtual bool BeginBatch();
	virtual bool EndBatch(bool write);
	// What this stream's reads passed over or could not keep so far: text between the tags,
	// tags cut short, what the tags' splits left out, memory that ran short, a failed read; and
	// whatever the readers of the document record in it.
	virtual WnReadReport* ReadReport() { return &fReport; }

	// The rest of a tag whose "<" has been consumed, as ReadNextTag gives it, what went wrong
	// recorded in the report.
	char* ReadTagRest(string_vec* names, string_vec* values);

	int32 WriteKeysAndValues(string_vec* names, string_vec* values);
	int32 WriteValue(char* value);
	bool Contains(const char* text, uint32 length, ExCharRules* rule);

	char* ReadUpTo(const char* terminator);
	int32 FindChar(char c);
	char* FormatTag(char* text, string_vec* names, string_vec* values);

	IReadUpTo* Reader() const { return fReader; }
	BPositionIO* Stream() const { return fStream; }

private:
	WnXmlStream(const WnXmlStream&);
	WnXmlStream& operator=(const WnXmlStream&);

	void NoteReaderFailure();
	// FormatTag of a text whose length is known.
	char* FormatTag(char* text, uint32 length, string_vec* names, string_vec* values);
	char* FinishTag(char* text, string_vec* names, string_vec* values);
	bool RoundTrips(const char* value);
	bool NeedsEscape(string_vec* names, string_vec* values);
	bool EndsInEscapeMark(string_vec* names, string_vec* values);
	int32 WriteAttribute(const char* name, char* value);
	int32 WriteTagOpening(const char* opening, const char* name);
	int32 WriteEscapedKeysAndValues(string_vec* names, string_vec* values);

	// A tag composed whole: its length in fTag, or 0 when it is to be written piece by piece.
	// Both compose from at on and return the end, or 0.
	size_t ComposeStartTag(size_t at, const char* name, string_vec* names, string_vec* values);
	size_t ComposeEndTag(size_t at, const char* name);
	int32 Batch(const void* data, size_t size);
	size_t ComposeEscaped(size_t start, string_vec* names, string_vec* values);
	size_t AppendName(size_t at, const char* name);
	size_t AppendValue(size_t at, const char* value, bool* escape);
	bool Reserve(size_t size);
	bool WriteComposed(size_t length);
	int32 SkipTaken(size_t size);
	int32 WriteTabPieces();
	int32 WriteStartTagPieces(const char* name, string_vec* names, string_vec* values);
	int32 WriteEndTagPieces(const char* name);

	ExCharRules* fBlankRule;
	int16 fTabs;
	BPositionIO* fStream;
	IReadUpTo* fReader;
	// The tag being written, and what a short write of it already put on the stream.
	char* fTag;
	size_t fTagSize;
	size_t fSkip;
	// A batch being composed in fTag: its length, whether some part of it could not be composed,
	// and the indentation it began at.
	bool fBatching;
	bool fBatchFailed;
	size_t fBatched;
	int16 fBatchTabs;
	// Scratch for splitting tag text, kept from tag to tag.
	ITagSplit fSplit;
	// The end tag of the last ReadStrToTag, kept so that the reader can expect its rest.
	char* fTerminator;
	size_t fTerminatorSize;
	WnReadReport fReport;
};

#endif
