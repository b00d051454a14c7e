#ifndef _ENTRY_H
#define _ENTRY_H

#include <StorageDefs.h>

class BPath;
struct node_ref;

// Names an entry by its folder and its leaf name, whether or not it exists, as a file panel or a
// message hands it over. Here the folder is known by its absolute path.
struct entry_ref
{
	entry_ref();
	entry_ref(const char* directoryPath, const char* leaf);
	entry_ref(const entry_ref& other);
	~entry_ref();
	entry_ref& operator=(const entry_ref& other);
	bool operator==(const entry_ref& other) const;

	// B_OK, or B_NO_MEMORY with the ref left empty.
	status_t set(const char* directoryPath, const char* leaf);
	status_t set_name(const char* leaf);

	char* directory; // the folder's absolute path; NULL for an empty ref
	char* name;
};

// A named place in the file system, which may or may not exist.
class BEntry
{
public:
	BEntry();
	BEntry(const char* path, bool traverse = false);
	BEntry(const entry_ref* ref, bool traverse = false);
	virtual ~BEntry();

	status_t SetTo(const char* path, bool traverse = false);
	status_t SetTo(const entry_ref* ref, bool traverse = false);
	status_t GetRef(entry_ref* ref) const;
	status_t InitCheck() const;

	bool Exists() const;
	bool IsFile() const;
	bool IsDirectory() const;
	bool IsSymLink() const;
	status_t GetPath(BPath* path) const;
	// The node the entry names (a link itself, not what it names); the node monitor then knows
	// the entry's path.
	status_t GetNodeRef(node_ref* ref) const;

	// Moves the entry to path (absolute, or relative to its directory), atomically within one
	// file system. Without clobber an existing entry there makes it fail with B_FILE_EXISTS.
	status_t Rename(const char* path, bool clobber = false);
	status_t Remove();

private:
	BEntry(const BEntry&);
	BEntry& operator=(const BEntry&);

	void Unset();

	char* fPath;
	status_t fCStatus;
};

#endif
