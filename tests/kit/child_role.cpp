/*
 * Starts the running executable again as a child process in a named role and lets the parent
 * follow it. Roles register by name in one shared table, which the lookup reads. The parent forks
 * with two pipes, one for report lines and one for standard error, then reads them against a
 * deadline and collects the exit status. A process id of -1 marks a child that never started or
 * was already reaped, so waiting and killing leave it alone.
 */
#include "child_role.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Made on first use: the registrations run as static initializers, in any order.
static std::map<std::string, RoleFunction>& Roles()
{
	static std::map<std::string, RoleFunction> roles;
	return roles;
}

RoleRegistration::RoleRegistration(const char* name, RoleFunction function)
{
	Roles()[name] = function;
}

RoleFunction FindRole(const char* name)
{
	auto found = Roles().find(name);
	return found != Roles().end() ? found->second : NULL;
}

Environment CurrentEnvironment()
{
	// Splits at the first equals sign, so "A=b=c" gives A the value "b=c".
	Environment env;
	for (char** e = environ; *e != NULL; e++) {
		std::string entry = *e;
		size_t eq = entry.find('=');
		if (eq != std::string::npos)
			env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
	}
	return env;
}

void ChangeEnvironment(Environment& env, const Environment& changes)
{
	for (const auto& change : changes) {
		if (change.second.empty())
			env.erase(change.first);
		else
			env[change.first] = change.second;
	}
}

void RoleChild::Close()
{
	if (report >= 0)
		close(report);
	if (errors >= 0)
		close(errors);
	report = errors = -1;
}

RoleChild StartRole(const std::string& role, Environment env,
                    const std::vector<std::string>& arguments)
{
	RoleChild child;
	int report[2], errors[2];
	// Close-on-exec keeps other programs started meanwhile from holding a write end, which would
	// delay end of file for the reader.
	if (pipe2(report, O_CLOEXEC) != 0)
		return child;
	if (pipe2(errors, O_CLOEXEC) != 0) {
		close(report[0]);
		close(report[1]);
		return child;
	}
	env["WN_CHILD_FD"] = "3";
	env["WN_ROLE"] = role;
	// Everything the child needs is made before the fork: it only execs.
	std::vector<std::string> entries;
	for (const auto& pair : env)
		entries.push_back(pair.first + "=" + pair.second);
	// Pointers are taken only once entries is complete, since growing it could move the strings
	// they point into.
	std::vector<char*> envp;
	for (std::string& entry : entries)
		envp.push_back(&entry[0]);
	envp.push_back(NULL);
	std::vector<std::string> strings = {"/proc/self/exe"};
	strings.insert(strings.end(), arguments.begin(), arguments.end());
	std::vector<char*> argv;
	for (std::string& argument : strings)
		argv.push_back(&argument[0]);
	argv.push_back(NULL);

	child.started = std::chrono::steady_clock::now();
	child.pid = fork();
	if (child.pid == 0) {
		dup2(report[1], 3);
		dup2(errors[1], 2);
		int devnull = open("/dev/null", O_WRONLY);
		dup2(devnull, 1);
		execve("/proc/self/exe", argv.data(), envp.data());
		// Reached only if execve failed; _exit skips the exit handlers and buffered output copied
		// from the parent.
		_exit(127);
	}
	// While the parent held a write end, its reads would never see end of file.
	close(report[1]);
	close(errors[1]);
	if (child.pid < 0) {
		close(report[0]);
		close(errors[0]);
		child.pid = -1;
		return child;
	}
	child.report = report[0];
	child.errors = errors[0];
	return child;
}

void Report(const std::string& line)
{
	const char* fd = getenv("WN_CHILD_FD");
	if (fd == NULL)
		return;
	std::string text = line + "\n";
	ssize_t ignored = write(atoi(fd), text.data(), text.size());
	(void)ignored;
}

// With an empty what it reads until end of file or the deadline. Whatever arrived is returned even
// on timeout, and may run past what.
std::string ReadUntil(int fd, const std::string& what, int milliseconds)
{
	std::string text;
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
	while (what.empty() || text.find(what) == std::string::npos) {
		int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
		               deadline - std::chrono::steady_clock::now())
		               .count();
		struct pollfd p = {fd, POLLIN, 0};
		if (left <= 0 || poll(&p, 1, left) <= 0)
			break;
		char buffer[512];
		ssize_t n = read(fd, buffer, sizeof(buffer));
		if (n <= 0)
			break;
		text.append(buffer, n);
	}
	return text;
}

int WaitForExit(RoleChild& child, int milliseconds, int* elapsed)
{
	// waitpid(-1) would take any child's status.
	if (child.pid <= 0)
		return -1;
	// Counts sleeps of at least 1 ms, so the real wait can exceed the limit; a limit of 0 still
	// checks once.
	for (int waited = 0;; waited++) {
		int status = 0;
		if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
			if (elapsed != NULL)
				*elapsed = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
				               std::chrono::steady_clock::now() - child.started)
				               .count();
			child.pid = -1;
			// A child killed by SIGKILL (9) gives 137.
			return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		}
		if (waited >= milliseconds)
			return -1;
		usleep(1000);
	}
}

void Kill(RoleChild& child)
{
	if (child.pid > 0) {
		kill(child.pid, SIGKILL);
		// Reaps the killed child so that no zombie stays.
		waitpid(child.pid, NULL, 0);
		child.pid = -1;
	}
	child.Close();
}
