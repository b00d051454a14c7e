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
class BCatalog
{
public:
	BCatalog();
	~BCatalog();

	// The translation of string in context, or string itself. Never NULL for a string that is not.
	const char* GetString(const char* string, const char* context = NULL,
	                      const char* comment = NULL);

	status_t InitCheck() const;

private:
	BCatalog(const BCatalog&);
	BCatalog& operator=(const BCatalog&);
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
