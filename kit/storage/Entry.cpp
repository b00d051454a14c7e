#include "Entry.h"

#include "NodeMonitor.h"
#include "NodeWatcher.h"
#include "Path.h"
#include "StorageErrors.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// The absolute form of a path, relative ones taken from the working directory.
static status_t absolute_path(const char* path, std::string* result)
{
	if (path[0] == '/') {
		*result = path;
		return B_OK;
	}
	char* cwd = getcwd(NULL, 0);
	if (cwd == NULL)
		return status_for_errno(errno);
	*result = std::string(cwd) + "/" + path;
	free(cwd);
	return B_OK;
}

static std::string parent_of(const std::string& path)
{
	size_t slash = path.find_last_of('/');
	if (slash == 0 || slash == std::string::npos)
		return "/";
	return path.substr(0, slash);
}

BEntry::BEntry() : fPath(NULL), fCStatus(B_NO_INIT) {}

BEntry::BEntry(const char* path, bool traverse) : fPath(NULL), fCStatus(B_NO_INIT)
{
	SetTo(path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse) : fPath(NULL), fCStatus(B_NO_INIT)
{
	SetTo(ref, traverse);
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
	if (ref == NULL || ref->directory == NULL || ref->name == NULL) {
		Unset();
		return fCStatus = B_BAD_VALUE;
	}
	BPath path(ref->directory, ref->name);
	if (path.InitCheck() != B_OK) {
		Unset();
		return fCStatus = path.InitCheck();
	}
	return SetTo(path.Path(), traverse);
}

status_t BEntry::GetRef(entry_ref* ref) const
{
	if (fCStatus != B_OK)
		return fCStatus;
	if (ref == NULL)
		return B_BAD_VALUE;
	std::string path = fPath;
	size_t slash = path.find_last_of('/');
	return ref->set(parent_of(path).c_str(), path.c_str() + slash + 1);
}

BEntry::~BEntry()
{
	Unset();
}

status_t BEntry::SetTo(const char* path, bool traverse)
{
	Unset();
	if (path == NULL || path[0] == '\0')
		return fCStatus = B_BAD_VALUE;

	std::string full;
	status_t status = absolute_path(path, &full);
	if (status != B_OK)
		return fCStatus = status;
	while (full.size() > 1 && full.back() == '/')
		full.pop_back();

	if (traverse) {
		// A link is followed to what it names; a dangling one (or a loop) stays the entry
		// itself. Any other failure leaves it unknown where the entry is: an error, not a
		// guess that would have a save replace the link.
		char* resolved = realpath(full.c_str(), NULL);
		if (resolved != NULL) {
			full = resolved;
			free(resolved);
		} else if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR) {
			return fCStatus = status_for_errno(errno);
		}
	}

	// The entry need not exist, but the folder that would hold it must.
	struct stat info;
	if (stat(parent_of(full).c_str(), &info) != 0)
		return fCStatus = status_for_errno(errno);
	if (!S_ISDIR(info.st_mode))
		return fCStatus = B_NOT_A_DIRECTORY;

	fPath = strdup(full.c_str());
	if (fPath == NULL)
		return fCStatus = B_NO_MEMORY;
	return fCStatus = B_OK;
}

void BEntry::Unset()
{
	free(fPath);
	fPath = NULL;
	fCStatus = B_NO_INIT;
}

status_t BEntry::InitCheck() const
{
	return fCStatus;
}

bool BEntry::Exists() const
{
	struct stat info;
	return fCStatus == B_OK && lstat(fPath, &info) == 0;
}

bool BEntry::IsFile() const
{
	struct stat info;
	return fCStatus == B_OK && lstat(fPath, &info) == 0 && S_ISREG(info.st_mode);
}

bool BEntry::IsDirectory() const
{
	struct stat info;
	return fCStatus == B_OK && lstat(fPath, &info) == 0 && S_ISDIR(info.st_mode);
}

bool BEntry::IsSymLink() const
{
	struct stat info;
	return fCStatus == B_OK && lstat(fPath, &info) == 0 && S_ISLNK(info.st_mode);
}

status_t BEntry::GetPath(BPath* path) const
{
	if (path == NULL)
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return fCStatus;
	return path->SetTo(fPath);
}

status_t BEntry::GetNodeRef(node_ref* ref) const
{
	if (ref == NULL)
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return fCStatus;
	struct stat info;
	if (lstat(fPath, &info) != 0)
		return status_for_errno(errno);
	*ref = node_ref(info.st_dev, info.st_ino);
	NodeWatcher::Default().Learn(*ref, fPath);
	return B_OK;
}

// Moves from to to unless something is there already, without a moment in which a check
// and the move could be overtaken by another process.
static int rename_no_replace(const char* from, const char* to)
{
	if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
		return 0;
	if (errno != EINVAL && errno != ENOSYS)
		return -1;
	// The file system cannot do it in one step: a hard link fails just the same when the
	// target exists. Folders cannot be linked; this way they fail with an error.
	if (link(from, to) != 0)
		return -1;
	if (unlink(from) != 0) {
		int error = errno;
		unlink(to);
		errno = error;
		return -1;
	}
	return 0;
}

status_t BEntry::Rename(const char* path, bool clobber)
{
	if (fCStatus != B_OK)
		return fCStatus;
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;

	std::string target = path[0] == '/' ? std::string(path) : parent_of(fPath) + "/" + path;
	// The new path is made first: once the file has moved, the rename has happened and is
	// reported so.
	char* moved = strdup(target.c_str());
	if (moved == NULL)
		return B_NO_MEMORY;
	int result = clobber ? rename(fPath, target.c_str()) : rename_no_replace(fPath, target.c_str());
	if (result != 0) {
		int error = errno;
		free(moved);
		return status_for_errno(error);
	}
	free(fPath);
	fPath = moved;
	return B_OK;
}

status_t BEntry::Remove()
{
	if (fCStatus != B_OK)
		return fCStatus;
	if (unlink(fPath) == 0)
		return B_OK;
	int error = errno;
	if (error != EISDIR && error != EPERM)
		return status_for_errno(error);
	// unlink refuses folders (EISDIR on Linux, EPERM by POSIX); an empty one goes with rmdir.
	if (rmdir(fPath) == 0)
		return B_OK;
	return status_for_errno(errno == ENOTDIR ? error : errno);
}
