#ifndef WN_SODIUM_READY_H
#define WN_SODIUM_READY_H

#include <sodium.h>

// libsodium sets itself up once (its CPU probes, the page size its guarded memory needs, the
// random source); every vault call that reaches it asks first. After the first call this is
// one flag read.
inline bool sodium_ready()
{
	return sodium_init() >= 0;
}

#endif
