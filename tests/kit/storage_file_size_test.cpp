// A file-size limit (RLIMIT_FSIZE) makes a write fail with B_FILE_TOO_LARGE once the process
// guard has run, instead of SIGXFSZ killing the process. Each case runs in a child, which sets
// the limit for itself only.
#include <File.h>

#include "ProcessGuard.h"
#include "TempHome.h"
#include "storage_child.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <ostream>
#include <string>

namespace {

const rlim_t kLimit = 4096;

struct SizeCase
{
	const char* name;
	size_t chunk; // bytes per Write: one large write, or many small buffered ones
	size_t total;
};

const SizeCase kSizeCases[] = {
    {"OneLargeWrite", 64 * 1024, 64 * 1024},
    {"SmallBufferedWrites", 100, 16 * 1024},
};

void PrintTo(const SizeCase& c, std::ostream* out)
{
	*out << c.name;
}

// Writes the case's bytes, then syncs. 0: a write or the sync failed with B_FILE_TOO_LARGE and
// no more than the limit reached the file; another number says what went wrong.
int WriteBeyondTheLimit(const std::string& path, const SizeCase& c)
{
	struct rlimit limit = {kLimit, kLimit};
	if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
		return CHILD_CANNOT;
	BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
	if (file.InitCheck() != B_OK)
		return 2;
	std::string chunk(c.chunk, 'x');
	status_t failure = B_OK;
	for (size_t written = 0; written < c.total && failure == B_OK; written += c.chunk) {
		ssize_t result = file.Write(chunk.data(), chunk.size());
		if (result < 0)
			failure = (status_t)result;
	}
	status_t synced = file.Sync();
	if (failure == B_OK)
		failure = synced;
	if (failure != B_FILE_TOO_LARGE)
		return 3;
	if (synced == B_OK)
		return 4; // the file must not pass for written
	struct stat info;
	if (stat(path.c_str(), &info) != 0 || (rlim_t)info.st_size > kLimit)
		return 5;
	return 0;
}

class FileSizeLimit : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(FileSizeLimit, AWriteBeyondItFailsWithFileTooLargeOnceTheGuardRan)
{
	TempHome world;
	std::string path = world.Root() + "/limited";
	int result = RunInChild([&]() {
		process_guard::Install();
		return WriteBeyondTheLimit(path, GetParam());
	});
	EXPECT_EQ(result, 0) << "-1: the child was killed (SIGXFSZ?); else the step that failed";
}

TEST_P(FileSizeLimit, WithoutTheGuardSigxfszEndsTheProcess)
{
	// The set-up does reach the limit: the default action of SIGXFSZ kills the child.
	TempHome world;
	std::string path = world.Root() + "/limited";
	int result = RunInChild([&]() { return WriteBeyondTheLimit(path, GetParam()); });
	EXPECT_EQ(result, -1) << "the child exited with " << result;
}

INSTANTIATE_TEST_SUITE_P(Cases, FileSizeLimit, ::testing::ValuesIn(kSizeCases),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
	                         return std::string(info.param.name);
                         });

} // namespace
