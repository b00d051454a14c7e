// Outside changes to the state file of WnApplication: a sync tool's replacement, another program's
// write, a conflict copy beside it. Each is noticed, read and merged with the entries shown; a save
// never replaces a version it has not seen.

#include "WnApplication.h"

#include <Alert.h>
#include <DataIO.h>
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <MessageRunner.h>
#include <NodeMonitor.h>
#include <Path.h>
#include <StatusText.h>

#include "WnConflictCopy.h"
#include "WnEntryCollection.h"
#include "WnEntryMerge.h"
#include "WnEntryWindow.h"
#include "WnSealKey.h"
#include "WnSealedState.h"
#include "WnStateReader.h"
#include "WnWipingIO.h"

#include <ctime>
#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <Catalog.h>

#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "Application"

// How long the folder must stay quiet before a changed file is read: a sync tool writes in
// several steps.
static const bigtime_t kSettleTime = 300000;

// What marks the second version of an entry: " (other version, 2026-12-25)". The same words on
// every machine, so that two machines that each keep the same second version keep one entry.
char* WnApplication::Marker()
{
	char date[32];
	std::time_t now = std::time(NULL);
	std::tm* local = std::localtime(&now);
	if (local == NULL || std::strftime(date, sizeof(date), "%Y-%m-%d", local) == 0)
		snprintf(date, sizeof(date), "%lld", (long long)now);
	return Format(" (other version, %s)", date);
}

status_t WnApplication::StateTarget(BPath* target, BPath* folder)
{
	BPath settings;
	status_t status = SettingsFolder(&settings);
	if (status != B_OK)
		return status;
	BPath statePath(settings.Path(), kStateLeaf);
	BEntry state(statePath.Path(), true);
	if ((status = state.InitCheck()) != B_OK || (status = state.GetPath(target)) != B_OK)
		return status;
	return target->GetParent(folder);
}

status_t WnApplication::ReadWhole(const char* path, BMallocIO** bytes)
{
	*bytes = NULL;
	BEntry entry(path, true);
	// A failure to look is not a file that is gone, which a save could then replace.
	status_t status = entry.InitCheck();
	if (status != B_OK && status != B_ENTRY_NOT_FOUND)
		return status;
	if (!entry.Exists())
		return B_ENTRY_NOT_FOUND;
	if (entry.IsDirectory())
		return B_IS_A_DIRECTORY;
	if (!entry.IsFile())
		return B_BAD_TYPE;
	BFile file(path, B_READ_ONLY);
	status = file.InitCheck();
	off_t size = 0;
	if (status == B_OK)
		status = file.GetSize(&size);
	if (status != B_OK)
		return status;
	BMallocIO* buffer = new (std::nothrow) BMallocIO();
	if (buffer == NULL)
		return B_NO_MEMORY;
	char block[64 * 1024];
	for (off_t at = 0;;) {
		ssize_t read = file.ReadAt(at, block, sizeof(block));
		if (read < 0) {
			delete buffer;
			return (status_t)read;
		}
		if (read == 0)
			break;
		if (buffer->WriteAt(at, block, read) != read) {
			delete buffer;
			return B_NO_MEMORY;
		}
		at += read;
	}
	// A writer still at work: what was read is not a version of the file.
	off_t after = 0;
	if (file.GetSize(&after) != B_OK || after != size || (off_t)buffer->BufferLength() != size) {
		delete buffer;
		return B_BUSY;
	}
	*bytes = buffer;
	return B_OK;
}

bool WnApplication::IsBase(const BMallocIO* bytes) const
{
	if (fBase == NULL || bytes == NULL)
		return fBase == bytes;
	return fBase->BufferLength() == bytes->BufferLength() &&
	       memcmp(fBase->Buffer(), bytes->Buffer(), bytes->BufferLength()) == 0;
}

void WnApplication::SetBase(BMallocIO* bytes)
{
	delete fBase;
	fBase = bytes;
}

// The save's check, under the folder's lock: the file is the version last read or written, or
// gone (then nothing of another version is lost by writing ours).
// Compared block by block with the base, so that a save needs no second copy of the state in
// memory.
status_t WnApplication::CheckUnchanged(const BPath& target)
{
	BEntry entry(target.Path(), true);
	status_t status = entry.InitCheck();
	if (status != B_OK && status != B_ENTRY_NOT_FOUND)
		return status;
	if (!entry.Exists())
		return B_OK;
	if (!entry.IsFile())
		return entry.IsDirectory() ? (status_t)B_IS_A_DIRECTORY : (status_t)B_BAD_TYPE;
	BFile file(target.Path(), B_READ_ONLY);
	off_t size = 0;
	if ((status = file.InitCheck()) != B_OK || (status = file.GetSize(&size)) != B_OK)
		return status;
	if (fBase == NULL || (off_t)fBase->BufferLength() != size)
		return kChangedOutside;
	const char* base = (const char*)fBase->Buffer();
	char block[16 * 1024];
	for (off_t at = 0; at < size;) {
		ssize_t read = file.ReadAt(at, block, sizeof(block));
		if (read < 0)
			return (status_t)read;
		if (read == 0 || at + read > size || memcmp(block, base + at, read) != 0)
			return kChangedOutside;
		at += read;
	}
	return B_OK;
}

void WnApplication::WatchState()
{
	BPath target;
	BPath folder;
	if (StateTarget(&target, &folder) != B_OK)
		return;
	BMessenger self(this);
	node_ref folderRef;
	BEntry folderEntry(folder.Path());
	if (folderEntry.GetNodeRef(&folderRef) == B_OK && (!fWatching || folderRef != fFolderRef)) {
		if (fWatching)
			watch_node(&fFolderRef, B_STOP_WATCHING, self);
		fWatching = watch_node(&folderRef, B_WATCH_DIRECTORY, self) == B_OK;
		fFolderRef = folderRef;
	}
	// The file itself for writes in place; a save or a sync tool replaces it with a new node.
	node_ref stateRef;
	BEntry stateEntry(target.Path());
	if (stateEntry.GetNodeRef(&stateRef) == B_OK && (!fWatchingState || stateRef != fStateRef)) {
		if (fWatchingState)
			watch_node(&fStateRef, B_STOP_WATCHING, self);
		fWatchingState = watch_node(&stateRef, B_WATCH_STAT, self) == B_OK;
		fStateRef = stateRef;
	}
}

bool WnApplication::IsStateOrCopy(const char* leaf)
{
	return leaf != NULL &&
	       (strcmp(leaf, kStateLeaf) == 0 || WnConflictCopy::IsCopyOf(leaf, kStateLeaf));
}

void WnApplication::NodeChanged(BMessage* message)
{
	int32 opcode = 0;
	if (message->FindInt32("opcode", &opcode) != B_OK)
		return;
	const char* name = NULL;
	const char* fromName = NULL;
	message->FindString("name", &name);
	message->FindString("from name", &fromName);
	int64 node = -1;
	bool hasNode = message->FindInt64("node", &node) == B_OK;
	// The file this program wrote last: its own save, which is no outside change.
	bool written = hasNode && fWatchingState && (ino_t)node == fStateRef.node;
	bool check = false;
	if (opcode == B_STAT_CHANGED)
		check = written || !hasNode; // a write in place; not the node a save replaced
	else if (IsStateOrCopy(fromName))
		check = true;
	else if (name != NULL && strcmp(name, kStateLeaf) == 0)
		check = !(written && (opcode == B_ENTRY_MOVED || opcode == B_ENTRY_CREATED));
	else
		check = IsStateOrCopy(name);
	if (check)
		PostponeCheck();
}

void WnApplication::PostponeCheck()
{
	if (fCheckRunner != NULL && fCheckRunner->SetInterval(kSettleTime) == B_OK)
		return;
	delete fCheckRunner;
	BMessage check(kCheckState);
	fCheckRunner = new (std::nothrow) BMessageRunner(BMessenger(this), &check, kSettleTime, 1);
	if (fCheckRunner != NULL && fCheckRunner->InitCheck() != B_OK) {
		delete fCheckRunner;
		fCheckRunner = NULL;
	}
	// Without a timer the check is made at once.
	if (fCheckRunner == NULL)
		PostMessage(kCheckState);
}

void WnApplication::CheckState()
{
	// A locked state is read again whole at unlock.
	if (fQuitting || !fStateRead)
		return;
	bool merged = false;
	status_t status = TakeInOutsideVersion(&merged);
	if (status == B_BUSY) {
		PostponeCheck();
		return;
	}
	int32 copies = TakeInConflictCopies();
	if (merged || copies > 0)
		StateChanged();
	WatchState();
}

status_t WnApplication::TakeInOutsideVersion(bool* merged)
{
	*merged = false;
	BPath target;
	BPath folder;
	status_t status = StateTarget(&target, &folder);
	if (status != B_OK)
		return status;
	BMallocIO* theirs = NULL;
	status = ReadWhole(target.Path(), &theirs);
	if (status == B_ENTRY_NOT_FOUND) {
		// Removed, and still gone once the folder is quiet: no version of it is there to take
		// in. The next save writes the list back, since removing the whole file is not how
		// anyone removes logins (a sync tool that replaces the file removes it for a moment).
		if (fBase != NULL || fOutsideUnreadable)
			*merged = true;
		fOutsideUnreadable = false;
		return B_OK;
	}
	// Memory that ran short says nothing of the file: the next check or save reads it again.
	if (status == B_BUSY || status == B_NO_MEMORY)
		return status;
	if (status != B_OK) {
		if (!fOutsideUnreadable) {
			Tell(B_TRANSLATE("State file not read"),
			     Format(B_TRANSLATE("The state file\n%s\nwas changed by another program and "
			                        "cannot be read (%s).\n\nNothing is saved over it until it "
			                        "can be read again."),
			            target.Path(), strstatus(status)));
		}
		fOutsideUnreadable = true;
		return status;
	}
	bool wasUnreadable = fOutsideUnreadable;
	fOutsideUnreadable = false;
	if (IsBase(theirs)) {
		delete theirs;
		*merged = wasUnreadable;
		return B_OK;
	}

	int32 changes = 0;
	char* conflicts = NULL;
	bool whole = true;
	bool keptOurs = false;
	status = MergeVersion(theirs, fBase, false, &whole, &changes, &conflicts, &keptOurs);
	if (status == kCannotOpen) {
		delete theirs;
		if (!wasUnreadable) {
			Tell(B_TRANSLATE("State file not read"),
			     Format(B_TRANSLATE("The state file\n%s\nwas changed by another program and "
			                        "cannot be opened: damaged, or not a Wrennick state (or "
			                        "sealed with another passphrase).\n\nNothing is saved over "
			                        "it until it can be read again."),
			            target.Path()));
		}
		fOutsideUnreadable = true;
		return status;
	}
	if (status != B_OK) {
		delete theirs;
		return status;
	}
	if (!whole) {
		// What could not be taken from it stays on the disk beside the state.
		BFile file(target.Path(), B_READ_ONLY);
		BPath copy;
		if (file.InitCheck() == B_OK && KeepCopy(&file, target, &copy) == B_OK) {
			Tell(B_TRANSLATE("State file kept"),
			     Format(B_TRANSLATE("The state file was changed by another program, and part "
			                        "of it could not be read.\n\nIt is kept as\n%s\nThe entries "
			                        "that could be read are added to the list."),
			            copy.Path()));
		}
	}
	SetBase(theirs);
	// A merged list that is the version found needs no save: writing it back would only make
	// the other machine read it again, and the two would answer each other.
	*merged = keptOurs || !whole;
	if (conflicts != NULL)
		TellTwoVersions(conflicts);
	return B_OK;
}

// Merges a version of the state into the main window's entries: three ways against base (none:
// an empty one), or two ways, for a conflict copy or a version that could not be read in whole,
// so that nothing of either side disappears.
status_t WnApplication::MergeVersion(const BMallocIO* theirs, const BMallocIO* base, bool twoWay,
                                     bool* whole, int32* changes, char** conflicts, bool* keptOurs)
{
	*keptOurs = false;
	*changes = 0;
	*conflicts = NULL;
	WnEntryCollection theirEntries;
	WnWipingIO* plain = NULL;
	status_t status = OpenVersion(theirs, &plain);
	if (status != B_OK)
		return status;
	status =
	    plain != NULL
	        ? WnStateReader::ReadEntries(plain->Buffer(), plain->BufferLength(), theirEntries)
	        : WnStateReader::ReadEntries(theirs->Buffer(), theirs->BufferLength(), theirEntries);
	delete plain;
	plain = NULL;
	if (status == B_NO_MEMORY)
		return status;
	*whole = status == B_OK;
	twoWay = twoWay || !*whole;

	WnEntryCollection baseEntries;
	if (base != NULL && !twoWay) {
		status = OpenVersion(base, &plain);
		if (status == B_NO_MEMORY)
			return status;
		// A base that no longer opens (the passphrase changed since) is no base: the merge
		// then keeps both sides.
		if (status != B_OK)
			twoWay = true;
		else if (plain != NULL)
			status =
			    WnStateReader::ReadEntries(plain->Buffer(), plain->BufferLength(), baseEntries);
		else
			status = WnStateReader::ReadEntries(base->Buffer(), base->BufferLength(), baseEntries);
		delete plain;
		if (status == B_NO_MEMORY)
			return status;
	}
	char* marker = Marker();
	if (marker == NULL)
		return B_NO_MEMORY;

	WnEntryMerge merge;
	status = B_ERROR;
	if (fEntryWinMessenger.LockTarget()) {
		BLooper* looper = NULL;
		fEntryWinMessenger.Target(&looper);
		WnEntryWindow* window = dynamic_cast<WnEntryWindow*>(looper);
		if (window != NULL)
			status =
			    window->MergeEntries(merge, twoWay ? NULL : &baseEntries, theirEntries, marker);
		if (looper != NULL)
			looper->Unlock();
	}
	free(marker);
	if (status != B_OK)
		return status;
	*changes = merge.CountChanges();
	*keptOurs = twoWay || merge.KeptOurs();
	*conflicts = ConflictList(merge);
	return B_OK;
}

status_t WnApplication::OpenVersion(const BMallocIO* bytes, WnWipingIO** plain) const
{
	*plain = NULL;
	if (!WnSealedState::IsSealed(bytes->Buffer(), bytes->BufferLength()))
		return B_OK;
	if (fKey == NULL)
		return kCannotOpen;
	WnWipingIO* opened = new (std::nothrow) WnWipingIO();
	if (opened == NULL)
		return B_NO_MEMORY;
	status_t status = WnSealedState::Open(*fKey, bytes->Buffer(), bytes->BufferLength(), opened);
	if (status != B_OK) {
		delete opened;
		return status == B_NO_MEMORY ? (status_t)B_NO_MEMORY : kCannotOpen;
	}
	*plain = opened;
	return B_OK;
}

// Takes the list of names.
void WnApplication::TellTwoVersions(char* names)
{
	Tell(B_TRANSLATE("Two versions kept"),
	     Format(B_TRANSLATE("These entries were changed on two computers (or by another "
	                        "program) at the same time. Both versions are kept, the second one "
	                        "as \"other version\":\n\n%s"),
	            names));
	free(names);
}

char* WnApplication::ConflictList(const WnEntryMerge& merge)
{
	if (merge.CountConflicts() == 0)
		return NULL;
	size_t length = 1;
	for (int32 i = 0; i < merge.CountConflicts(); i++)
		length += strlen(merge.ConflictAt(i)) + 1;
	char* list = (char*)malloc(length);
	if (list == NULL)
		return NULL;
	list[0] = '\0';
	for (int32 i = 0; i < merge.CountConflicts(); i++) {
		strcat(list, merge.ConflictAt(i));
		strcat(list, "\n");
	}
	return list;
}

int32 WnApplication::TakeInConflictCopies()
{
	BPath target;
	BPath folder;
	if (StateTarget(&target, &folder) != B_OK)
		return 0;
	BDirectory dir(folder.Path());
	if (dir.InitCheck() != B_OK)
		return 0;
	int32 taken = 0;
	int32 changes = 0;
	BEntry entry;
	while (dir.GetNextEntry(&entry) == B_OK) {
		BPath path;
		if (entry.GetPath(&path) != B_OK || !WnConflictCopy::IsCopyOf(path.Leaf(), target.Leaf()) ||
		    !entry.IsFile() || IndexFor(path.Path(), fCopiesKept) >= 0 ||
		    IndexFor(path.Path(), fCopiesTaken) >= 0)
			continue;
		BMallocIO* copy = NULL;
		if (ReadWhole(path.Path(), &copy) != B_OK)
			continue;
		bool whole = true;
		int32 added = 0;
		char* conflicts = NULL;
		bool keptOurs = false;
		status_t status = MergeVersion(copy, NULL, true, &whole, &added, &conflicts, &keptOurs);
		delete copy;
		if (conflicts != NULL)
			TellTwoVersions(conflicts);
		if (status == kCannotOpen) {
			// Left where it is, as a damaged copy is, and not tried again.
			char* kept = strdup(path.Path());
			if (kept == NULL || fCopiesKept.Append(kept) != B_OK)
				free(kept);
		}
		if (status != B_OK)
			continue;
		changes += added;
		if (whole && added == 0) {
			// The list holds all of it already: nothing to save, and a save made by each
			// machine at once would only make the sync tool a new copy.
			entry.Remove();
			continue;
		}
		taken++;
		// A damaged copy stays where it is, as a damaged state file would, and is not taken in
		// again; a whole one goes once the merged state is saved.
		char* kept = strdup(path.Path());
		if (kept == NULL || (whole ? fCopiesTaken : fCopiesKept).Append(kept) != B_OK)
			free(kept);
		if (!whole) {
			Tell(B_TRANSLATE("Copy kept"),
			     Format(B_TRANSLATE("Part of the copy a sync tool made of the state,\n%s\ncould "
			                        "not be read. The entries that could be read are in the "
			                        "list; the copy is left as it is."),
			            path.Path()));
		}
	}
	// Told once for every check; two versions of an entry are told as such above.
	if (taken > 0 && changes > 0) {
		Tell(B_TRANSLATE("Changes taken in"),
		     Format(changes == 1 ? B_TRANSLATE("%d change came in from %d copy of the state "
		                                       "that a sync tool made.")
		                         : B_TRANSLATE("%d changes came in from %d copies of the state "
		                                       "that a sync tool made."),
		            (int)changes, (int)taken));
	}
	return taken;
}

// After a save that succeeded: the conflict copies taken in are in the state now.
void WnApplication::RemoveCopiesTaken()
{
	for (int32 i = 0; i < fCopiesTaken.Count(); i++) {
		if (fCopiesTaken[i] != NULL)
			BEntry(fCopiesTaken[i]).Remove();
	}
	FreeVector(fCopiesTaken);
}
