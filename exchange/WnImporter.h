#ifndef WN_IMPORTER_H
#define WN_IMPORTER_H

#include <List.h>
#include <SupportDefs.h>

#include "WnImportFormat.h"

class WnCsvReader;
class WnEntry;
class WnEntryCollection;

// Turns the CSV export of another password manager or browser into entries: each row an entry
// named by its title (Firefox's, by its site's host name), with its URL and the pairs "user",
// "password", "otp" (an otpauth URI), "notes", then one pair per other column the user filled
// in. The whole file is checked before anything is kept: on any problem the collection is left
// empty and the problem is told with its line.
class WnImporter
{
public:
	enum Problem
	{
		kNone = 0,
		kEmpty,         // no header line
		kUnknownHeader, // not one of the layouts known
		kWrongWidth,    // a row has more or fewer fields than the header
		kUnterminatedQuote,
		kTextAfterQuote,
		kInvalidUtf8,
		kNulByte,
		kTooLarge, // more than kMaxBytes
		kNoMemory,
	};

	// The most an import reads; a larger file is refused, naming the line where it passes this.
	static const size_t kMaxBytes = 64 * 1024 * 1024;

	WnImporter();
	~WnImporter();

	// Reads the bytes into entries, an empty collection of the caller's. B_OK, or B_BAD_VALUE or
	// B_NO_MEMORY with entries empty and GetProblem() and ProblemLine() saying why.
	status_t Import(const char* data, size_t length, WnEntryCollection* entries);

	Problem GetProblem() const { return fProblem; }
	// The line, from 1, of the problem.
	int32 ProblemLine() const { return fProblemLine; }
	WnImportFormat::Kind Kind() const { return fFormat.GetKind(); }
	// Rows read into entries, those that repeated another row exactly not counted.
	int32 CountRows() const { return fRows; }

	// The otpauth URI for a one-time code secret as an export gives it: a URI is kept, a bare
	// secret is given one (its blanks dropped, in capitals). A new string, or NULL.
	static char* OtpUri(const char* secret, const char* name);
	// The host part of a URL, or NULL; a new string.
	static char* HostOf(const char* url);

private:
	WnImporter(const WnImporter&);
	WnImporter& operator=(const WnImporter&);

	status_t Fail(Problem problem, int32 line);
	status_t CheckBytes(const char* data, size_t length);
	status_t ReadRows(WnCsvReader& reader);
	WnEntry* MakeEntry(const WnCsvReader& reader, const char* name);
	// Keeps the rows' entries in name order, each name once.
	status_t Collect(WnEntryCollection* entries);

	bool StartStrings();
	bool PutString(const char* text, size_t length);
	bool PutPair(const char* key, const char* value, size_t length);

	WnImportFormat fFormat;
	Problem fProblem;
	int32 fProblemLine;
	int32 fRows;
	// The entries made, before they go into the collection.
	BList fMade;

	// The strings of the entry being made and their offsets.
	char* fStrings;
	size_t fStringsLength;
	size_t fStringsCapacity;
	uint32* fOffsets;
	int32 fOffsetCount;
	int32 fOffsetCapacity;
};

#endif
