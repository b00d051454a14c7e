// Folders, entries and file types.
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <NodeInfo.h>
#include <Path.h>

#include "TempHome.h"
#include "storage_child.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A folder holding a file "file", a folder "folder", a link "link" to the folder and a link
// "dangling" to nothing.
class Fixture : public ::testing::Test
{
protected:
	// Both link targets are relative, so they resolve from the folder holding the link and not
	// from the working directory. Nothing here creates "nothing", which keeps "dangling" broken.
	void SetUp() override
	{
		ASSERT_TRUE(WriteWholeFile(fWorld.Root() + "/file", "x"));
		ASSERT_EQ(mkdir((fWorld.Root() + "/folder").c_str(), 0700), 0);
		ASSERT_EQ(symlink("folder", (fWorld.Root() + "/link").c_str()), 0);
		ASSERT_EQ(symlink("nothing", (fWorld.Root() + "/dangling").c_str()), 0);
	}

	std::string At(const char* name) const { return fWorld.Root() + "/" + name; }

	TempHome fWorld;
};

struct ContainsCase
{
	const char* name;
	int32 flags;
	bool expected;
};

// GoogleTest finds this overload through the argument's namespace and uses it to print the
// parameter, so a failing case shows its name and flags instead of raw bytes.
void PrintTo(const ContainsCase& c, std::ostream* os)
{
	*os << c.name << " as kind " << c.flags;
}

class DirectoryContains : public Fixture, public ::testing::WithParamInterface<ContainsCase>
{
};

TEST_P(DirectoryContains, TellsKindsApart)
{
	const ContainsCase& c = GetParam();
	BDirectory directory(fWorld.Root().c_str());
	// An unopened directory answers false to everything, so without this check the cases that
	// expect false would pass for the wrong reason.
	ASSERT_EQ(directory.InitCheck(), B_OK);
	EXPECT_EQ(directory.Contains(c.name, c.flags), c.expected) << c.name << " " << c.flags;
}

INSTANTIATE_TEST_SUITE_P(Kinds, DirectoryContains,
                         ::testing::Values(ContainsCase{"folder", B_DIRECTORY_NODE, true},
                                           ContainsCase{"file", B_DIRECTORY_NODE, false},
                                           ContainsCase{"file", B_FILE_NODE, true},
                                           ContainsCase{"folder", B_FILE_NODE, false},
                                           // A link to a folder is a link and the folder it
                                           // names, so a linked settings folder is used.
                                           ContainsCase{"link", B_DIRECTORY_NODE, true},
                                           ContainsCase{"link", B_SYMLINK_NODE, true},
                                           ContainsCase{"link", B_FILE_NODE, false},
                                           ContainsCase{"dangling", B_SYMLINK_NODE, true},
                                           ContainsCase{"dangling", B_DIRECTORY_NODE, false},
                                           ContainsCase{"dangling", B_FILE_NODE, false},
                                           ContainsCase{"missing", B_ANY_NODE, false},
                                           ContainsCase{"file", B_ANY_NODE, true}));

// A link that cannot be followed for another reason than pointing at nothing is an error: taken
// for the entry itself, a save through it would replace the link with a file.
TEST_F(Fixture, ALinkThatCannotBeFollowedIsAnErrorNotTheLinkItself)
{
	ASSERT_EQ(mkdir(At("closed").c_str(), 0700), 0);
	ASSERT_TRUE(WriteWholeFile(At("closed") + "/state", "x"));
	ASSERT_EQ(symlink("closed/state", At("through").c_str()), 0);
	// Mode 0 takes away search permission on the folder. The target of "through" still exists, but
	// following the link now fails with a permission error instead of "not found".
	ASSERT_EQ(chmod(At("closed").c_str(), 0), 0);
	int result = RunInChild([this] {
		// A process with root's overrides would walk through the closed folder regardless of its
		// mode, so these have to go before the link is tried.
		if (!DropPermissionOverrides())
			return CHILD_CANNOT;
		BEntry entry(At("through").c_str(), true);
		if (entry.InitCheck() != B_PERMISSION_DENIED)
			return 1;
		// The contrasting case: asked to follow a link to nothing, the entry is valid and stands
		// for the link itself. Result 2 marks a failure here, 1 a failure on the closed folder.
		BEntry dangling(At("dangling").c_str(), true);
		return dangling.InitCheck() == B_OK && dangling.IsSymLink() ? 0 : 2;
	});
	// Restored before the result is checked, because a folder with mode 0 cannot be listed or
	// emptied by an ordinary user.
	chmod(At("closed").c_str(), 0700);
	EXPECT_EQ(result, 0);
}

TEST_F(Fixture, ListsEveryEntryOnce)
{
	BDirectory directory(fWorld.Root().c_str());
	ASSERT_EQ(directory.InitCheck(), B_OK);
	std::vector<std::string> names;
	BEntry entry;
	while (directory.GetNextEntry(&entry) == B_OK) {
		BPath path;
		ASSERT_EQ(entry.GetPath(&path), B_OK);
		names.push_back(path.Leaf());
	}
	// Directory order is unspecified, so the names are sorted before comparing. They are kept in a
	// vector and not a set, so an entry listed twice would make the comparison fail.
	std::sort(names.begin(), names.end());
	// "config", "home" and "runtime" are not made by SetUp; they come with the TempHome. The "."
	// and ".." entries must not be listed.
	EXPECT_EQ(names, (std::vector<std::string>{"config", "dangling", "file", "folder", "home",
	                                           "link", "runtime"}));
	// The end is lasting: asking again after the last entry gives the same status and does not
	// start over.
	EXPECT_EQ(directory.GetNextEntry(&entry), B_ENTRY_NOT_FOUND);
	BDirectory missing(At("missing").c_str());
	EXPECT_NE(missing.GetNextEntry(&entry), B_OK);
}

TEST_F(Fixture, OpeningAFileOrNothingAsAFolderFails)
{
	EXPECT_EQ(BDirectory(At("file").c_str()).InitCheck(), B_NOT_A_DIRECTORY);
	EXPECT_EQ(BDirectory(At("missing").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
	// A directory that failed to open still has to answer calls, with false or an error status.
	BDirectory notOpen(At("file").c_str());
	EXPECT_FALSE(notOpen.Contains("file"));
	EXPECT_NE(notOpen.CreateDirectory("x", nullptr), B_OK);
}

TEST_F(Fixture, CreatesFoldersForTheOwnerOnlyWhateverTheUmask)
{
	BDirectory directory(fWorld.Root().c_str());
	ASSERT_EQ(directory.InitCheck(), B_OK);
	// Opened on another folder first, so that a handle left unchanged is noticed: "Wrennick" would
	// then appear under "folder".
	BDirectory made(At("folder").c_str());
	// This mask also strips the owner's write bit: a plain mkdir with 0700 would give 0700 & ~0277
	// = 0500. Getting 0700 therefore needs the mode to be set regardless of the mask.
	mode_t old = umask(0277);
	status_t status = directory.CreateDirectory("Hollowfen", &made);
	// The umask belongs to the whole process, so it is put back before any assertion can leave the
	// test early.
	umask(old);
	ASSERT_EQ(status, B_OK);

	struct stat info;
	ASSERT_EQ(stat(At("Hollowfen").c_str(), &info), 0);
	EXPECT_TRUE(S_ISDIR(info.st_mode));
	EXPECT_EQ(info.st_mode & 07777, 0700u);

	// The folder handed back is the new one, open and usable.
	ASSERT_EQ(made.InitCheck(), B_OK);
	ASSERT_EQ(made.CreateDirectory("Wrennick", nullptr), B_OK);
	EXPECT_TRUE(directory.Contains("Hollowfen/Wrennick", B_DIRECTORY_NODE));
	EXPECT_FALSE(directory.Contains("folder/Wrennick"));
}

TEST_F(Fixture, FolderCreationErrorsComeBackAsStatuses)
{
	BDirectory directory(fWorld.Root().c_str());
	ASSERT_EQ(directory.InitCheck(), B_OK);
	EXPECT_EQ(directory.CreateDirectory("folder", nullptr), B_FILE_EXISTS);
	EXPECT_EQ(directory.CreateDirectory("file", nullptr), B_FILE_EXISTS);
	// Parents are not created on the way: a parent that is a file and a parent that is missing
	// each give their own status.
	EXPECT_EQ(directory.CreateDirectory("file/inner", nullptr), B_NOT_A_DIRECTORY);
	EXPECT_EQ(directory.CreateDirectory("missing/inner", nullptr), B_ENTRY_NOT_FOUND);
}

TEST_F(Fixture, EntryKnowsWhatItNames)
{
	BEntry file(At("file").c_str());
	BEntry folder(At("folder").c_str());
	BEntry missing(At("missing").c_str());
	ASSERT_EQ(missing.InitCheck(), B_OK) << "an entry need not exist";
	EXPECT_TRUE(file.Exists() && file.IsFile() && !file.IsDirectory());
	EXPECT_TRUE(folder.Exists() && folder.IsDirectory() && !folder.IsFile());
	EXPECT_FALSE(missing.Exists() || missing.IsFile() || missing.IsDirectory());

	BPath path;
	ASSERT_EQ(file.GetPath(&path), B_OK);
	EXPECT_EQ(std::string(path.Path()), At("file"));

	// Only the last part of a path may be missing. The folder before it must exist and be a
	// folder, or the entry itself is invalid.
	EXPECT_EQ(BEntry((At("file") + "/inner").c_str()).InitCheck(), B_NOT_A_DIRECTORY);
	EXPECT_EQ(BEntry(At("missing/inner").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
}

TEST_F(Fixture, RenameWithClobberReplacesTheTarget)
{
	ASSERT_TRUE(WriteWholeFile(At("state"), "old"));
	ASSERT_TRUE(WriteWholeFile(At("state.tmp"), "new"));
	BEntry entry(At("state.tmp").c_str());
	ASSERT_EQ(entry.Rename("state", true), B_OK) << "relative to the entry's folder";

	std::string content;
	ASSERT_TRUE(ReadWholeFile(At("state"), &content));
	EXPECT_EQ(content, "new");
	EXPECT_NE(access(At("state.tmp").c_str(), F_OK), 0);
	BPath path;
	ASSERT_EQ(entry.GetPath(&path), B_OK);
	EXPECT_EQ(std::string(path.Path()), At("state")) << "the entry follows its move";
}

TEST_F(Fixture, RenameWithClobberNeverLeavesTheTargetMissing)
{
	std::string target = At("state");
	ASSERT_TRUE(WriteWholeFile(target, "0"));
	std::atomic<bool> done(false);
	std::atomic<int> misses(0);
	// Opens the target over and over while the main thread replaces it. Removing the old file
	// before renaming would leave a gap in which an open fails and is counted as a miss.
	std::thread reader([&]() {
		while (!done) {
			int fd = open(target.c_str(), O_RDONLY);
			if (fd < 0)
				misses++;
			else
				close(fd);
		}
	});
	for (int i = 0; i < 300; i++) {
		std::string temporary = At("state.tmp");
		ASSERT_TRUE(WriteWholeFile(temporary, std::to_string(i)));
		// A new entry is needed each round, since an entry follows its rename and the previous one
		// now names the target.
		BEntry entry(temporary.c_str());
		ASSERT_EQ(entry.Rename(target.c_str(), true), B_OK);
	}
	// The reader loops until this is set, so it must come before the join. After the join the
	// count can no longer change.
	done = true;
	reader.join();
	EXPECT_EQ(misses.load(), 0) << "a reader found no state file in the middle of a rename";
	std::string content;
	ASSERT_TRUE(ReadWholeFile(target, &content));
	EXPECT_EQ(content, "299");
}

TEST_F(Fixture, RenameWithoutClobberKeepsAnExistingTarget)
{
	ASSERT_TRUE(WriteWholeFile(At("state"), "old"));
	ASSERT_TRUE(WriteWholeFile(At("state.tmp"), "new"));
	BEntry entry(At("state.tmp").c_str());
	EXPECT_EQ(entry.Rename(At("state").c_str(), false), B_FILE_EXISTS);
	std::string content;
	ASSERT_TRUE(ReadWholeFile(At("state"), &content));
	EXPECT_EQ(content, "old");
	ASSERT_TRUE(ReadWholeFile(At("state.tmp"), &content));
	EXPECT_EQ(content, "new");

	// The refused rename left the entry naming "state.tmp", so the same object can still be moved
	// to a free name.
	EXPECT_EQ(entry.Rename("fresh", false), B_OK);
	ASSERT_TRUE(ReadWholeFile(At("fresh"), &content));
	EXPECT_EQ(content, "new");
}

TEST_F(Fixture, RemoveTakesFilesAndEmptyFolders)
{
	BEntry file(At("file").c_str());
	ASSERT_EQ(file.Remove(), B_OK);
	EXPECT_FALSE(file.Exists());

	ASSERT_TRUE(WriteWholeFile(At("folder/inside"), "x"));
	BEntry folder(At("folder").c_str());
	// Removal is not recursive: a folder with something in it is refused and stays, and goes once
	// it has been emptied.
	EXPECT_EQ(folder.Remove(), B_DIRECTORY_NOT_EMPTY);
	ASSERT_EQ(unlink(At("folder/inside").c_str()), 0);
	ASSERT_EQ(folder.Remove(), B_OK);
	EXPECT_FALSE(folder.Exists());
	EXPECT_EQ(BEntry(At("missing").c_str()).Remove(), B_ENTRY_NOT_FOUND);
}

// A folder whose file system keeps user attributes: the test's own, else the build folder.
std::string FolderWithAttributes(const std::string& own)
{
	for (const std::string& folder : {own, std::string(WN_TEST_BUILD_DIR)}) {
		std::string probe = folder + "/wn-attribute-probe";
		if (!WriteWholeFile(probe, "x"))
			continue;
		// The answer is kept in a variable so that the probe file is deleted whether or not the
		// attribute could be set.
		bool works = setxattr(probe.c_str(), "user.wn_probe", "1", 1, 0) == 0;
		unlink(probe.c_str());
		if (works)
			return folder;
	}
	// An empty result means neither folder will do, and the caller skips its test.
	return "";
}

TEST(NodeType, SetTypeWritesTheBareMimeTypeAttribute)
{
	TempHome world;
	std::string folder = FolderWithAttributes(world.Root());
	if (folder.empty())
		GTEST_SKIP() << "neither the temporary nor the build folder keeps user attributes";
	std::string path = folder + "/wn-typed-state";

	BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	BNodeInfo info(&file);
	EXPECT_EQ(info.SetType("text/plain"), B_OK);

	char raw[64];
	ssize_t length = getxattr(path.c_str(), "user.mime_type", raw, sizeof(raw));
	// Saved at once, because the unlink below may overwrite errno before the failure message uses
	// it.
	int error = errno;
	unlink(path.c_str());
	ASSERT_GE(length, 0) << strerror(error);
	// The string is built from the returned length, so a stored terminator would count:
	// "text/plain" is 10 bytes, and 11 would not compare equal.
	EXPECT_EQ(std::string(raw, length), "text/plain") << "no terminating zero";
}

TEST(NodeType, SetTypeFailsWhereNoUserAttributeIsAllowed)
{
	// Devices take no user attributes: the failure must come back as an error.
	BFile device("/dev/full", B_WRITE_ONLY);
	ASSERT_EQ(device.InitCheck(), B_OK);
	BNodeInfo info(&device);
	// Error statuses are negative, so this also rejects a positive errno value passed back
	// unconverted.
	EXPECT_LT(info.SetType("text/plain"), B_OK);

	BFile unopened;
	// An unopened file and a null node must both come back as an error from SetType, not as a
	// crash or a silent success.
	EXPECT_NE(BNodeInfo(&unopened).SetType("text/plain"), B_OK);
	EXPECT_NE(BNodeInfo(nullptr).SetType("text/plain"), B_OK);
}

} // namespace
