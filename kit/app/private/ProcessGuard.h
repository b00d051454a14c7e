#ifndef _PROCESS_GUARD_H
#define _PROCESS_GUARD_H

// Kit-private: what the process sets about itself before it holds anything worth guarding.

namespace process_guard {

// No core dumps (the memory holds passwords), which also keeps other processes of the same
// user from reading or tracing it; and a write beyond the file-size limit fails with EFBIG
// (B_FILE_TOO_LARGE), which a save reports, instead of killing the process with SIGXFSZ.
void Install();

} // namespace process_guard

#endif
