/*
 * Tells from a CSV header which program's export it is and what each column holds. Recognise
 * copies the trimmed header names, takes the first layout in kLayouts whose required names are all
 * there, and gives each column a role from that layout's table. Names are compared without regard
 * to case or position. The names and roles are parallel arrays of fCount items, owned here and
 * replaced by the next Recognise.
 */
#include "WnImportFormat.h"

#include "WnCsvReader.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

// Pairs a header name with what its column holds. A table of these ends with a NULL name.
struct Column
{
	const char* name;
	WnImportFormat::Role role;
};

// One known export: the names that identify it and the meaning of its columns. Names in columns
// but not in required are optional, so a header without them is still recognised.
struct Layout
{
	WnImportFormat::Kind kind;
	// Every one of these must be in the header.
	const char* const* required;
	// Ends with a NULL name. A header name not listed here gets kOther and is kept as a pair;
	// listing it as kIgnore drops it.
	const Column* columns;
};

// keepassxc-cli export --format csv, and the CSV export of KeePassXC's window.
const char* const kKeePassXCRequired[] = {"Group", "Title", "Username", "Password",
                                          "URL",   "Notes", NULL};
// TOTP, Icon and the two times are not among the required names, so a header may lack them.
const Column kKeePassXCColumns[] = {{"Group", WnImportFormat::kGroup},
                                    {"Title", WnImportFormat::kName},
                                    {"Username", WnImportFormat::kUser},
                                    {"Password", WnImportFormat::kPassword},
                                    {"URL", WnImportFormat::kUrl},
                                    {"Notes", WnImportFormat::kNotes},
                                    {"TOTP", WnImportFormat::kOtp},
                                    {"Icon", WnImportFormat::kIgnore},
                                    {"Last Modified", WnImportFormat::kIgnore},
                                    {"Created", WnImportFormat::kIgnore},
                                    {NULL, WnImportFormat::kIgnore}};

// The login_ names set this header apart from the others; notes, fields and login_totp are
// optional.
const char* const kBitwardenRequired[] = {"folder",         "type",           "name", "login_uri",
                                          "login_username", "login_password", NULL};
const Column kBitwardenColumns[] = {
    {"folder", WnImportFormat::kFolder},       {"favorite", WnImportFormat::kIgnore},
    {"type", WnImportFormat::kIgnore},         {"name", WnImportFormat::kName},
    {"notes", WnImportFormat::kNotes},         {"fields", WnImportFormat::kFields},
    {"reprompt", WnImportFormat::kIgnore},     {"login_uri", WnImportFormat::kUrl},
    {"login_username", WnImportFormat::kUser}, {"login_password", WnImportFormat::kPassword},
    {"login_totp", WnImportFormat::kOtp},      {NULL, WnImportFormat::kIgnore}};

const char* const kFirefoxRequired[] = {
    "url", "username", "password", "httpRealm", "formActionOrigin", "guid", NULL};
// No column here has the role kName, so the importer makes the entry's name from the URL.
const Column kFirefoxColumns[] = {{"url", WnImportFormat::kUrl},
                                  {"username", WnImportFormat::kUser},
                                  {"password", WnImportFormat::kPassword},
                                  {"httpRealm", WnImportFormat::kIgnore},
                                  {"formActionOrigin", WnImportFormat::kIgnore},
                                  {"guid", WnImportFormat::kIgnore},
                                  {"timeCreated", WnImportFormat::kIgnore},
                                  {"timeLastUsed", WnImportFormat::kIgnore},
                                  {"timePasswordChanged", WnImportFormat::kIgnore},
                                  {NULL, WnImportFormat::kIgnore}};

// WnExporter's own header has these four and "note", so its files are read back through this
// layout.
const char* const kChromeRequired[] = {"name", "url", "username", "password", NULL};
const Column kChromeColumns[] = {
    {"name", WnImportFormat::kName},     {"url", WnImportFormat::kUrl},
    {"username", WnImportFormat::kUser}, {"password", WnImportFormat::kPassword},
    {"note", WnImportFormat::kNotes},    {NULL, WnImportFormat::kIgnore}};

// Firefox's before Chrome's: both have url, username and password.
const Layout kLayouts[] = {
    {WnImportFormat::kKeePassXC, kKeePassXCRequired, kKeePassXCColumns},
    {WnImportFormat::kBitwarden, kBitwardenRequired, kBitwardenColumns},
    {WnImportFormat::kFirefox, kFirefoxRequired, kFirefoxColumns},
    {WnImportFormat::kChrome, kChromeRequired, kChromeColumns},
};

// The header's text without the blanks around it.
char* Trimmed(const char* text)
{
	// Blanks inside a name stay, as in "Last Modified". The copy is the caller's to free; NULL
	// means no memory.
	while (*text == ' ' || *text == '\t')
		text++;
	size_t length = strlen(text);
	while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t'))
		length--;
	return strndup(text, length);
}

} // namespace

WnImportFormat::WnImportFormat()
    : fKind(kUnknown), fCount(0), fRoles(NULL), fNames(NULL), fNoMemory(false)
{
}

WnImportFormat::~WnImportFormat()
{
	Clear();
}

// Fit for a half-filled object: the names start as NULL, which free accepts. fNoMemory is left
// alone, so Recognise can set it and then clear the rest.
void WnImportFormat::Clear()
{
	for (int32 i = 0; fNames != NULL && i < fCount; i++)
		free(fNames[i]);
	free(fNames);
	free(fRoles);
	fNames = NULL;
	fRoles = NULL;
	fCount = 0;
	fKind = kUnknown;
}

// Gives the first column of that name, or -1. Recognise relies on "first" to find repeated names.
int32 WnImportFormat::ColumnNamed(const char* name) const
{
	for (int32 i = 0; i < fCount; i++) {
		if (fNames[i] != NULL && strcasecmp(fNames[i], name) == 0)
			return i;
	}
	return -1;
}

bool WnImportFormat::Has(const char* const* names) const
{
	for (; *names != NULL; names++) {
		if (ColumnNamed(*names) < 0)
			return false;
	}
	return true;
}

// The header record must still be the reader's current one, as its fields are copied from there.
bool WnImportFormat::Recognise(const WnCsvReader& header)
{
	Clear();
	fNoMemory = false;
	int32 count = header.CountFields();
	// Zeroed, so that Clear can free the names when a later copy fails.
	fNames = (char**)calloc(count, sizeof(char*));
	fRoles = (Role*)calloc(count, sizeof(Role));
	if (fNames == NULL || fRoles == NULL) {
		fNoMemory = true;
		Clear();
		return false;
	}
	// Set once both arrays exist, since Clear uses it to walk fNames.
	fCount = count;
	for (int32 i = 0; i < count; i++) {
		fNames[i] = Trimmed(header.FieldAt(i));
		if (fNames[i] == NULL) {
			fNoMemory = true;
			Clear();
			return false;
		}
	}
	for (const Layout& layout : kLayouts) {
		if (!Has(layout.required))
			continue;
		fKind = layout.kind;
		for (int32 i = 0; i < fCount; i++) {
			// The role until the table says otherwise. A column without a name has no key to give
			// a pair, so it is ignored.
			fRoles[i] = fNames[i][0] != '\0' ? kOther : kIgnore;
			for (const Column* column = layout.columns; column->name != NULL; column++) {
				if (strcasecmp(fNames[i], column->name) == 0) {
					fRoles[i] = column->role;
					break;
				}
			}
		}
		// A name given twice means the first column of it.
		for (int32 i = 0; i < fCount; i++) {
			// For "url,URL" the second column finds the first at 0, not itself at 1, and is
			// ignored. Repeated columns the layout does not name stay kOther, each giving a pair.
			if (fRoles[i] != kOther && fRoles[i] != kIgnore && ColumnNamed(fNames[i]) != i)
				fRoles[i] = kIgnore;
		}
		return true;
	}
	// No layout fits: the names are kept, but the roles are still the zeroed kIgnore.
	return false;
}

// The names are literals, not to be freed.
const char* WnImportFormat::KindName(Kind kind)
{
	switch (kind) {
	case kKeePassXC:
		return "KeePassXC";
	case kBitwarden:
		return "Bitwarden";
	case kFirefox:
		return "Firefox";
	case kChrome:
		return "Chrome";
	case kUnknown:
	default:
		return "";
	}
}
