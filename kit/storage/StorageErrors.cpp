/*
 * Translates a system error number into a status with one switch; the number comes from the
 * caller, and errno itself is not read.
 */
#include "StorageErrors.h"

#include <errno.h>

status_t status_for_errno(int error)
{
	switch (error) {
	case 0:
		return B_OK;
	case ENOMEM:
		return B_NO_MEMORY;
	case EIO:
		return B_IO_ERROR;
	case EACCES:
		return B_PERMISSION_DENIED;
	case EPERM:
		return B_NOT_ALLOWED;
	case EINVAL:
		return B_BAD_VALUE;
	case EINTR:
		return B_INTERRUPTED;
	case EAGAIN:
		return B_WOULD_BLOCK;
	case EBUSY:
		return B_BUSY;
	case EFAULT:
		return B_BAD_ADDRESS;
	case ENOTSUP:
		return B_UNSUPPORTED;
	case EBADF:
		return B_FILE_ERROR;
	case EEXIST:
		return B_FILE_EXISTS;
	case ENOENT:
	case ENODATA: // an extended attribute that is not there
		return B_ENTRY_NOT_FOUND;
	case ENAMETOOLONG:
		return B_NAME_TOO_LONG;
	case ENOTDIR:
		return B_NOT_A_DIRECTORY;
	case ENOTEMPTY:
		return B_DIRECTORY_NOT_EMPTY;
	// A spent disk quota reads the same as a full device.
	case ENOSPC:
	case EDQUOT:
		return B_DEVICE_FULL;
	case EROFS:
		return B_READ_ONLY_DEVICE;
	case EISDIR:
		return B_IS_A_DIRECTORY;
	case ERANGE:
		return B_BUFFER_OVERFLOW;
	case EXDEV:
		return B_CROSS_DEVICE_LINK;
	case ELOOP:
		return B_LINK_LIMIT;
	case EFBIG:
		return B_FILE_TOO_LARGE;
	// Numbers without a case collapse into B_ERROR, so callers cannot tell them apart.
	default:
		return B_ERROR;
	}
}
