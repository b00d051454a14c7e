#ifndef WN_TEST_STORAGE_CHILD_H
#define WN_TEST_STORAGE_CHILD_H

#include <functional>

// Exit code of a child that could not set up what it was to check.
const int CHILD_CANNOT = 77;

// Runs check in a forked child and returns its exit code (or -1 when it did not exit), so that
// a check may change what the process is allowed to do without touching the test runner.
int RunInChild(const std::function<int()>& check);

// In the calling thread (a process's first thread: the process): stops permission bits from being
// overridden, as they are for root, so that a read-only file is read-only whoever runs the tests.
// False when it cannot.
bool DropPermissionOverrides();
// Gives the calling thread back what DropPermissionOverrides took, where it may have it.
bool RestorePermissionOverrides();

// In the calling process: mounts an empty read-only file system on folder, visible to this
// process only. False when the system does not allow it.
bool MountReadOnly(const char* folder);

#endif
