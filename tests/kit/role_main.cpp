// The main of a test executable with roles: a child started by StartRole runs its role and
// nothing else, so no test is listed, run or skipped in it; any other start runs the tests.

#include "child_role.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
	const char* name = getenv("WN_ROLE");
	if (name == NULL) {
		testing::InitGoogleTest(&argc, argv);
		return RUN_ALL_TESTS();
	}
	// What the role starts in turn is no child in a role.
	std::string role = name;
	unsetenv("WN_ROLE");
	RoleFunction function = FindRole(role.c_str());
	if (function == NULL) {
		fprintf(stderr, "no role named %s\n", role.c_str());
		return 2;
	}
	int status = function();
	// The kit's threads may still run: no static destructor may pull things from under them.
	fflush(NULL);
	_exit(status);
}
