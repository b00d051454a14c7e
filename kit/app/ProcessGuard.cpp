#include "ProcessGuard.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

namespace {

// Made before memory can run out: the line is written without allocating.
char gOutOfMemoryLine[128];
size_t gOutOfMemoryLength = 0;
std::terminate_handler gPreviousTerminate = NULL;

// Caught rather than ignored: the write then fails with EFBIG all the same, and the programs
// the process starts (a browser) do not inherit an ignored SIGXFSZ, as they would SIG_IGN.
void FileSizeExceeded(int) {}

void PrepareLine()
{
	int length = snprintf(gOutOfMemoryLine, sizeof(gOutOfMemoryLine), "%s: out of memory\n",
	                      process_guard::ProgramName());
	if (length < 0 || (size_t)length >= sizeof(gOutOfMemoryLine))
		length = snprintf(gOutOfMemoryLine, sizeof(gOutOfMemoryLine), "out of memory\n");
	gOutOfMemoryLength = length > 0 ? (size_t)length : 0;
}

// Called by every operator new that finds no memory, the nothrow ones too: going on with
// part of what the program meant to build would be worse than ending.
void NoMemoryForNew()
{
	process_guard::OutOfMemory();
}

// An exception that nothing caught. Qt's own code reports a failed allocation by throwing
// std::bad_alloc; a thread that cannot be started, because its stack cannot be mapped, by a
// std::system_error with EAGAIN.
[[noreturn]] void Terminate()
{
	if (std::exception_ptr thrown = std::current_exception()) {
		try {
			std::rethrow_exception(thrown);
		} catch (const std::bad_alloc&) {
			process_guard::OutOfMemory();
		} catch (const std::system_error& error) {
			if (error.code() == std::errc::resource_unavailable_try_again ||
			    error.code() == std::errc::not_enough_memory)
				process_guard::OutOfMemory();
		} catch (...) {
		}
	}
	if (gPreviousTerminate != NULL)
		gPreviousTerminate();
	abort();
}

} // namespace

void process_guard::Install()
{
	// Both: the limit alone would leave the process open to ptrace and /proc reads by the same
	// user, and a core pattern that pipes to a program does not heed the limit.
	prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
	struct rlimit none = {0, 0};
	setrlimit(RLIMIT_CORE, &none);

	struct sigaction action;
	memset(&action, 0, sizeof(action));
	action.sa_handler = FileSizeExceeded;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	sigaction(SIGXFSZ, &action, NULL);

	PrepareLine();
	std::set_new_handler(NoMemoryForNew);
	std::terminate_handler previous = std::set_terminate(Terminate);
	if (previous != Terminate)
		gPreviousTerminate = previous;
}

const char* process_guard::ProgramName()
{
	return program_invocation_short_name != NULL && program_invocation_short_name[0] != '\0'
	           ? program_invocation_short_name
	           : "program";
}

void process_guard::OutOfMemory()
{
	if (gOutOfMemoryLength == 0)
		PrepareLine();
	// Whatever another thread has buffered for standard error is not flushed: that could
	// allocate, and the line must be the last thing said.
	ssize_t ignored = write(STDERR_FILENO, gOutOfMemoryLine, gOutOfMemoryLength);
	(void)ignored;
	_exit(1);
}
