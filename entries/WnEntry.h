#ifndef WN_ENTRY_H
#define WN_ENTRY_H

#include <Message.h>

#include "WnXmlStream.h"
#include "string_vec.h"

// One stored login: a name, an optional URL and ordered key/value pairs. Every string is the
// entry's own heap copy; getters lend them.
class WnEntry
{
public:
	WnEntry();
	explicit WnEntry(const BMessage* message);
	virtual ~WnEntry();

	const char* Name() const { return fName; }
	const char* Url() const { return fUrl; }
	void SetName(const char* name);
	void SetUrl(const char* url);

	status_t AddKeyValue(const char* key, const char* value);
	status_t KeyValueAt(unsigned long index, const char** key, const char** value) const;
	void DeleteKeyValues();

	// A new entry message, owned by the caller, or NULL.
	BMessage* AsMessage() const;
	void FromMessage(const BMessage* message);

	int WriteTo(WnXmlStreamI& stream) const;
	// Reads the pairs and the end tag of an Entry element whose start tag has been read.
	status_t ReadFrom(WnXmlStreamI& stream);
	void ReadKeyValue(string_vec& keys, string_vec& values);

	static bool less_than(WnEntry* a, WnEntry* b);
	bool operator<(const WnEntry* other) const;
	bool operator==(const WnEntry* other) const;

private:
	WnEntry(const WnEntry&);
	WnEntry& operator=(const WnEntry&);

	void FreeMemory();

	char* fName;
	char* fUrl;
	string_vec fKeys;
	string_vec fValues;
};

#endif
