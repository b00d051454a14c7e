/*
 * Builds an absolute path as a malloc'ed string and keeps a status beside it. Setting from a
 * directory, from an entry_ref or through Append ends in the same SetTo, which drops the old
 * value, checks the parts, joins them, tidies the result and copies it. fName is non-NULL exactly
 * when fStatus is B_OK, so a failed SetTo leaves no former path behind.
 */
#include "Path.h"

#include "Entry.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

// Resolves "." and ".." and doubled slashes in an absolute path by its text alone.
static std::string normalized(const std::string& path)
{
	std::vector<std::string> parts;
	size_t start = 0;
	while (start <= path.size()) {
		size_t end = path.find('/', start);
		if (end == std::string::npos)
			end = path.size();
		std::string part = path.substr(start, end - start);
		if (part == "..") {
			// At the root ".." has nothing to remove and is dropped: "/../a/./b/../c" gives
			// "/a/c".
			if (!parts.empty())
				parts.pop_back();
		} else if (!part.empty() && part != ".") {
			parts.push_back(part);
		}
		start = end + 1;
	}
	if (parts.empty())
		return "/";
	std::string result;
	for (const std::string& part : parts)
		result += "/" + part;
	return result;
}

BPath::BPath() : fName(NULL), fStatus(B_NO_INIT) {}

BPath::BPath(const char* dir, const char* leaf, bool normalize) : fName(NULL), fStatus(B_NO_INIT)
{
	SetTo(dir, leaf, normalize);
}

BPath::BPath(const entry_ref* ref) : fName(NULL), fStatus(B_NO_INIT)
{
	SetTo(ref);
}

status_t BPath::SetTo(const entry_ref* ref)
{
	if (ref == NULL || ref->directory == NULL || ref->name == NULL) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(ref->directory, ref->name);
}

BPath::~BPath()
{
	Unset();
}

status_t BPath::InitCheck() const
{
	return fStatus;
}

status_t BPath::SetTo(const char* path, const char* leaf, bool normalize)
{
	Unset();
	if (path == NULL || path[0] != '/')
		return fStatus = B_BAD_VALUE;
	if (leaf != NULL && leaf[0] == '/')
		return fStatus = B_BAD_VALUE;

	std::string joined = path;
	if (leaf != NULL && leaf[0] != '\0') {
		if (joined.back() != '/')
			joined += '/';
		joined += leaf;
	}
	if (normalize) {
		joined = normalized(joined);
	} else {
		// A trailing slash would leave an empty leaf; the root keeps its one slash.
		while (joined.size() > 1 && joined.back() == '/')
			joined.pop_back();
	}
	// The limit counts the terminating null, so the longest path kept has 4095 characters.
	if (joined.size() >= B_PATH_NAME_LENGTH)
		return fStatus = B_NAME_TOO_LONG;

	fName = strdup(joined.c_str());
	if (fName == NULL)
		return fStatus = B_NO_MEMORY;
	return fStatus = B_OK;
}

void BPath::Unset()
{
	free(fName);
	fName = NULL;
	fStatus = B_NO_INIT;
}

status_t BPath::Append(const char* path, bool normalize)
{
	if (fStatus != B_OK)
		return fStatus;
	if (path == NULL || path[0] == '/')
		return B_BAD_VALUE;
	// SetTo frees fName before it reads its argument, so the base must be a copy.
	std::string base = fName;
	return SetTo(base.c_str(), path, normalize);
}

const char* BPath::Path() const
{
	return fName;
}

const char* BPath::Leaf() const
{
	if (fName == NULL)
		return NULL;
	// A stored path begins with a slash, so strrchr finds one; for "/" the leaf is the empty
	// string.
	return strrchr(fName, '/') + 1;
}

status_t BPath::GetParent(BPath* path) const
{
	if (path == NULL)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	const char* leaf = Leaf();
	if (leaf[0] == '\0')
		return B_ENTRY_NOT_FOUND; // the root has no parent
	// The parent keeps its slash: "/a/b" gives "/a/", which SetTo trims to "/a", while "/a" gives
	// "/", which stays.
	std::string parent(fName, leaf - fName);
	return path->SetTo(parent.c_str());
}
