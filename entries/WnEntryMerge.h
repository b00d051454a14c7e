#ifndef WN_ENTRY_MERGE_H
#define WN_ENTRY_MERGE_H

#include <List.h>

#include "WnEntryCollection.h"
#include "string_vec.h"

// Merges another version of the entries into the program's own, entry by entry by name: three
// ways against the version both came from, or two ways for a sync tool's conflict copy, which
// has none. Two entries of a name are the same when their URLs (none is not the same as an
// empty one) and their pairs, in order, are the same bytes. A merge walks the sorted versions
// once and allocates only for the entries it brings in; it changes the program's collection
// whole or not at all.
class WnEntryMerge
{
public:
	WnEntryMerge();
	~WnEntryMerge();

	// Merges theirs (the version found on disk) into ours (the program's list) against base
	// (the version last read or written), name by name:
	// - ours and theirs the same (or both without it): ours;
	// - changed, added or removed on one side only: that side's version (or none);
	// - removed on one side and changed on the other: the changed one;
	// - different on both sides otherwise: theirs under the name, ours under the name followed
	//   by marker (then " 2", " 3"... while that name is taken by ours, by theirs or by another
	//   marked name).
	// base and theirs are only read. B_NO_MEMORY leaves ours exactly as it was.
	status_t Merge(WnEntryCollection& ours, const WnEntryCollection& base,
	               const WnEntryCollection& theirs, const char* marker);
	// Merges a conflict copy into ours, with no base: what ours lacks is added, what ours holds
	// differently is added under the name followed by marker (ours keeps the name), unless ours
	// holds that version already under a marked name of it (the name, then " ("). Nothing of
	// either side goes. B_NO_MEMORY leaves ours exactly as it was.
	status_t MergeCopy(WnEntryCollection& ours, const WnEntryCollection& copy, const char* marker);
	// The same, but the entries ours lacks are moved out of copy instead of copied: copy keeps
	// only what ours did not take. For a version read to be merged once (an import).
	status_t MergeCopyTaking(WnEntryCollection& ours, WnEntryCollection& copy, const char* marker);

	// Of the last merge: the names of ours that the other side added, replaced or removed (a
	// name with two versions counts once).
	int32 CountChanges() const { return fChanges; }
	// Of the last three-way merge: whether the merged list holds anything of ours that theirs
	// does not hold as it is, so that theirs is not what the merged list would save.
	bool KeptOurs() const { return fKeptOurs; }
	// The names, as ours now holds them, of the entries that have two versions: for each, the
	// plain name and then the marked one. Nothing after a merge that failed.
	int32 CountConflicts() const { return fConflicts.Count(); }
	const char* ConflictAt(int32 index) const;

private:
	WnEntryMerge(const WnEntryMerge&);
	WnEntryMerge& operator=(const WnEntryMerge&);

	// The merged list is built after ours' own entries, in ours' list, so that putting it in
	// place cannot fail; the entries it leaves out are destroyed only then.
	void Begin(BList* list, const BList* theirs, const char* marker);
	// A two-way merge; with takeFrom (copy's own list) the entries brought in are moved.
	status_t MergeTwoWays(WnEntryCollection& ours, const WnEntryCollection& copy,
	                      const char* marker, BList* takeFrom);
	bool MergeThree(WnEntry* mine, const WnEntry* was, const WnEntry* other);
	bool MergeTwo(WnEntry* mine, const WnEntry* other);
	bool Keep(WnEntry* entry);
	bool Take(const WnEntry* entry);
	bool Drop(WnEntry* entry);
	// Keeps a copy of entry under its name with the marker, and lists both names.
	bool KeepMarked(const WnEntry* entry);
	bool ListConflict(const char* name);
	bool ChooseMarkedName(const char* name);
	bool Taken(const char* name) const;
	bool PlaceMarked();
	// Puts the merged list in place, or when the merge could not be made leaves ours as it was.
	status_t Finish(bool merged);
	// After a taking merge: the entries taken leave the other version's list.
	void RemoveTaken();
	void Reset();

	WnEntry* Copy(const WnEntry* entry, const char* name);
	bool Put(const char* text);

	// The program's collection being merged into, and its list.
	WnEntryCollection* fOurs;
	BList* fList;
	// How many of fList's entries are ours as they were before the merge.
	int32 fOursCount;
	const BList* fTheirs;
	int32 fTheirsCount;
	const char* fMarker;
	// Whether two marked names made from different names could be equal.
	bool fMarkedMayMeet;

	// Copies made for the merged list, entries of ours it leaves out, and copies under marked
	// names, which go into the list in order at the end.
	BList fMade;
	BList fDropped;
	BList fMarked;
	// A taking merge: the other version's list, and the entries moved out of it, in its order.
	BList* fTakeFrom;
	BList fTaken;

	int32 fChanges;
	bool fKeptOurs;
	string_vec fConflicts;

	// A marked name being chosen, and the strings of an entry being copied, with their offsets.
	char* fName;
	size_t fNameCapacity;
	char* fStrings;
	size_t fStringsLength;
	size_t fStringsCapacity;
	uint32* fOffsets;
	int32 fOffsetCount;
	int32 fOffsetCapacity;
};

#endif
