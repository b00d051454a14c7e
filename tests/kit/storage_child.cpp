/*
 * Runs a check in a forked child and offers it changes to capabilities and mounts, which end with
 * that child, so the parent gets back only a number.
 */
#include "storage_child.h"

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

int RunInChild(const std::function<int()>& check)
{
	pid_t pid = fork();
	if (pid < 0)
		return -1;
	// _exit skips the exit handlers and the stdio buffers that the child copied from its parent.
	if (pid == 0)
		_exit(check());
	int status = 0;
	if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
		return -1;
	return WEXITSTATUS(status);
}

static bool SetPermissionOverrides(bool on)
{
	__user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
	__user_cap_data_struct data[2];
	if (syscall(SYS_capget, &header, data) != 0)
		return false;
	for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
		uint32_t bit = 1u << (cap % 32);
		// Dropping clears the effective bit but leaves the permitted one, which is what a later
		// restore draws on.
		if (on)
			data[cap / 32].effective |= data[cap / 32].permitted & bit;
		else
			data[cap / 32].effective &= ~bit;
	}
	return syscall(SYS_capset, &header, data) == 0;
}

bool DropPermissionOverrides()
{
	return SetPermissionOverrides(false);
}

bool RestorePermissionOverrides()
{
	return SetPermissionOverrides(true);
}

bool MountReadOnly(const char* folder)
{
	// A private mount table; without the privilege for one, a user namespace gives it.
	if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
		return false;
	if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
		return false;
	return mount("none", folder, "tmpfs", MS_RDONLY, nullptr) == 0;
}
