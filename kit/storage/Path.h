#ifndef _PATH_H
#define _PATH_H

#include <StorageDefs.h>

class BDirectory;

// An absolute path, joined from a directory and a leaf.
class BPath
{
public:
	BPath();
	BPath(const char* dir, const char* leaf = NULL, bool normalize = false);
	BPath(const BDirectory* dir, const char* leaf, bool normalize = false);
	BPath(const BPath& other);
	virtual ~BPath();

	BPath& operator=(const BPath& other);

	status_t InitCheck() const;
	status_t SetTo(const char* path, const char* leaf = NULL, bool normalize = false);
	void Unset();
	status_t Append(const char* path, bool normalize = false);

	const char* Path() const; // NULL when not initialised
	const char* Leaf() const;
	status_t GetParent(BPath* path) const;

private:
	char* fName;
	status_t fStatus;
};

#endif
