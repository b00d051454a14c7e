#ifndef _PATH_H
#define _PATH_H

#include <StorageDefs.h>

// An absolute path, joined from a directory and a leaf.
struct entry_ref;

class BPath
{
public:
	BPath();
	explicit BPath(const entry_ref* ref);
	BPath(const char* dir, const char* leaf = NULL, bool normalize = false);
	virtual ~BPath();

	status_t InitCheck() const;
	status_t SetTo(const char* path, const char* leaf = NULL, bool normalize = false);
	status_t SetTo(const entry_ref* ref);
	status_t Append(const char* path, bool normalize = false);

	const char* Path() const; // NULL when not initialised
	const char* Leaf() const;
	status_t GetParent(BPath* path) const;

private:
	BPath(const BPath&);
	BPath& operator=(const BPath&);

	void Unset();

	char* fName;
	status_t fStatus;
};

#endif
