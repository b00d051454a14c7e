#ifndef WN_EXPORTER_H
#define WN_EXPORTER_H

#include <SupportDefs.h>

class BPositionIO;
class WnEntry;
class WnEntryCollection;

// Writes entries as CSV in the layout of Chrome's export (name, url, username, password,
// note), which the browsers, Bitwarden and KeePassXC import. The first pair whose key means a
// user name, and the first whose key means a password, fill those columns; every other pair
// goes into the note, a "notes" pair as it is and the others as "key: value" lines, so that
// nothing is dropped. Fields are quoted when they need it (RFC 4180); records end in CRLF.
class WnExporter
{
public:
	// B_OK with every entry written to stream, or the stream's error.
	static status_t Write(WnEntryCollection& entries, BPositionIO* stream);

	static bool IsUserKey(const char* key);
	static bool IsPasswordKey(const char* key);

private:
	static status_t WriteEntry(const WnEntry* entry, BPositionIO* stream, char** note,
	                           size_t* capacity);
	static status_t WriteField(BPositionIO* stream, const char* text, bool last);
};

#endif
