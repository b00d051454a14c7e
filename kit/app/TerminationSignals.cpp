/*
 * Turns SIGTERM, SIGINT and SIGHUP into bytes in a pipe, so that ordinary code can react to them
 * outside the handler.
 */
#include "TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};

int gPipe[2] = {-1, -1};
struct sigaction gOldActions[3];

void Handler(int)
{
	// A failed write would otherwise change errno under the interrupted code.
	int saved = errno;
	char byte = 1;
	ssize_t ignored = write(gPipe[1], &byte, 1);
	(void)ignored;
	errno = saved;
}

} // namespace

void termination_signals::Install()
{
	if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
		gPipe[0] = gPipe[1] = -1;
		return;
	}
	struct sigaction action;
	memset(&action, 0, sizeof(action));
	action.sa_handler = Handler;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	for (int i = 0; i < 3; i++)
		sigaction(kSignals[i], &action, &gOldActions[i]);
}

void termination_signals::Remove()
{
	if (gPipe[0] < 0)
		return;
	// Before the pipe closes, or a late signal could write to a reused descriptor.
	for (int i = 0; i < 3; i++)
		sigaction(kSignals[i], &gOldActions[i], NULL);
	close(gPipe[0]);
	close(gPipe[1]);
	gPipe[0] = gPipe[1] = -1;
}

int termination_signals::ReadFd()
{
	return gPipe[0];
}

bool termination_signals::Drain()
{
	char bytes[64];
	bool any = false;
	// Ends when the non-blocking pipe is empty; several signals give one true.
	while (read(gPipe[0], bytes, sizeof(bytes)) > 0)
		any = true;
	return any;
}
