#include "Directory.h"

#include "Entry.h"
#include "Path.h"
#include "StorageErrors.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int open_directory(int at, const char* path)
{
	int fd;
	do
		fd = openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	while (fd < 0 && errno == EINTR);
	return fd;
}

BDirectory::BDirectory(const char* path) : fPath(NULL), fListing(NULL)
{
	SetTo(path);
}

BDirectory::~BDirectory()
{
	Unset();
}

status_t BDirectory::SetTo(const char* path)
{
	Unset();
	if (path == NULL || path[0] == '\0')
		return fCStatus = B_BAD_VALUE;

	fFd = open_directory(AT_FDCWD, path);
	if (fFd < 0)
		return fCStatus = status_for_errno(errno);
	fPath = strdup(path);
	if (fPath == NULL) {
		Unset();
		return fCStatus = B_NO_MEMORY;
	}
	return fCStatus = B_OK;
}

void BDirectory::Unset()
{
	if (fListing != NULL)
		closedir((DIR*)fListing);
	fListing = NULL;
	free(fPath);
	fPath = NULL;
	BNode::Unset();
}

bool BDirectory::Contains(const char* path, int32 nodeFlags) const
{
	if (fCStatus != B_OK || path == NULL || path[0] == '\0')
		return false;
	struct stat info;
	if (fstatat(fFd, path, &info, AT_SYMLINK_NOFOLLOW) != 0)
		return false;

	// A link counts as a link and as what it names, so that a folder kept elsewhere through a
	// link is a folder here.
	int32 kind = 0;
	if (S_ISLNK(info.st_mode)) {
		kind = B_SYMLINK_NODE;
		if (fstatat(fFd, path, &info, 0) != 0)
			return (kind & nodeFlags) != 0;
	}
	// Devices, pipes and sockets count as files.
	kind |= S_ISDIR(info.st_mode) ? B_DIRECTORY_NODE : B_FILE_NODE;
	return (kind & nodeFlags) != 0;
}

status_t BDirectory::CreateDirectory(const char* path, BDirectory* dir)
{
	if (fCStatus != B_OK)
		return fCStatus;
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;
	if (mkdirat(fFd, path, 0700) != 0)
		return status_for_errno(errno);

	// Set the mode on the folder itself, not by its name, so that it is exact whatever the
	// umask and nothing swapped in meanwhile is changed.
	int fd;
	do
		fd = openat(fFd, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	while (fd < 0 && errno == EINTR);
	if (fd < 0)
		return status_for_errno(errno);
	if (fchmod(fd, 0700) != 0) {
		status_t status = status_for_errno(errno);
		close(fd);
		return status;
	}
	if (dir == NULL) {
		close(fd);
		return B_OK;
	}

	BPath made;
	if (path[0] == '/')
		made.SetTo(path);
	else
		made.SetTo(fPath, path);
	dir->Unset();
	dir->fPath = made.Path() != NULL ? strdup(made.Path()) : NULL;
	if (dir->fPath == NULL) {
		close(fd);
		return dir->fCStatus = B_NO_MEMORY;
	}
	dir->fFd = fd;
	return dir->fCStatus = B_OK;
}

status_t BDirectory::GetNextEntry(BEntry* entry, bool traverse)
{
	if (entry == NULL)
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return fCStatus;
	if (fListing == NULL) {
		// A listing of its own: the directory's descriptor stays free for locking.
		int fd = openat(fFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		if (fd < 0)
			return status_for_errno(errno);
		fListing = fdopendir(fd);
		if (fListing == NULL) {
			close(fd);
			return status_for_errno(errno);
		}
	}
	for (;;) {
		errno = 0;
		struct dirent* found = readdir((DIR*)fListing);
		if (found == NULL)
			return errno != 0 ? status_for_errno(errno) : B_ENTRY_NOT_FOUND;
		if (strcmp(found->d_name, ".") == 0 || strcmp(found->d_name, "..") == 0)
			continue;
		BPath path(fPath, found->d_name);
		if (path.InitCheck() != B_OK)
			return path.InitCheck();
		return entry->SetTo(path.Path(), traverse);
	}
}
