#ifndef _SUPPORT_DEFS_H
#define _SUPPORT_DEFS_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t;
typedef int32 thread_id;
typedef int32 team_id;
typedef uint32 type_code;

// Status codes. B_OK and B_ERROR are fixed; every other error is a distinct negative value
// counted up from the most negative 32-bit number.
enum
{
	B_OK = 0,
	B_ERROR = -1,
	B_NO_ERROR = 0,
};

#define B_GENERAL_ERROR_BASE INT32_MIN
#define B_APP_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x1000)
#define B_INTERFACE_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x2000)
#define B_STORAGE_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x3000)

enum
{
	B_NO_MEMORY = B_GENERAL_ERROR_BASE,
	B_IO_ERROR,
	B_PERMISSION_DENIED,
	B_BAD_INDEX,
	B_BAD_TYPE,
	B_BAD_VALUE,
	B_MISMATCHED_VALUES,
	B_NAME_NOT_FOUND,
	B_NAME_IN_USE,
	B_TIMED_OUT,
	B_INTERRUPTED,
	B_WOULD_BLOCK,
	B_NOT_ALLOWED,
	B_NO_INIT,
	B_BUSY,
	B_UNSUPPORTED,
	B_BAD_ADDRESS,
};

enum
{
	B_BAD_HANDLER = B_APP_ERROR_BASE,
	B_BAD_PORT_ID,
	B_LAUNCH_FAILED,
	B_BAD_REPLY,
};

enum
{
	B_FILE_ERROR = B_STORAGE_ERROR_BASE,
	B_FILE_EXISTS,
	B_ENTRY_NOT_FOUND,
	B_NAME_TOO_LONG,
	B_NOT_A_DIRECTORY,
	B_DIRECTORY_NOT_EMPTY,
	B_DEVICE_FULL,
	B_READ_ONLY_DEVICE,
	B_IS_A_DIRECTORY,
	B_BUFFER_OVERFLOW,
	B_CROSS_DEVICE_LINK,
	B_LINK_LIMIT,
	B_FILE_TOO_LARGE,
};

// Type codes of message items: four characters, most significant byte first.
enum
{
	B_ANY_TYPE = 'ANYT',
	B_STRING_TYPE = 'CSTR',
	B_POINTER_TYPE = 'PNTR',
	B_INT32_TYPE = 'LONG',
	B_INT64_TYPE = 'LLNG',
	B_BOOL_TYPE = 'BOOL',
	B_RAW_TYPE = 'RAWT',
	B_MIME_TYPE = 'MIME',
	B_REF_TYPE = 'RREF',
};

#endif
