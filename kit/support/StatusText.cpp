/*
 * Turns a status code into readable text in two steps: a code with a counterpart among the C
 * library's error numbers is translated and worded by strerror(), and the others get a fixed
 * English string here. A code known to neither switch still gets a general message.
 */
#include "StatusText.h"

#include <errno.h>
#include <string.h>

// The error number a status stands for; 0 for those the system has no number for.
static int errno_for_status(status_t status)
{
	switch (status) {
	case B_NO_MEMORY:
		return ENOMEM;
	case B_IO_ERROR:
		return EIO;
	case B_PERMISSION_DENIED:
		return EACCES;
	case B_NOT_ALLOWED:
		return EPERM;
	case B_BAD_VALUE:
		return EINVAL;
	case B_INTERRUPTED:
		return EINTR;
	case B_WOULD_BLOCK:
		return EAGAIN;
	case B_BUSY:
		return EBUSY;
	case B_BAD_ADDRESS:
		return EFAULT;
	case B_UNSUPPORTED:
		return ENOTSUP;
	case B_FILE_ERROR:
		return EBADF;
	case B_FILE_EXISTS:
		return EEXIST;
	case B_ENTRY_NOT_FOUND:
		return ENOENT;
	case B_NAME_TOO_LONG:
		return ENAMETOOLONG;
	case B_NOT_A_DIRECTORY:
		return ENOTDIR;
	case B_DIRECTORY_NOT_EMPTY:
		return ENOTEMPTY;
	case B_DEVICE_FULL:
		return ENOSPC;
	case B_READ_ONLY_DEVICE:
		return EROFS;
	case B_IS_A_DIRECTORY:
		return EISDIR;
	case B_BUFFER_OVERFLOW:
		return ERANGE;
	case B_CROSS_DEVICE_LINK:
		return EXDEV;
	case B_LINK_LIMIT:
		return ELOOP;
	case B_FILE_TOO_LARGE:
		return EFBIG;
	case B_TIMED_OUT:
		return ETIMEDOUT;
	default:
		// Error numbers are positive, so 0 is free to send strstatus on to its own strings.
		return 0;
	}
}

const char* strstatus(status_t status)
{
	// Success has to be answered first: B_OK also maps to 0 below and would come out as "General
	// system error".
	if (status == B_OK)
		return "No error";
	int error = errno_for_status(status);
	if (error != 0)
		return strerror(error);
	switch (status) {
	case B_BAD_TYPE:
		return "Not a regular file";
	case B_NO_INIT:
		return "Not initialized";
	case B_NAME_NOT_FOUND:
		return "Name not found";
	case B_NAME_IN_USE:
		return "Name in use";
	case B_BAD_INDEX:
		return "Bad index";
	case B_MISMATCHED_VALUES:
		return "Mismatched values";
	case B_LAUNCH_FAILED:
		return "Launch failed";
	default:
		return "General system error";
	}
}
