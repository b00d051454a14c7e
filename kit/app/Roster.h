#ifndef _ROSTER_H
#define _ROSTER_H

#include <SupportDefs.h>

// An application's launch behaviour, the low bits of its flags. Here the flags are given to
// BApplication's constructor, since an executable carries no resources to read them from.
// Any flags but B_MULTIPLE_LAUNCH keep one copy running for each user and settings folder: a
// second start hands itself to the running copy, which brings its windows to the front
// (B_SILENT_RELAUNCH), and ends with status 0.
enum
{
	B_SINGLE_LAUNCH = 0x0,
	B_MULTIPLE_LAUNCH = 0x1,
	B_LAUNCH_MASK = 0x3,
};

// Starts applications by the MIME type they handle.
class BRoster
{
public:
	BRoster();
	~BRoster();

	// Starts the preferred application for the type with the arguments, unchanged, as its
	// argument list; never through a shell. "application/x-vnd.Be.URL.http" is the desktop's
	// default handler of http URLs. An error status when there is none or it cannot start.
	status_t Launch(const char* mimeType, int argc, char** args, team_id* team = NULL) const;
};

extern const BRoster* be_roster;

#endif
