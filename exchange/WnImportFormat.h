#ifndef WN_IMPORT_FORMAT_H
#define WN_IMPORT_FORMAT_H

#include <SupportDefs.h>

class WnCsvReader;

// The layouts of the CSV exports the importer knows, recognised by their header line, and what
// each column means. Columns are found by name, so a layout whose columns moved, or that gained
// some, is still known; a column the layout does not name becomes a pair of its own.
class WnImportFormat
{
public:
	enum Kind
	{
		kUnknown = 0,
		kKeePassXC,
		kBitwarden,
		kFirefox,
		kChrome, // also Chromium and Edge
	};

	// What a column holds.
	enum Role
	{
		kIgnore = 0, // bookkeeping the exporter made (times, icons, ids, flags)
		kName,
		kUrl,
		kUser,
		kPassword,
		kOtp,
		kNotes,
		kGroup,  // KeePassXC's group path, whose first part is the database's root
		kFolder, // Bitwarden's folder
		kFields, // Bitwarden's own fields, one "name: value" per line
		kOther,  // a column the layout does not name: a pair keyed by the column's name
	};

	WnImportFormat();
	~WnImportFormat();

	// Recognises the header record the reader holds; false, with Kind() kUnknown, when it is
	// none of the layouts, or B_NO_MEMORY hit.
	bool Recognise(const WnCsvReader& header);

	Kind GetKind() const { return fKind; }
	int32 CountColumns() const { return fCount; }
	Role RoleAt(int32 column) const { return fRoles[column]; }
	// The header's own text for the column.
	const char* ColumnName(int32 column) const { return fNames[column]; }
	bool OutOfMemory() const { return fNoMemory; }

	static const char* KindName(Kind kind);

private:
	WnImportFormat(const WnImportFormat&);
	WnImportFormat& operator=(const WnImportFormat&);

	void Clear();
	bool Has(const char* const* names) const;
	int32 ColumnNamed(const char* name) const;

	Kind fKind;
	int32 fCount;
	Role* fRoles;
	char** fNames;
	bool fNoMemory;
};

#endif
