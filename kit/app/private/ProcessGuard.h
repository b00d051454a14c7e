#ifndef _PROCESS_GUARD_H
#define _PROCESS_GUARD_H

// Kit-private: what the process sets about itself before it holds anything worth guarding.

namespace process_guard {

// No core dumps (the memory holds passwords), which also keeps other processes of the same
// user from reading or tracing it; a write beyond the file-size limit fails with EFBIG
// (B_FILE_TOO_LARGE), which a save reports, instead of killing the process with SIGXFSZ; and
// memory that runs out ends the process with OutOfMemory, on whichever thread: an operator new
// that cannot be served, or a std::bad_alloc that nothing catches (Qt throws one).
void Install();

// The program's name for the lines it writes to standard error: the name it was started by,
// as Unix programs sign their messages.
const char* ProgramName();

// "<program name>: out of memory" on standard error and exit status 1, at once: nothing more
// is allocated, no static destructor runs and nothing is saved, so a state file is left as the
// last whole save made it.
[[noreturn]] void OutOfMemory();

} // namespace process_guard

#endif
