/*
 * Writes a header and then one CSV record per entry. WriteEntry sorts an entry's pairs into user
 * name, password and note, and sends five fields through WriteField, which quotes them and adds
 * the comma or line end. One note buffer, grown by append and emptied for each entry, serves the
 * whole export; Write owns and frees it. The first failure stops the writing, and what was written
 * before it stays in the stream.
 */
#include "WnExporter.h"

#include <DataIO.h>
#include <Growth.h>

#include "WnEntry.h"
#include "WnEntryCollection.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

// names ends with NULL. The whole key must match, without regard to case: "Login" is found, "login
// name" is not.
bool key_is(const char* key, const char* const* names)
{
	for (; *names != NULL; names++) {
		if (strcasecmp(key, *names) == 0)
			return true;
	}
	return false;
}

status_t write_all(BPositionIO* stream, const char* bytes, size_t length)
{
	if (length == 0)
		return B_OK;
	ssize_t written = stream->Write(bytes, length);
	if (written < 0)
		return (status_t)written;
	// A short write counts as a failure, so that a cut-off export is not reported as complete.
	return written == (ssize_t)length ? (status_t)B_OK : (status_t)B_IO_ERROR;
}

// Appends text to the note being built, after a line break when it holds something already.
bool append(char** note, size_t* capacity, const char* key, const char* value)
{
	// The length is measured afresh each time, so a buffer that exists must hold NUL-terminated
	// text.
	size_t used = *note != NULL ? strlen(*note) : 0;
	// Line break, key, ": ", value and NUL. Adding "otp" and "x" to a note of 3 bytes takes 3 + 1
	// + 5 + 1 + 1 = 11.
	size_t need = used + 1 + (key != NULL ? strlen(key) + 2 : 0) + strlen(value) + 1;
	if (need > *capacity) {
		bool fresh = *note == NULL;
		if (grow_buffer(note, capacity, need, 256) != B_OK)
			return false;
		if (fresh)
			(*note)[0] = '\0';
	}
	char* end = *note + used;
	// An empty note gets no line break, so the text never begins with a blank line of append's
	// making.
	if (used > 0)
		*end++ = '\n';
	if (key != NULL) {
		strcpy(end, key);
		end += strlen(key);
		*end++ = ':';
		*end++ = ' ';
	}
	strcpy(end, value);
	return true;
}

} // namespace

bool WnExporter::IsUserKey(const char* key)
{
	static const char* const names[] = {"user", "username", "user name", "login", NULL};
	return key_is(key, names);
}

bool WnExporter::IsPasswordKey(const char* key)
{
	static const char* const names[] = {"password", "pass", "passwd", "pwd", NULL};
	return key_is(key, names);
}

// Writes one field and what follows it: a comma, or CRLF after the last.
status_t WnExporter::WriteField(BPositionIO* stream, const char* text, bool last)
{
	status_t status;
	// strcspn stops at the first byte that needs quoting, or at the NUL when there is none.
	if (text[strcspn(text, ",\"\r\n")] == '\0') {
		status = write_all(stream, text, strlen(text));
	} else {
		status = write_all(stream, "\"", 1);
		// Each quote doubled.
		const char* rest = text;
		while (status == B_OK && *rest != '\0') {
			const char* quote = strchr(rest, '"');
			// The piece includes its quote, and the write below adds the second: a"b goes out as
			// a" then " then b.
			size_t length = quote != NULL ? (size_t)(quote - rest) + 1 : strlen(rest);
			status = write_all(stream, rest, length);
			if (status == B_OK && quote != NULL)
				status = write_all(stream, "\"", 1);
			rest += length;
		}
		if (status == B_OK)
			status = write_all(stream, "\"", 1);
	}
	if (status == B_OK)
		status = last ? write_all(stream, "\r\n", 2) : write_all(stream, ",", 1);
	return status;
}

status_t WnExporter::Write(WnEntryCollection& entries, BPositionIO* stream)
{
	// The column order must match the order of the fields in WriteEntry; 33 is the length of this
	// text.
	status_t status = write_all(stream, "name,url,username,password,note\r\n", 33);
	char* note = NULL;
	size_t capacity = 0;
	for (unsigned long i = 0; status == B_OK; i++) {
		WnEntry* entry = entries.EntryAt(i);
		if (entry == NULL)
			break;
		status = WriteEntry(entry, stream, &note, &capacity);
	}
	// Reached after a failure too, as the loop ends on status rather than returning.
	free(note);
	return status;
}

status_t WnExporter::WriteEntry(const WnEntry* entry, BPositionIO* stream, char** note,
                                size_t* capacity)
{
	// Both point into the entry's own pairs, so the entry must not change before the fields are
	// written.
	const char* user = NULL;
	const char* password = NULL;
	if (*note != NULL)
		(*note)[0] = '\0';
	// The note begins with the entry's own notes; the other pairs follow as lines of it.
	const char* key;
	const char* value;
	// The index of the first notes pair, or -1. It is looked for in a pass of its own, so that its
	// text leads the note wherever the pair stands.
	long notes = -1;
	for (unsigned long i = 0; notes < 0 && entry->KeyValueAt(i, &key, &value) == B_OK; i++) {
		if (strcasecmp(key, "notes") == 0 || strcasecmp(key, "note") == 0) {
			notes = (long)i;
			if (!append(note, capacity, NULL, value))
				return B_NO_MEMORY;
		}
	}
	for (unsigned long i = 0; entry->KeyValueAt(i, &key, &value) == B_OK; i++) {
		// Already in the note. A second notes pair is not skipped and becomes a "notes: ..." line.
		if ((long)i == notes)
			continue;
		// Once a column is taken, a further key of the same meaning falls through to the note:
		// after "user", a "login" pair becomes a "login: ..." line.
		if (user == NULL && IsUserKey(key))
			user = value;
		else if (password == NULL && IsPasswordKey(key))
			password = value;
		else if (!append(note, capacity, key, value))
			return B_NO_MEMORY;
	}
	status_t status = WriteField(stream, entry->Name() != NULL ? entry->Name() : "", false);
	if (status == B_OK)
		status = WriteField(stream, entry->Url() != NULL ? entry->Url() : "", false);
	if (status == B_OK)
		status = WriteField(stream, user != NULL ? user : "", false);
	if (status == B_OK)
		status = WriteField(stream, password != NULL ? password : "", false);
	if (status == B_OK)
		status = WriteField(stream, *note != NULL ? *note : "", true);
	return status;
}
