#ifndef _FIND_DIRECTORY_H
#define _FIND_DIRECTORY_H

#include <SupportDefs.h>

class BPath;
class BVolume;

enum directory_which
{
	B_USER_SETTINGS_DIRECTORY = 3001,
};

// B_USER_SETTINGS_DIRECTORY: $XDG_CONFIG_HOME when it is set and absolute, else $HOME/.config.
// A volume of NULL is the boot volume, the only one there is.
status_t find_directory(directory_which which, BPath* path, bool createIt = false,
                        BVolume* volume = NULL);

#endif
