#ifndef _ROSTER_H
#define _ROSTER_H

#include <SupportDefs.h>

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
