#include "Directory.h"

#include "Path.h"
#include "StorageErrors.h"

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

BDirectory::BDirectory() : fPath(NULL) {}

BDirectory::BDirectory(const char* path) : fPath(NULL)
{
	SetTo(path);
}

BDirectory::~BDirectory()
{
	free(fPath);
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
	free(fPath);
	fPath = NULL;
	BNode::Unset();
}

const char* BDirectory::Path() const
{
	return fPath;
}

bool BDirectory::Contains(const char* path, int32 nodeFlags) const
{
	if (fCStatus != B_OK || path == NULL || path[0] == '\0')
		return false;
	struct stat info;
	if (fstatat(fFd, path, &info, AT_SYMLINK_NOFOLLOW) != 0)
		return false;

	int32 kind = B_FILE_NODE; // devices, pipes and sockets count as files
	if (S_ISDIR(info.st_mode))
		kind = B_DIRECTORY_NODE;
	else if (S_ISLNK(info.st_mode))
		kind = B_SYMLINK_NODE;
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
