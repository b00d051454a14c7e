#ifndef _APP_DEFS_H
#define _APP_DEFS_H

#include <SupportDefs.h>

// Message codes the kit itself sends or understands.
enum
{
	B_QUIT_REQUESTED = '_QRQ',
	B_ABOUT_REQUESTED = '_ABR',
	// A single-launch application was started again; the application brings its windows to
	// the front. May carry the strings "activation_token" (XDG_ACTIVATION_TOKEN) and
	// "startup_id" (DESKTOP_STARTUP_ID) the launcher gave the second start.
	B_SILENT_RELAUNCH = '_SRL',
};

#endif
