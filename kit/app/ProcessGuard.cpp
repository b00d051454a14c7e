#include "ProcessGuard.h"

#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

// Caught rather than ignored: the write then fails with EFBIG all the same, and the programs
// the process starts (a browser) do not inherit an ignored SIGXFSZ, as they would SIG_IGN.
void FileSizeExceeded(int) {}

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
}
