#include "FindDirectory.h"

#include "Path.h"
#include "StorageErrors.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

static bool is_absolute(const char* path)
{
	return path != NULL && path[0] == '/';
}

// Creates every missing folder of an absolute path, each readable by its owner only.
static status_t create_folders(const std::string& path)
{
	size_t end = 0;
	while (end != std::string::npos) {
		end = path.find('/', end + 1);
		std::string folder = path.substr(0, end);
		if (mkdir(folder.c_str(), 0700) == 0) {
			// The mode is exact whatever the umask.
			if (chmod(folder.c_str(), 0700) != 0)
				return status_for_errno(errno);
			continue;
		}
		if (errno != EEXIST)
			return status_for_errno(errno);
	}
	struct stat info;
	if (stat(path.c_str(), &info) != 0)
		return status_for_errno(errno);
	if (!S_ISDIR(info.st_mode))
		return B_NOT_A_DIRECTORY;
	return B_OK;
}

// The settings folder is made whether createIt is given or not: the platform always has one.
status_t find_directory(directory_which which, BPath* path, bool, BVolume* volume)
{
	if (path == NULL || volume != NULL || which != B_USER_SETTINGS_DIRECTORY)
		return B_BAD_VALUE;

	// The XDG rule: a relative XDG_CONFIG_HOME is invalid and must be ignored.
	const char* config = getenv("XDG_CONFIG_HOME");
	const char* home = getenv("HOME");
	std::string found;
	if (is_absolute(config))
		found = config;
	else if (is_absolute(home))
		found = std::string(home) + "/.config";
	else
		return B_ENTRY_NOT_FOUND;

	// Made, as the XDG rules ask, the first time it is looked up.
	status_t status = create_folders(found);
	if (status != B_OK)
		return status;
	return path->SetTo(found.c_str());
}
