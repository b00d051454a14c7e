#ifndef WN_TEST_FAULTS_H
#define WN_TEST_FAULTS_H

// Fault injection for the tests that sweep every allocation and every write of an operation:
// armed on one thread, the nth allocation (malloc, calloc, realloc, strdup, strndup, the
// nothrow operator new, libsodium's sodium_malloc) or the nth write-side system call (an open for
// writing, pwrite, write, ftruncate, fchmod, fsetxattr, fsync, fdatasync, rename and renameat,
// link) fails, as a full memory or a failing disk would make it fail. Allocations report NULL;
// system calls return -1 with the chosen errno.
//
// Linking this library into a test executable puts these functions in front of the C
// library's (and AddressSanitizer's), which they call for everything else. Only calls made by
// the executable's own code count: the program and the kit, which promise to handle every
// failure. Calls made inside shared libraries (Qt, GLib, the C and C++ libraries) never fail,
// since they do not make that promise (Qt aborts on a failed allocation). The throwing
// operator new never fails either: the kit's standard containers use it, and a failure would
// throw. Other threads (Qt's display, the loopers) never see a fault.
//
// Removals (unlink, rmdir) never fail: they are how a failed operation cleans up, and a
// leftover they leave is no sign of a fault in the code under test.

#include <errno.h>

namespace faults {

enum Kind
{
	kAllocation,
	kWrite,
};

// From now on, on the calling thread, the nth call of the kind (1 is the next one) fails, and
// with persistent every later one too. Replaces what was armed before on this thread.
void Arm(Kind kind, long nth, bool persistent = false, int error = EIO);

// The same, but counting starts only once this thread asks for the environment variable
// variable (getenv), the ask-th time it does, and stops when it closes the file it opened for
// reading at a path ending in pathSuffix: the span of an operation that cannot be armed from
// the outside.
void ArmBetween(Kind kind, long nth, const char* variable, const char* pathSuffix,
                bool persistent = false, int error = EIO, int ask = 1);

// From now on, on the calling thread, every call of the kind from the executable's own code
// first runs watcher(data), and then goes on as it would: a way to act in the middle of an
// operation (at each write of a save, say). Calls made by the watcher itself are not watched.
// Replaces what was armed before on this thread; Disarm() ends it.
void Watch(Kind kind, void (*watcher)(void*), void* data);

// Ends what this thread armed; the number of calls of the armed kind counted since.
long Disarm();

// Whether a call failed since this thread last armed.
bool Fired();
// Calls of the armed kind counted so far on this thread (with ArmBetween, 0 before the span).
long Counted();
// Whether an ArmBetween span began, and whether it ended, on this thread.
bool SpanBegan();
bool SpanEnded();

} // namespace faults

#endif
