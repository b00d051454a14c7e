// BAtomicFile: a new owner-only file that appears in its place whole or not at all.
#include <AtomicFile.h>

#include "ProcessGuard.h"
#include "TempHome.h"
#include "storage_child.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Read(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

void Put(const std::string& path, const std::string& text)
{
	std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Names(const std::string& folder)
{
	std::vector<std::string> names;
	DIR* dir = opendir(folder.c_str());
	if (dir == NULL)
		return names;
	while (dirent* entry = readdir(dir)) {
		if (entry->d_name[0] != '.')
			names.push_back(entry->d_name);
	}
	closedir(dir);
	return names;
}

// A folder of its own inside the test's home.
std::string Folder(const TempHome& world)
{
	std::string folder = world.Root() + "/files";
	mkdir(folder.c_str(), 0700);
	return folder;
}

// Writes text in pieces of 1,000 bytes, larger in all than the file's buffer.
status_t WriteAll(BAtomicFile& file, const std::string& text)
{
	for (size_t at = 0; at < text.size(); at += 1000) {
		size_t size = std::min<size_t>(1000, text.size() - at);
		ssize_t written = file.Write(text.data() + at, size);
		if (written != (ssize_t)size)
			return written < 0 ? (status_t)written : B_ERROR;
	}
	return B_OK;
}

TEST(AtomicFile, TheFileAppearsOnlyAtCommitWholeAndForItsOwnerOnly)
{
	TempHome world;
	std::string folder = Folder(world);
	std::string target = folder + "/state";
	Put(target, "the previous version");
	std::string text(200 * 1000, 'x');
	for (size_t i = 0; i < text.size(); i += 997)
		text[i] = (char)('a' + i % 26);

	BAtomicFile file;
	ASSERT_EQ(file.SetTo(folder.c_str(), "state.tmp-"), B_OK);
	ASSERT_EQ(WriteAll(file, text), B_OK);
	EXPECT_EQ(file.Position(), (off_t)text.size());
	// Until then the place holds the previous version, and the new file is beside it.
	EXPECT_EQ(Read(target), "the previous version");
	std::vector<std::string> names = Names(folder);
	ASSERT_EQ(names.size(), 2u);
	EXPECT_EQ(file.Commit(target.c_str()), B_OK);
	EXPECT_EQ(Read(target), text);
	struct stat info;
	ASSERT_EQ(stat(target.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0600u);
	EXPECT_EQ(Names(folder).size(), 1u) << "the new file stayed beside the state";
	// Committed, it takes no more.
	EXPECT_LT(file.Write("y", 1), 0);
}

TEST(AtomicFile, WithoutClobberATakenNameFailsAndTheFileWaitsForAnother)
{
	TempHome world;
	std::string folder = Folder(world);
	std::string taken = folder + "/copy";
	Put(taken, "someone else's");
	BAtomicFile file;
	ASSERT_EQ(file.SetTo(folder.c_str(), "copy.tmp-"), B_OK);
	ASSERT_EQ(WriteAll(file, "kept bytes"), B_OK);
	EXPECT_EQ(file.Commit(taken.c_str(), false), B_FILE_EXISTS);
	EXPECT_EQ(Read(taken), "someone else's");
	std::string other = folder + "/copy-2";
	EXPECT_EQ(file.Commit(other.c_str(), false), B_OK);
	EXPECT_EQ(Read(other), "kept bytes");
}

TEST(AtomicFile, OneNotCommittedIsRemoved)
{
	TempHome world;
	std::string folder = Folder(world);
	{
		BAtomicFile file;
		ASSERT_EQ(file.SetTo(folder.c_str(), "state.tmp-"), B_OK);
		ASSERT_EQ(WriteAll(file, std::string(100000, 'z')), B_OK);
		EXPECT_EQ(Names(folder).size(), 1u);
	}
	EXPECT_TRUE(Names(folder).empty());
	// Nor is a folder that is not there any place to make one.
	BAtomicFile file;
	EXPECT_NE(file.SetTo((folder + "/missing").c_str(), "state.tmp-"), B_OK);
	EXPECT_LT(file.Write("a", 1), 0);
}

// A write that fails half-way (a file-size limit here, as a full disk would) sticks: every later
// write and the commit fail, the place keeps the previous version and the new file goes.
TEST(AtomicFile, AFailedWriteFailsTheCommitAndLeavesThePreviousVersion)
{
	TempHome world;
	std::string folder = Folder(world);
	std::string target = folder + "/state";
	Put(target, "the previous version");
	int result = RunInChild([&]() {
		process_guard::Install();
		struct rlimit limit = {64 * 1024, 64 * 1024};
		if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
			return CHILD_CANNOT;
		BAtomicFile file;
		if (file.SetTo(folder.c_str(), "state.tmp-") != B_OK)
			return 2;
		if (WriteAll(file, std::string(300 * 1000, 'x')) == B_OK)
			return 3;
		if (file.Write("y", 1) >= 0)
			return 4;
		if (file.Commit(target.c_str()) == B_OK)
			return 5;
		return 0;
	});
	EXPECT_EQ(result, 0) << "the step that went wrong";
	EXPECT_EQ(Read(target), "the previous version");
	EXPECT_EQ(Names(folder), std::vector<std::string>{"state"});
}

} // namespace
