#include "Node.h"

#include "NodeMonitor.h"
#include "NodeWatcher.h"
#include "StorageErrors.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <vector>

// Attributes live in the user namespace of extended attributes. Linux keeps no type with an
// attribute, so the type code is not stored; only offset 0 is supported.
static std::string attribute_name(const char* name)
{
	return std::string("user.") + name;
}

BNode::BNode() : fFd(-1), fCStatus(B_NO_INIT) {}

BNode::~BNode()
{
	Unset();
}

status_t BNode::InitCheck() const
{
	return fCStatus;
}

void BNode::Unset()
{
	if (fFd >= 0)
		close(fFd);
	fFd = -1;
	fCStatus = B_NO_INIT;
}

status_t BNode::GetNodeRef(node_ref* ref) const
{
	if (ref == NULL)
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return fCStatus;
	struct stat info;
	if (fstat(fFd, &info) != 0)
		return status_for_errno(errno);
	*ref = node_ref(info.st_dev, info.st_ino);

	// The node's path now, wherever it has moved since it was opened; a node that no entry
	// names any more has none to watch it by.
	if (info.st_nlink > 0) {
		char link[64];
		snprintf(link, sizeof(link), "/proc/self/fd/%d", fFd);
		char path[PATH_MAX];
		ssize_t length = readlink(link, path, sizeof(path) - 1);
		if (length > 0) {
			path[length] = '\0';
			NodeWatcher::Default().Learn(*ref, path);
		}
	}
	return B_OK;
}

status_t BNode::SetPermissions(uint32 permissions)
{
	if (fCStatus != B_OK)
		return fCStatus;
	if (fchmod(fFd, permissions & 07777) != 0)
		return status_for_errno(errno);
	return B_OK;
}

status_t BNode::Lock()
{
	if (fCStatus != B_OK)
		return fCStatus;
	int result;
	do
		result = flock(fFd, LOCK_EX);
	while (result < 0 && errno == EINTR);
	return result == 0 ? B_OK : status_for_errno(errno);
}

status_t BNode::Unlock()
{
	if (fCStatus != B_OK)
		return fCStatus;
	return flock(fFd, LOCK_UN) == 0 ? B_OK : status_for_errno(errno);
}

status_t BNode::Sync()
{
	if (fCStatus != B_OK)
		return fCStatus;
	int result;
	do
		result = fsync(fFd);
	while (result < 0 && errno == EINTR);
	// EINVAL: nothing of this kind of node to put on a disk.
	if (result < 0 && errno != EINVAL)
		return status_for_errno(errno);
	return B_OK;
}

ssize_t BNode::WriteAttr(const char* name, type_code, off_t offset, const void* buffer,
                         size_t length)
{
	if (fCStatus != B_OK)
		return fCStatus;
	if (name == NULL || name[0] == '\0' || (buffer == NULL && length > 0) || offset != 0)
		return B_BAD_VALUE;
	if (fsetxattr(fFd, attribute_name(name).c_str(), buffer, length, 0) != 0)
		return status_for_errno(errno);
	return length;
}
