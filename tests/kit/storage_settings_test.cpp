// Where the settings folder is, and how paths are formed.
#include <FindDirectory.h>
#include <Path.h>

#include "TempHome.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <ostream>
#include <string>

namespace {

// How a variable is set for a case: not at all, to the test's own absolute folder, to an empty
// text, or to a relative path.
enum Setting
{
	UNSET,
	OWN,
	EMPTY,
	RELATIVE
};

// Only OWN reads own. The last argument of setenv makes it replace a value already in the
// environment, so each case holds whatever was set before.
void Apply(const char* name, Setting setting, const std::string& own)
{
	switch (setting) {
	case UNSET:
		unsetenv(name);
		break;
	case OWN:
		setenv(name, own.c_str(), 1);
		break;
	case EMPTY:
		setenv(name, "", 1);
		break;
	case RELATIVE:
		setenv(name, "relative/folder", 1);
		break;
	}
}

// Which variable the folder must come from. FROM_HOME stands for HOME with "/.config" added, and
// NOTHING for a lookup that fails.
enum Found
{
	FROM_XDG,
	FROM_HOME,
	NOTHING
};

struct SettingsCase
{
	Setting xdg;
	Setting home;
	Found found;
};

void PrintTo(const SettingsCase& c, std::ostream* os)
{
	// Indexed by Setting, so the order must match the enumerators: RELATIVE is 3 and prints
	// "relative". A new enumerator needs its text here.
	const char* names[] = {"unset", "absolute", "empty", "relative"};
	*os << "XDG_CONFIG_HOME " << names[c.xdg] << ", HOME " << names[c.home];
}

class SettingsFolder : public ::testing::TestWithParam<SettingsCase>
{
};

TEST_P(SettingsFolder, FollowsXdgConfigHomeThenHome)
{
	TempHome world;
	const SettingsCase& c = GetParam();
	Apply("XDG_CONFIG_HOME", c.xdg, world.ConfigDir());
	Apply("HOME", c.home, world.HomeDir());

	BPath path;
	status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, &path);
	// Any error will do here, and path is not read after one.
	if (c.found == NOTHING) {
		EXPECT_NE(status, B_OK);
		return;
	}
	ASSERT_EQ(status, B_OK);
	// For {RELATIVE, OWN, FROM_HOME} the relative XDG_CONFIG_HOME is passed over, and the result
	// is the home folder plus "/.config".
	std::string expected = c.found == FROM_XDG ? world.ConfigDir() : world.HomeDir() + "/.config";
	EXPECT_EQ(std::string(path.Path()), expected);
}

// An empty or relative XDG_CONFIG_HOME counts as unset and leaves the choice to HOME, which must
// be absolute too. With an absolute XDG_CONFIG_HOME the lookup works even without HOME.
INSTANTIATE_TEST_SUITE_P(
    Environments, SettingsFolder,
    ::testing::Values(SettingsCase{OWN, OWN, FROM_XDG}, SettingsCase{UNSET, OWN, FROM_HOME},
                      SettingsCase{EMPTY, OWN, FROM_HOME}, SettingsCase{RELATIVE, OWN, FROM_HOME},
                      SettingsCase{OWN, UNSET, FROM_XDG}, SettingsCase{UNSET, UNSET, NOTHING},
                      SettingsCase{RELATIVE, UNSET, NOTHING},
                      SettingsCase{UNSET, RELATIVE, NOTHING}, SettingsCase{EMPTY, EMPTY, NOTHING}));

TEST(SettingsFolderCreation, CreatesMissingFoldersOwnerOnlyWhateverTheUmask)
{
	TempHome world;
	// Two levels are missing, so the lookup has to make the parent as well as the folder itself.
	std::string config = world.Root() + "/made/config";
	setenv("XDG_CONFIG_HOME", config.c_str(), 1);

	struct stat info;
	BPath path;
	// This mask takes the owner's write bit too: a folder made with 0700 would end up as 0500, and
	// an ordinary owner could not create "config" inside "made".
	mode_t old = umask(0277);
	// A settings folder always exists: even a plain lookup makes a missing one.
	status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, &path, false);
	// Put back before the first ASSERT, which leaves the function on failure; the mask belongs to
	// the whole process and would spoil later tests.
	umask(old);
	ASSERT_EQ(status, B_OK);
	EXPECT_EQ(std::string(path.Path()), config);
	for (const std::string& folder : {world.Root() + "/made", config}) {
		ASSERT_EQ(stat(folder.c_str(), &info), 0) << folder;
		EXPECT_TRUE(S_ISDIR(info.st_mode));
		// 07777 drops the file type but keeps the set-id and sticky bits, so the mode must be 0700
		// with nothing extra.
		EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
	}
}

TEST(SettingsFolderCreation, FailsWhenARegularFileIsInTheWay)
{
	TempHome world;
	ASSERT_TRUE(WriteWholeFile(world.Root() + "/file", "x"));
	std::string config = world.Root() + "/file/config";
	setenv("XDG_CONFIG_HOME", config.c_str(), 1);
	BPath path;
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_NOT_A_DIRECTORY);
}

// When status is not B_OK, expected is NULL and is not compared, since the path must then be NULL.
struct PathCase
{
	const char* dir;
	const char* leaf;
	bool normalize;
	status_t status;
	const char* expected;
};

// Null pointers are replaced by a text because streaming a null char pointer is undefined.
void PrintTo(const PathCase& c, std::ostream* os)
{
	*os << (c.dir ? c.dir : "(null)") << " + " << (c.leaf ? c.leaf : "(null)")
	    << (c.normalize ? ", normalised" : "");
}

class PathJoin : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(PathJoin, JoinsOrRefuses)
{
	const PathCase& c = GetParam();
	BPath path(c.dir, c.leaf, c.normalize);
	ASSERT_EQ(path.InitCheck(), c.status);
	if (c.status != B_OK) {
		EXPECT_EQ(path.Path(), nullptr);
		return;
	}
	EXPECT_STREQ(path.Path(), c.expected);
}

// A slash at the end of dir is not doubled, and one at the end of a lone dir is dropped, except
// for the root. Normalising "/a/./b//../c" drops the ".", folds the double slash and lets ".."
// cancel "b", which leaves "/a/c" before "d" is added.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathJoin,
    ::testing::Values(
        PathCase{"/a/b", "c", false, B_OK, "/a/b/c"}, PathCase{"/a/b/", "c", false, B_OK, "/a/b/c"},
        PathCase{"/a", nullptr, false, B_OK, "/a"}, PathCase{"/a/", nullptr, false, B_OK, "/a"},
        PathCase{"/", "x", false, B_OK, "/x"}, PathCase{"/", nullptr, false, B_OK, "/"},
        // Without normalising, the text is taken as it is: no file system work, no folding.
        PathCase{"/no/such/../folder", "leaf", false, B_OK, "/no/such/../folder/leaf"},
        PathCase{"/a/./b//../c", "d", true, B_OK, "/a/c/d"},
        PathCase{"relative", "c", false, B_BAD_VALUE, nullptr},
        PathCase{"", nullptr, false, B_BAD_VALUE, nullptr},
        PathCase{nullptr, "c", false, B_BAD_VALUE, nullptr},
        PathCase{"/a", "/absolute", false, B_BAD_VALUE, nullptr}));

TEST(PathParts, LeafParentAndAppend)
{
	BPath path("/settings/Hollowfen", "Wrennick");
	ASSERT_EQ(path.InitCheck(), B_OK);
	EXPECT_STREQ(path.Leaf(), "Wrennick");

	BPath parent;
	ASSERT_EQ(path.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/settings/Hollowfen");

	ASSERT_EQ(path.Append("state"), B_OK);
	EXPECT_STREQ(path.Path(), "/settings/Hollowfen/Wrennick/state");
	EXPECT_EQ(path.Append("/absolute"), B_BAD_VALUE);

	BPath root("/");
	EXPECT_NE(root.GetParent(&parent), B_OK);
	EXPECT_EQ(BPath().InitCheck(), B_NO_INIT);
}

TEST(PathParts, RefusesAPathTooLongForTheSystem)
{
	// The leaf alone has as many characters as the limit, so "/tmp/" in front of it takes the path
	// past it.
	std::string longLeaf(B_PATH_NAME_LENGTH, 'x');
	BPath path("/tmp", longLeaf.c_str());
	EXPECT_EQ(path.InitCheck(), B_NAME_TOO_LONG);
}

} // namespace
