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
	// Takes block, a malloc'd run of size bytes of NUL-terminated strings: the name, the URL
	// when hasUrl, then the key and the value of each of pairs pairs. The entry must be empty.
	// The strings stay in the block until a setter or the removal of the pairs replaces them.
	// B_NO_MEMORY when not every pair could be held; those held stay.
	status_t AdoptStrings(char* block, size_t size, bool hasUrl, int32 pairs);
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
	// Frees string unless it lies in the block of adopted strings.
	void Release(char* string);

	char* fName;
	char* fUrl;
	string_vec fKeys;
	string_vec fValues;
	// The adopted strings, freed with the entry; none for an entry built by its setters.
	char* fBlock;
	size_t fBlockSize;
};

#endif
