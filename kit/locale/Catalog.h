#ifndef _CATALOG_H
#define _CATALOG_H

#include <SupportDefs.h>

// The texts a user sees, looked up in the catalog of the running language. A source file names
// its context once, before its first B_TRANSLATE:
//
//   #undef B_TRANSLATION_CONTEXT
//   #define B_TRANSLATION_CONTEXT "EntryWindow"
//
// and every text then goes through B_TRANSLATE("Add"). Without a translation the text itself is
// returned, unchanged.
//
// The language is the user's: LANGUAGE (a list, "de:fr"), else LC_ALL, LC_MESSAGES or LANG.
// Catalogs are gettext's compiled ones, one file a language:
// <folder>/<language>/LC_MESSAGES/<name>.mo.
class BCatalog
{
public:
	// The application's catalog: named after the executable, in a "locale" folder beside it (a
	// build folder) or else in share/locale beside the folder it is in (an installed program).
	BCatalog();
	// The catalogs called name in folder.
	BCatalog(const char* name, const char* folder);
	~BCatalog();

	// The translation of string in context, or string itself. Never NULL for a string that is not.
	const char* GetString(const char* string, const char* context = NULL,
	                      const char* comment = NULL);

	// B_OK when the folder holds catalogs of this name and each of them is sound;
	// B_ENTRY_NOT_FOUND when there are none, B_BAD_VALUE when one is damaged (every text then
	// stays itself), B_NO_MEMORY.
	status_t InitCheck() const;

private:
	BCatalog(const BCatalog&);
	BCatalog& operator=(const BCatalog&);

	void _Init(const char* name, const char* folder);

	char* fName;
	status_t fStatus;
};

// The one catalog of the application.
BCatalog* be_catalog_for_translations();

#define B_TRANSLATE(string)                                                                        \
	be_catalog_for_translations()->GetString((string), B_TRANSLATION_CONTEXT)
#define B_TRANSLATE_CONTEXT(string, context)                                                       \
	be_catalog_for_translations()->GetString((string), (context))
#define B_TRANSLATE_COMMENT(string, comment)                                                       \
	be_catalog_for_translations()->GetString((string), B_TRANSLATION_CONTEXT, (comment))
// Marks a text for the catalog where it is defined; it is translated where it is shown.
#define B_TRANSLATE_MARK(string) (string)
#define B_TRANSLATE_NOCOLLECT(string)                                                              \
	be_catalog_for_translations()->GetString((string), B_TRANSLATION_CONTEXT)

#endif
