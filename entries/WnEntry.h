#ifndef WN_ENTRY_H
#define WN_ENTRY_H

#include <Message.h>

#include <new>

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

	// A new entry whose strings are copied into its own allocation, right after the object:
	// size bytes of NUL-terminated strings, starting at the given offsets, the name, the URL
	// when hasUrl, then the key and the value of each of pairs pairs. The strings stay there
	// until a setter or the removal of the pairs replaces them. NULL when it cannot be made
	// whole.
	static WnEntry* NewWithStrings(const char* strings, size_t size, const uint32* offsets,
	                               bool hasUrl, int32 pairs);

	// Entries are allocated by the class, so that one can carry its strings with it.
	static void* operator new(size_t size);
	static void* operator new(size_t size, const std::nothrow_t&) noexcept;
	static void* operator new(size_t, void* where) noexcept { return where; }
	static void operator delete(void* block) noexcept;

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
	// Reads the pairs and the end tag of an Entry element whose start tag has been read; what
	// it passes over or cannot keep is recorded in the stream's report.
	status_t ReadFrom(WnXmlStreamI& stream);
	// The same, recording in report (nothing when NULL: an element skipped whole).
	status_t ReadFrom(WnXmlStreamI& stream, WnReadReport* report);
	void ReadKeyValue(string_vec& keys, string_vec& values);

	static bool less_than(WnEntry* a, WnEntry* b);
	bool operator<(const WnEntry* other) const;
	bool operator==(const WnEntry* other) const;

private:
	WnEntry(const WnEntry&);
	WnEntry& operator=(const WnEntry&);

	void FreeMemory();
	void TakeKeyValue(string_vec& keys, string_vec& values, WnReadReport* report);
	void Note(WnReadReport* report, WnReadReport::Kind kind, uint32 count = 1) const;
	// Frees string unless it lies among the strings the entry was made with.
	void Release(char* string);

	char* fName;
	char* fUrl;
	string_vec fKeys;
	string_vec fValues;
	// The strings the entry was made with, in its own allocation; none for an entry built by
	// its setters.
	char* fBlock;
	size_t fBlockSize;
};

#endif
