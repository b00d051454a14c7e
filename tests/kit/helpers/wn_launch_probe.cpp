// Runs one web launch in a process of its own, since the desktop's application registry is
// read once per process. Usage: wn_launch_probe MIME-TYPE [ARGUMENT...]. Prints the status,
// the team and whether any child of this process is left over (a zombie or a process that
// was not detached): "status team leftover".
#include <Roster.h>

#include <errno.h>
#include <stdio.h>
#include <sys/wait.h>

int main(int argc, char** argv)
{
	if (argc < 2)
		return 2;
	team_id team = -1;
	status_t status = be_roster->Launch(argv[1], argc - 2, argv + 2, &team);
	int leftover = waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD ? 0 : 1;
	printf("%d %d %d\n", (int)status, (int)team, leftover);
	return 0;
}
