#ifndef _TERMINATION_SIGNALS_H
#define _TERMINATION_SIGNALS_H

// Kit-private: SIGTERM, SIGINT and SIGHUP turned into something a thread can wait for. The
// handlers only write a byte to a pipe; whoever watches the pipe's read end (the display
// thread) drains it and asks the application to quit, so the normal quit sequence runs.

namespace termination_signals {

// Opens the pipe and installs the handlers, keeping the actions they replace. Without a pipe
// the signals keep their old actions.
void Install();
// Puts the old actions back and closes the pipe. Nothing when Install did not get that far.
void Remove();
// The pipe's read end to watch (non-blocking), -1 when there is none.
int ReadFd();
// Reads everything waiting in the pipe; true when at least one signal had arrived.
bool Drain();

} // namespace termination_signals

#endif
