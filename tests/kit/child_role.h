#ifndef WN_TEST_CHILD_ROLE_H
#define WN_TEST_CHILD_ROLE_H

// A test executable that runs itself again as a child, in a role: the child runs only the
// function registered for the role (WN_ROLE), not the tests, reports what happened through
// descriptor 3 (named by WN_CHILD_FD) and writes its errors into a pipe of the parent's. The
// executable's main (role_main.cpp) chooses between the role and the tests.

#include <chrono>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// What a child runs in a role; what it returns is the child's exit status.
typedef int (*RoleFunction)();

// Registers function as the role name; WN_ROLE does it before main.
struct RoleRegistration
{
	RoleRegistration(const char* name, RoleFunction function);
};

// The role run by a child of StartRole(#Name, ...):  WN_ROLE(Name) { ...; return status; }
#define WN_ROLE(Name)                                                                              \
	static int Name##Role();                                                                       \
	static RoleRegistration Name##Registration(#Name, Name##Role);                                 \
	static int Name##Role()

// The function registered as the role name, or NULL.
RoleFunction FindRole(const char* name);

// Variables by name.
typedef std::map<std::string, std::string> Environment;

// The environment of this process.
Environment CurrentEnvironment();

// Sets every variable of changes in env; an empty value removes the variable.
void ChangeEnvironment(Environment& env, const Environment& changes);

struct RoleChild
{
	pid_t pid = -1;  // -1 when it could not be started, or once it has been waited for
	int report = -1; // read end of the report pipe, the child's descriptor 3
	int errors = -1; // read end of the child's standard error
	std::chrono::steady_clock::time_point started;

	// Closes both read ends.
	void Close();
};

// Starts this executable again in role (a WN_ROLE name), with the environment env and
// WN_CHILD_FD=3, and the arguments after its name; its standard output goes to /dev/null. The
// role is chosen through the environment, so the command line holds only those arguments.
RoleChild StartRole(const std::string& role, Environment env,
                    const std::vector<std::string>& arguments = {});

// In the child: the line, with a line feed, to the parent. Nothing outside a child.
void Report(const std::string& line);

// Reads from fd until the text contains what, the descriptor ends or the time is up; with an
// empty what, until the descriptor ends or the time is up.
std::string ReadUntil(int fd, const std::string& what, int milliseconds);

// The child's exit status (128 + signal when killed), or -1 when it did not end in time;
// *elapsed is the time from its start.
int WaitForExit(RoleChild& child, int milliseconds, int* elapsed = NULL);

// Kills the child if it is still there, waits for it and closes its pipes.
void Kill(RoleChild& child);

#endif
