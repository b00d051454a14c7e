#ifndef WN_ENTRY_COLLECTION_H
#define WN_ENTRY_COLLECTION_H

#include "WnEntry.h"

#include <List.h>

// Owns every entry, kept in strcmp order of their names, no two names equal.
class WnEntryCollection
{
public:
	WnEntryCollection();
	virtual ~WnEntryCollection();

	// Takes ownership; replaces the entry of the same name or inserts in order. An entry
	// without a name is destroyed and nothing changes.
	void AddEntry(WnEntry* entry);
	status_t EntryNamed(const char* name, WnEntry** entry, unsigned long* index);
	status_t RemoveEntry(const char* name);
	WnEntry* EntryAt(unsigned long index);
	int32 CountEntries() const { return fEntries.CountItems(); }
	void DeleteEntries();

	int WriteTo(WnXmlStreamI& stream) const;
	// Replaces the content from an Entries element whose start tag has been read; what it
	// passes over or cannot keep is recorded in the stream's report.
	status_t ReadFrom(WnXmlStreamI& stream);
	bool GetNameAndUrl(string_vec& keys, string_vec& values, char** name, char** url);

private:
	// The entry loader hands over entries it knows to be in order.
	friend class WnEntryReader;
	// So does an import, once it has put its rows in order.
	friend class WnImporter;
	// A merge builds its result in the list, after the entries held, and puts it in place at
	// once, so that it cannot fail half-way.
	friend class WnEntryMerge;

	WnEntryCollection(const WnEntryCollection&);
	WnEntryCollection& operator=(const WnEntryCollection&);

	// The position of name, or where it would be inserted; *found tells which.
	int32 Search(const char* name, bool* found) const;
	WnEntry* ItemAt(int32 index) const { return static_cast<WnEntry*>(fEntries.ItemAt(index)); }
	void ReadEntry(WnXmlStreamI& stream, const string_vec& keys, const char* name, const char* url,
	               WnReadReport* report);
	void SortAndMerge(WnReadReport* report);
	// Appends an entry whose name sorts after every name held, as AddEntry would, without
	// comparing the names again; false when it could not be held (it is then destroyed).
	bool AppendInOrder(WnEntry* entry);

	// The entries, each a WnEntry*.
	BList fEntries;
};

#endif
