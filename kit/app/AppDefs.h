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
	// From a file panel: the entries chosen to open ("refs"), the place chosen to save
	// ("directory", a ref, and "name"), or the panel was closed without a choice ("old_what":
	// the code the panel would have sent).
	B_REFS_RECEIVED = '_RRC',
	B_SAVE_REQUESTED = '_SVR',
	B_CANCEL = '_CNC',
};

#endif
