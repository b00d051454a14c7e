#ifndef _ENTRY_H
#define _ENTRY_H

#include <StorageDefs.h>

class BPath;
struct node_ref;

// A named place in the file system, which may or may not exist.
class BEntry
{
public:
	BEntry();
	BEntry(const char* path, bool traverse = false);
	virtual ~BEntry();

	status_t SetTo(const char* path, bool traverse = false);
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
