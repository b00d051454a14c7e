#ifndef _STATUS_TEXT_H
#define _STATUS_TEXT_H

#include <SupportDefs.h>

// The system's text for a status, as strerror() gives it on the platform, where status codes
// are the C library's error numbers; here they are not, so the kit translates.
const char* strstatus(status_t status);

#endif
