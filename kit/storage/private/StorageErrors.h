#ifndef _STORAGE_ERRORS_H
#define _STORAGE_ERRORS_H

#include <SupportDefs.h>

// Kit-private: the status that stands for a system error number, shared by the storage classes
// so that one failure reads the same whichever class met it.
status_t status_for_errno(int error);

#endif
