#ifndef _STORAGE_DEFS_H
#define _STORAGE_DEFS_H

#include <SupportDefs.h>

#define B_FILE_NAME_LENGTH 256
#define B_PATH_NAME_LENGTH 4096

// Open modes of BFile; combined with "|".
enum
{
	B_READ_ONLY = 0x0000,
	B_WRITE_ONLY = 0x0001,
	B_READ_WRITE = 0x0002,
	B_CREATE_FILE = 0x0100,
	B_ERASE_FILE = 0x0200, // an existing file is emptied
	B_FAIL_IF_EXISTS = 0x0400,
};

// Node kinds for BDirectory::Contains.
enum node_flavor
{
	B_FILE_NODE = 0x01,
	B_SYMLINK_NODE = 0x02,
	B_DIRECTORY_NODE = 0x04,
	B_ANY_NODE = 0x07,
};

#endif
