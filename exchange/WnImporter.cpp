/*
 * Turns the bytes of a CSV export into entries of an empty collection, all or nothing. Import
 * checks the bytes, ReadRows recognises the header and makes one entry per row into fMade, and
 * Collect sorts these, settles equal names and hands them to the collection. Until Collect empties
 * it, fMade owns the entries. MakeEntry gathers each entry's strings in buffers reused from row to
 * row. A failure is recorded with its line by Fail, and Import then removes whatever was made.
 */
#include "WnImporter.h"

#include <Growth.h>

#include "WnCsvReader.h"
#include "WnEntry.h"
#include "WnEntryCollection.h"

#include <algorithm>
#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

// A missing text equals another missing one, but not an empty one.
bool same_text(const char* a, const char* b)
{
	if (a == NULL || b == NULL)
		return a == b;
	return strcmp(a, b) == 0;
}

// The same URL and the same pairs in order; the names are not looked at.
bool same_content(const WnEntry* a, const WnEntry* b)
{
	if (!same_text(a->Url(), b->Url()))
		return false;
	for (unsigned long i = 0;; i++) {
		const char *aKey, *aValue, *bKey, *bValue;
		bool aHas = a->KeyValueAt(i, &aKey, &aValue) == B_OK;
		bool bHas = b->KeyValueAt(i, &bKey, &bValue) == B_OK;
		// Both must run out at the same index; an entry with one pair more is different.
		if (!aHas || !bHas)
			return aHas == bHas;
		if (strcmp(aKey, bKey) != 0 || strcmp(aValue, bValue) != 0)
			return false;
	}
}

// The length of the valid UTF-8 sequence at text, or 0 (overlong forms, surrogates and code
// points past U+10FFFF are not valid).
size_t utf8_sequence(const unsigned char* text, size_t left)
{
	// At least one byte must be left, as the first is read at once.
	unsigned char c = text[0];
	size_t length;
	unsigned int min;
	unsigned int code;
	if (c < 0x80)
		return 1;
	// C0 and C1 are left out because they could begin nothing but overlong forms.
	if (c >= 0xC2 && c <= 0xDF) {
		length = 2;
		min = 0x80;
		code = c & 0x1F;
	} else if (c >= 0xE0 && c <= 0xEF) {
		length = 3;
		min = 0x800;
		code = c & 0x0F;
	} else if (c >= 0xF0 && c <= 0xF4) {
		length = 4;
		min = 0x10000;
		code = c & 0x07;
	} else {
		return 0;
	}
	if (left < length)
		return 0;
	for (size_t i = 1; i < length; i++) {
		if ((text[i] & 0xC0) != 0x80)
			return 0;
		// Each further byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
		code = (code << 6) | (text[i] & 0x3F);
	}
	if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
		return 0;
	return length;
}

// The characters a URI may hold unescaped. Plain ranges are used, so the result does not depend on
// the locale.
bool is_unreserved(unsigned char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
	       c == '.' || c == '_' || c == '~';
}

// An entry with its place in the file. Collect sets entry to NULL once the entry is destroyed or
// moved to the renamed list.
struct Sorted
{
	WnEntry* entry;
	int32 row;
};

bool name_order(const Sorted& a, const Sorted& b)
{
	int order = strcmp(a.entry->Name(), b.entry->Name());
	// Equal names keep the order of the file, so the first row of a name comes first in its group.
	return order < 0 || (order == 0 && a.row < b.row);
}

} // namespace

WnImporter::WnImporter()
    : fProblem(kNone), fProblemLine(0), fRows(0), fStrings(NULL), fStringsLength(0),
      fStringsCapacity(0), fOffsets(NULL), fOffsetCount(0), fOffsetCapacity(0)
{
}

WnImporter::~WnImporter()
{
	// Finds entries only when Collect has not taken them over.
	for (int32 i = 0; i < fMade.CountItems(); i++)
		delete static_cast<WnEntry*>(fMade.ItemAt(i));
	free(fStrings);
	free(fOffsets);
}

status_t WnImporter::Fail(Problem problem, int32 line)
{
	fProblem = problem;
	fProblemLine = line;
	return problem == kNoMemory ? B_NO_MEMORY : B_BAD_VALUE;
}

// The data is read only during the call. When it returns an error after the check for an empty
// collection, the collection is empty again and fRows is 0.
status_t WnImporter::Import(const char* data, size_t length, WnEntryCollection* entries)
{
	fProblem = kNone;
	fProblemLine = 0;
	fRows = 0;
	// The rows go at the end of the list, in order.
	if (entries->EntryAt(0) != NULL)
		return B_BAD_VALUE;
	// Must come before the reading: the rows are handled as NUL-terminated strings, and a NUL
	// inside a field would cut its value short.
	status_t status = CheckBytes(data, length);
	if (status == B_OK) {
		WnCsvReader reader(data, length);
		status = ReadRows(reader);
	}
	if (status == B_OK)
		status = Collect(entries);
	// An entry still waiting is in fMade and one already handed over is in the collection, so both
	// are emptied.
	if (status != B_OK) {
		for (int32 i = 0; i < fMade.CountItems(); i++)
			delete static_cast<WnEntry*>(fMade.ItemAt(i));
		fMade.MakeEmpty();
		entries->DeleteEntries();
		fRows = 0;
	}
	return status;
}

// The line, from 1, that holds the byte at offset.
static int32 line_at(const char* data, size_t offset)
{
	int32 line = 1;
	const char* end = data + offset;
	for (const char* at = data; (at = (const char*)memchr(at, '\n', end - at)) != NULL; at++)
		line++;
	return line;
}

status_t WnImporter::CheckBytes(const char* data, size_t length)
{
	const unsigned char* bytes = (const unsigned char*)data;
	// Bytes past the limit are not looked at; the length itself is judged after the loop, so an
	// earlier bad byte is reported first.
	size_t end = length > kMaxBytes ? kMaxBytes : length;
	for (size_t i = 0; i < end;) {
		// Eight bytes at a time while they are ASCII without a NUL.
		while (i + 8 <= end) {
			uint64 word;
			// Copied rather than read through a cast pointer, as the position need not be aligned
			// for a uint64.
			memcpy(&word, bytes + i, 8);
			const uint64 ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
			// A byte of 0x80 or more shows its own high bit. A zero byte gets one from the
			// subtraction: 0x00 - 1 is 0xFF, and & ~0x00 keeps it, while 0x41 gives 0x40 & 0xBE =
			// 0. On a hit, the code below looks at single bytes.
			if (((word | ((word - ones) & ~word)) & highs) != 0)
				break;
			i += 8;
		}
		if (i >= end)
			break;
		unsigned char c = bytes[i];
		if (c == 0)
			return Fail(kNulByte, line_at(data, i));
		if (c < 0x80) {
			i++;
			continue;
		}
		size_t sequence = utf8_sequence(bytes + i, end - i);
		if (sequence == 0) {
			// In data over the limit, a sequence that fails within the last three bytes may just
			// be cut by the limit, so the size is reported instead of the encoding.
			return Fail(length > kMaxBytes && end - i < 4 ? kTooLarge : kInvalidUtf8,
			            line_at(data, i));
		}
		i += sequence;
	}
	if (length > kMaxBytes)
		return Fail(kTooLarge, line_at(data, kMaxBytes));
	return B_OK;
}

// Leaves the entries in fMade in the order of the file. The first bad row ends the import with its
// line.
status_t WnImporter::ReadRows(WnCsvReader& reader)
{
	status_t status;
	// The header: the first line that is not blank.
	while ((status = reader.NextRecord()) == B_OK && reader.IsBlank())
		;
	if (status == B_ENTRY_NOT_FOUND)
		return Fail(kEmpty, 1);
	if (status == B_OK && !fFormat.Recognise(reader))
		return Fail(fFormat.OutOfMemory() ? kNoMemory : kUnknownHeader, reader.RecordLine());

	// When reading the header failed, the loop is passed over and the reader's problem is
	// translated below.
	while (status == B_OK && (status = reader.NextRecord()) == B_OK) {
		if (reader.IsBlank())
			continue;
		// Checked before MakeEntry, which uses the header's column numbers on the row's fields.
		if (reader.CountFields() != fFormat.CountColumns())
			return Fail(kWrongWidth, reader.RecordLine());
		bool empty = true;
		for (int32 i = 0; i < reader.CountFields() && empty; i++)
			empty = reader.FieldLengthAt(i) == 0;
		// A row of nothing but commas is passed over like a blank line, provided its width is
		// right.
		if (empty)
			continue;
		WnEntry* entry = MakeEntry(reader, NULL);
		if (entry == NULL)
			return Fail(kNoMemory, reader.RecordLine());
		if (!fMade.AddItem(entry)) {
			// The list did not take the entry, so Import would not find it there to delete.
			delete entry;
			return Fail(kNoMemory, reader.RecordLine());
		}
	}
	if (status == B_ENTRY_NOT_FOUND)
		return B_OK;
	switch (reader.GetProblem()) {
	case WnCsvReader::kUnterminatedQuote:
		return Fail(kUnterminatedQuote, reader.ProblemLine());
	case WnCsvReader::kTextAfterQuote:
		return Fail(kTextAfterQuote, reader.ProblemLine());
	default:
		return Fail(kNoMemory, reader.ProblemLine());
	}
}

// The buffers keep their capacity for the next row; only the lengths go back to 0.
bool WnImporter::StartStrings()
{
	fStringsLength = 0;
	fOffsetCount = 0;
	return true;
}

// Appends one NUL-terminated string and notes where it begins. Offsets are kept rather than
// pointers, because growing may move the buffer. For the same reason text must not point into
// fStrings.
bool WnImporter::PutString(const char* text, size_t length)
{
	if (grow_buffer(&fOffsets, &fOffsetCapacity, (size_t)fOffsetCount + 1, 16) != B_OK ||
	    grow_buffer(&fStrings, &fStringsCapacity, fStringsLength + length + 1, 256) != B_OK)
		return false;
	fOffsets[fOffsetCount++] = (uint32)fStringsLength;
	memcpy(fStrings + fStringsLength, text, length);
	fStrings[fStringsLength + length] = '\0';
	fStringsLength += length + 1;
	return true;
}

bool WnImporter::PutPair(const char* key, const char* value, size_t length)
{
	return PutString(key, strlen(key)) && PutString(value, length);
}

// Builds an entry from the current row, or gives NULL when memory runs out. The strings go in a
// fixed order: the name, the URL if there is one, then key and value by turns.
WnEntry* WnImporter::MakeEntry(const WnCsvReader& reader, const char* /*unused*/)
{
	// The fields of each role; the pairs follow the same order whatever the columns' order.
	int32 column[WnImportFormat::kOther + 1];
	for (int32 i = 0; i <= WnImportFormat::kOther; i++)
		column[i] = -1;
	for (int32 i = 0; i < fFormat.CountColumns(); i++) {
		WnImportFormat::Role role = fFormat.RoleAt(i);
		// An empty field counts as missing, so it gives neither a pair nor a name.
		if (role != WnImportFormat::kOther && column[role] < 0 && reader.FieldLengthAt(i) > 0)
			column[role] = i;
	}
	const char* url =
	    column[WnImportFormat::kUrl] >= 0 ? reader.FieldAt(column[WnImportFormat::kUrl]) : NULL;

	char* made = NULL;
	const char* name = NULL;
	// The name comes from the name column, else from the URL's host, else from the user name, else
	// from the line number.
	if (fFormat.GetKind() != WnImportFormat::kFirefox && column[WnImportFormat::kName] >= 0)
		name = reader.FieldAt(column[WnImportFormat::kName]);
	else if (url != NULL) {
		if ((made = HostOf(url)) == NULL)
			return NULL;
		// A URL may have no host, as when "://" is followed by "/"; the whole URL is the name
		// then.
		name = made[0] != '\0' ? made : url;
	} else if (column[WnImportFormat::kUser] >= 0)
		name = reader.FieldAt(column[WnImportFormat::kUser]);
	if (name == NULL) {
		free(made);
		made = (char*)malloc(32);
		if (made == NULL)
			return NULL;
		snprintf(made, 32, "Line %d", (int)reader.RecordLine());
		name = made;
	}

	StartStrings();
	bool ok = PutString(name, strlen(name));
	// Freed only now, because name may point into it until PutString has copied the text.
	free(made);
	if (ok && url != NULL)
		ok = PutString(url, strlen(url));
	int32 pairs = 0;
	// The order of the pairs in the entry. "user" must stay first: Collect looks for it at index 0
	// when it renames.
	struct
	{
		WnImportFormat::Role role;
		const char* key;
	} const named[] = {{WnImportFormat::kUser, "user"},   {WnImportFormat::kPassword, "password"},
	                   {WnImportFormat::kOtp, "otp"},     {WnImportFormat::kNotes, "notes"},
	                   {WnImportFormat::kGroup, "group"}, {WnImportFormat::kFolder, "folder"}};
	for (const auto& pair : named) {
		if (!ok || column[pair.role] < 0)
			continue;
		const char* value = reader.FieldAt(column[pair.role]);
		size_t length = reader.FieldLengthAt(column[pair.role]);
		if (pair.role == WnImportFormat::kOtp) {
			// fStrings begins with the entry's name, the first string put, and that becomes the
			// label. The result is a separate allocation, so PutPair may grow fStrings.
			char* uri = OtpUri(value, fStrings);
			if (uri == NULL) {
				ok = false;
				break;
			}
			// Empty when the field held only separators; the pair is then left out.
			if (uri[0] != '\0') {
				ok = PutPair(pair.key, uri, strlen(uri));
				pairs++;
			}
			free(uri);
			continue;
		}
		if (pair.role == WnImportFormat::kGroup) {
			// The first part is the database's root group, which every entry has.
			const char* slash = strchr(value, '/');
			// "Root" and "Root/" give no pair; "Root/Web/Mail" gives "Web/Mail".
			if (slash == NULL || slash[1] == '\0')
				continue;
			value = slash + 1;
			length = strlen(value);
		}
		ok = PutPair(pair.key, value, length);
		pairs++;
	}
	for (int32 i = 0; ok && i < fFormat.CountColumns(); i++) {
		if (fFormat.RoleAt(i) != WnImportFormat::kOther || reader.FieldLengthAt(i) == 0)
			continue;
		// The header's text becomes the key.
		ok = PutPair(fFormat.ColumnName(i), reader.FieldAt(i), reader.FieldLengthAt(i));
		pairs++;
	}
	if (ok && column[WnImportFormat::kFields] >= 0) {
		// One "name: value" per line.
		const char* line = reader.FieldAt(column[WnImportFormat::kFields]);
		while (ok && *line != '\0') {
			size_t length = strcspn(line, "\r\n");
			const char* colon = (const char*)memchr(line, ':', length);
			if (length > 0) {
				// A line that begins with its colon has no name and is kept whole under "field"
				// instead.
				if (colon != NULL && colon > line) {
					const char* value = colon + 1;
					if (*value == ' ')
						value++;
					// In "pin: 42" the length is 7 and the value begins at 5, so 2 bytes are
					// taken. For "pin:" the value begins at the line's end and is empty.
					ok = PutString(line, colon - line) && PutString(value, length - (value - line));
				} else {
					ok = PutPair("field", line, length);
				}
				pairs++;
			}
			line += length;
			// Takes CRLF and blank lines in one go.
			while (*line == '\r' || *line == '\n')
				line++;
		}
	}
	if (!ok)
		return NULL;
	// The counts tell how to read the strings: one name, one URL if the flag is set, and two for
	// each pair.
	return WnEntry::NewWithStrings(fStrings, fStringsLength, fOffsets, url != NULL, pairs);
}

// Works in two rounds: names met for the first time go in by name order, then the remaining rows
// get new names that are still free.
status_t WnImporter::Collect(WnEntryCollection* entries)
{
	int32 count = fMade.CountItems();
	// A header without rows is a successful import of nothing.
	if (count == 0)
		return B_OK;
	Sorted* sorted = (Sorted*)malloc(count * sizeof(Sorted));
	// fMade still owns the entries here, so Import deletes them.
	if (sorted == NULL)
		return Fail(kNoMemory, 0);
	for (int32 i = 0; i < count; i++)
		sorted[i] = Sorted{static_cast<WnEntry*>(fMade.ItemAt(i)), i};
	// Exports are often in name order already; sorting then costs one look at each pair.
	bool ordered = true;
	for (int32 i = 1; i < count && ordered; i++)
		ordered = !name_order(sorted[i], sorted[i - 1]);
	if (!ordered)
		std::stable_sort(sorted, sorted + count, name_order);

	// Rows of one name: the first keeps it, an exact repeat goes, the others are renamed once
	// the rest are in place.
	BList renamed;
	bool ok = true;
	int32 first = 0;
	for (int32 i = 0; i < count; i++) {
		WnEntry* entry = sorted[i].entry;
		// first is the row that keeps the name; its entry is not set to NULL in this loop, so its
		// name can be read.
		if (i > 0 && strcmp(entry->Name(), sorted[first].entry->Name()) == 0) {
			bool repeat = false;
			for (int32 j = first; j < i && !repeat; j++)
				repeat = sorted[j].entry != NULL && same_content(sorted[j].entry, entry);
			if (repeat) {
				// fMade still lists this pointer until it is emptied below, so nothing may return
				// in between.
				delete entry;
				sorted[i].entry = NULL;
				continue;
			}
			// When the list cannot grow, the entry stays in sorted and is deleted with the others
			// there.
			ok = ok && renamed.AddItem(entry);
			if (ok)
				sorted[i].entry = NULL;
			continue;
		}
		first = i;
	}
	// Gives up ownership without deleting: each remaining entry is now in sorted or in renamed.
	fMade.MakeEmpty();
	// In name order, each goes at the end of the collection.
	for (int32 i = 0; i < count; i++) {
		if (sorted[i].entry == NULL)
			continue;
		if (ok) {
			// In name order, each name once: it goes at the end, or is destroyed.
			ok = entries->AppendInOrder(sorted[i].entry);
			if (ok)
				fRows++;
		} else {
			delete sorted[i].entry;
		}
	}
	free(sorted);

	char* name = NULL;
	// Runs after the unique names are in, so that a row really called "Mail 2" keeps its name and
	// a renamed "Mail" has to go past it.
	for (int32 i = 0; i < renamed.CountItems(); i++) {
		WnEntry* entry = static_cast<WnEntry*>(renamed.ItemAt(i));
		if (!ok) {
			delete entry;
			continue;
		}
		const char* base = entry->Name();
		const char* key;
		const char* user = NULL;
		if (entry->KeyValueAt(0, &key, &user) != B_OK || strcmp(key, "user") != 0)
			user = NULL;
		// The 32 bytes leave room for a blank and a number, or a blank and parentheses, and the
		// NUL.
		size_t size = strlen(base) + (user != NULL ? strlen(user) : 0) + 32;
		name = (char*)malloc(size);
		ok = name != NULL;
		WnEntry* held;
		unsigned long index;
		// With a user name, "Mail (me)" is tried first and then "Mail 2", "Mail 3"; without one,
		// the numbers start at once.
		for (int32 n = user != NULL ? 1 : 2; ok; n++) {
			if (n == 1)
				snprintf(name, size, "%s (%s)", base, user);
			else
				snprintf(name, size, "%s %d", base, (int)n);
			// Each renamed entry is added before the next is named, so this check keeps the new
			// names apart from one another too.
			if (entries->EntryNamed(name, &held, &index) != B_OK)
				break;
		}
		if (ok) {
			entry->SetName(name);
			// Reads the name back to learn whether it was really set.
			ok = entry->Name() != NULL && strcmp(entry->Name(), name) == 0;
		}
		if (ok) {
			entries->AddEntry(entry);
			ok = entries->EntryNamed(name, &held, &index) == B_OK;
			if (ok)
				fRows++;
		} else {
			delete entry;
		}
		free(name);
	}
	return ok ? B_OK : Fail(kNoMemory, 0);
}

char* WnImporter::HostOf(const char* url)
{
	const char* start = strstr(url, "://");
	start = start != NULL ? start + 3 : url;
	// user:password@ before the host
	size_t authority = strcspn(start, "/?#");
	// Searched only within the authority, so an @ in the path or query is not taken for the end of
	// a login.
	const char* at = (const char*)memchr(start, '@', authority);
	if (at != NULL) {
		authority -= at + 1 - start;
		start = at + 1;
	}
	size_t length = authority;
	// An IPv6 address has colons of its own, so it is cut after its bracket: "[::1]:80" gives
	// "[::1]".
	if (length > 0 && start[0] == '[') {
		const char* close = (const char*)memchr(start, ']', length);
		if (close != NULL)
			length = close + 1 - start;
	} else {
		const char* colon = (const char*)memchr(start, ':', length);
		if (colon != NULL)
			length = colon - start;
	}
	return strndup(start, length);
}

// Makes an otpauth URI from a bare secret, with name as its label. The caller frees the result;
// NULL means no memory, and an empty string means that there is no code.
char* WnImporter::OtpUri(const char* secret, const char* name)
{
	// Already a URI, so it is copied as it is.
	if (strstr(secret, "://") != NULL)
		return strdup(secret);
	size_t length = strlen(secret);
	size_t nameLength = strlen(name);
	static const char kStart[] = "otpauth://totp/";
	static const char kSecret[] = "?secret=";
	// A name byte takes up to three bytes when escaped. Dropping separators can only shorten the
	// secret, and the sizeof of the two texts covers the NUL.
	char* uri = (char*)malloc(sizeof(kStart) + nameLength * 3 + sizeof(kSecret) + length);
	if (uri == NULL)
		return NULL;
	char* out = uri;
	memcpy(out, kStart, sizeof(kStart) - 1);
	out += sizeof(kStart) - 1;
	// Escapes byte by byte, so a UTF-8 letter becomes several escapes: C3 A9 gives %C3%A9, and a
	// blank gives %20.
	for (size_t i = 0; i < nameLength; i++) {
		unsigned char c = (unsigned char)name[i];
		if (is_unreserved(c)) {
			*out++ = (char)c;
		} else {
			static const char kHex[] = "0123456789ABCDEF";
			*out++ = '%';
			*out++ = kHex[c >> 4];
			*out++ = kHex[c & 15];
		}
	}
	memcpy(out, kSecret, sizeof(kSecret) - 1);
	out += sizeof(kSecret) - 1;
	char* value = out;
	for (size_t i = 0; i < length; i++) {
		char c = secret[i];
		// Secrets are often shown in groups: "abcd efgh" becomes "ABCDEFGH".
		if (c == ' ' || c == '\t' || c == '-')
			continue;
		*out++ = c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
	}
	*out = '\0';
	if (out == value)
		uri[0] = '\0'; // nothing but blanks: no code
	return uri;
}
