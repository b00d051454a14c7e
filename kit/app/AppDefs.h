#ifndef _APP_DEFS_H
#define _APP_DEFS_H

#include <SupportDefs.h>

// Message codes the kit itself sends or understands.
enum
{
	B_QUIT_REQUESTED = '_QRQ',
	B_ABOUT_REQUESTED = '_ABR',
	B_READY_TO_RUN = '_RTR',
	// The arguments the application was started with, when there are any besides its name:
	// "argc" (int32), "argv" (strings, the first the program's name) and "cwd" (string).
	B_ARGV_RECEIVED = '_ARG',
	// A single-launch application was started again; the application brings its windows to
	// the front. May carry the strings "activation_token" (XDG_ACTIVATION_TOKEN) and
	// "startup_id" (DESKTOP_STARTUP_ID) the launcher gave the second start.
	B_SILENT_RELAUNCH = '_SRL',
};

#endif
