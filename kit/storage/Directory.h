#ifndef _DIRECTORY_H
#define _DIRECTORY_H

#include <Node.h>

class BEntry;

// An open directory.
class BDirectory : public BNode
{
public:
	BDirectory(const char* path);
	virtual ~BDirectory();

	// True when the directory holds an entry of that relative name and kind.
	bool Contains(const char* path, int32 nodeFlags = B_ANY_NODE) const;

	// Creates a directory (mode 0700) at a path relative to this one; opens it in dir when given.
	status_t CreateDirectory(const char* path, BDirectory* dir);

	// The entries of the directory one by one ("." and ".." left out), B_ENTRY_NOT_FOUND after
	// the last.
	status_t GetNextEntry(BEntry* entry, bool traverse = false);

private:
	BDirectory(const BDirectory&);
	BDirectory& operator=(const BDirectory&);

	status_t SetTo(const char* path);
	void Unset();

	char* fPath;    // the path it was opened with
	void* fListing; // the open listing of GetNextEntry
};

#endif
