#ifndef WN_READ_REPORT_H
#define WN_READ_REPORT_H

#include <SupportDefs.h>

#include <stddef.h>
#include <string.h>

// What a read of the state document passed over or could not keep, recorded by the readers as
// they meet it: how many of each kind, and where the first one was. Memory that ran short is
// told apart, since what a read then missed says nothing of the file. Nothing here allocates,
// so recording never fails.
class WnReadReport
{
public:
	enum Kind
	{
		// An element it does not know (or not in that place), passed over with what it holds.
		kElement,
		// An attribute it does not take, or one without a value.
		kAttribute,
		// A key_value element whose first two attributes are not its key and its value.
		kPair,
		// A value cut short: the bytes after a NUL, or a quote that a ">" left open.
		kValue,
		// An Entry element without a name, skipped.
		kNameless,
		// An entry that a later one of the same name replaced.
		kReplaced,
		// The entries of a window's list that a later list of the same window replaced.
		kSecondList,
		// A place with text between the tags that is not blank.
		kText,
		// The document ends inside a tag or before an element's end tag.
		kCutShort,
		kKinds
	};

	WnReadReport();

	// count more of kind. The first one's place, when given, is kept: an element's or tag's
	// name (shown as "<name>") or an entry's name.
	void Add(Kind kind, uint32 count = 1);
	void AddInTag(Kind kind, const char* tag, size_t length, uint32 count = 1);
	void AddInEntry(Kind kind, const char* name, size_t length, uint32 count = 1);
	// An end tag's attributes, which no reader takes: count of them in the tag named tag.
	void AddEndTagAttributes(const char* tag, int32 count)
	{
		if (count > 0)
			AddInTag(kAttribute, tag, strlen(tag), (uint32)count);
	}
	void AddShortage() { fShortage = true; }
	// A read of the stream failed and the rest of it was not read.
	void AddReadError(status_t error);

	uint32 Count(Kind kind) const { return fCounts[kind]; }
	// Where the first one of the kind was, "" when that was not told.
	const char* Where(Kind kind) const { return fWhere[kind]; }
	// Something of the document was passed over or not kept, or its rest could not be read.
	bool Lost() const;
	bool Shortage() const { return fShortage; }
	status_t ReadError() const { return fReadError; }

	// What could not be taken, in words ("2 elements it does not know (<Group>), 1 attribute it
	// does not take (in Bank)"), as much as fits in size bytes, NUL-terminated; the length the
	// whole text takes, as snprintf counts it. "" when nothing was lost.
	size_t Describe(char* text, size_t size) const;

private:
	enum
	{
		kWhereSize = 40
	};

	void Add(Kind kind, uint32 count, const char* where, size_t length, bool tag);

	uint32 fCounts[kKinds];
	// Shown to the user: control bytes are replaced and a long name is cut where a character
	// begins.
	char fWhere[kKinds][kWhereSize];
	bool fShortage;
	status_t fReadError;
};

#endif
