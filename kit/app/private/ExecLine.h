#ifndef _EXEC_LINE_H
#define _EXEC_LINE_H

// Kit-private: how BRoster turns the desktop entry of the preferred application into the
// argument list it starts. No program code includes this; the kit's own tests do.

#include <string>
#include <vector>

// Appends to argv the command for the Exec line exec with the arguments args put in place of
// its file or URL field code (%u, %U, %f, %F), or after it when it has none. The line is split
// by the desktop entry quoting rules before anything is put in, so each argument stays one
// element, exactly as given. The other field codes are dropped. When exec is NULL or cannot be
// split, the command is executable followed by the arguments. False, with argv not to be used,
// when there is no program to start, or when the program word would take an argument.
bool exec_line_command(const char* exec, const char* executable, int argc, char** args,
                       std::vector<std::string>* argv);

#endif
