#ifndef WN_ENTRY_COLLECTION_H
#define WN_ENTRY_COLLECTION_H

#include "WnEntry.h"

#include <List.h>

class WnEntrySnapshot;

// Owns every entry, kept in strcmp order of their names, no two names equal. An entry is never
// changed once it is here (a change is a new entry in its place), so that a snapshot shared with
// a writer on another thread stays what it was.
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
	// The entries as they are now, for a writer on another thread, which releases it when done;
	// NULL when memory ran short. The entries the collection lets go from then on are deleted
	// only once both have let go, so that what was shared stays whole.
	WnEntrySnapshot* Share();
	// The Entries element with count entries, each a WnEntry*, in order.
	static int WriteEntries(WnXmlStreamI& stream, void* const* items, int32 count);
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
	friend class WnEntrySnapshot;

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
	// Makes the list its own before it changes, while a snapshot still reads it: a copy of the
	// pointers, the old ones handed to the snapshot. False when memory ran short; nothing
	// changed then.
	bool Own();
	// Deletes an entry that has left the list, or keeps it with the last snapshot while that
	// is shared.
	void Retire(WnEntry* entry);

	// The entries, each a WnEntry*.
	BList fEntries;
	// The last snapshot shared, held until the other side lets go; NULL when none is.
	WnEntrySnapshot* fShared;
	// Whether fEntries' storage is still the one fShared reads.
	bool fListShared;
};

#endif
