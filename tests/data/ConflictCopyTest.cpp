// Which names beside the state file are a sync tool's conflict copies of it. A wrong yes would
// merge (and then remove) a file that is not one; a wrong no leaves a copy's entries unread.
#include <gtest/gtest.h>

#include "WnConflictCopy.h"

namespace {

struct NameCase
{
	const char* leaf;
	bool copy;
};

class ConflictCopyName : public testing::TestWithParam<NameCase>
{
};

TEST_P(ConflictCopyName, IsTakenForACopyOfTheStateExactlyWhenASyncToolMadeIt)
{
	EXPECT_EQ(GetParam().copy, WnConflictCopy::IsCopyOf(GetParam().leaf, "state"))
	    << GetParam().leaf;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ConflictCopyName,
    testing::Values(
        // Syncthing
        NameCase{"state.sync-conflict-20261225-101010-ABCDEFG", true},
        NameCase{"state.sync-conflict-20261225-101010-7Q2ZK4M", true},
        NameCase{"state.sync-conflict-20261225-101010-", false},
        NameCase{"state.sync-conflict-2026122-101010-ABCDEFG", false},
        NameCase{"state.sync-conflict-20261225-101010-ABC/..", false},
        NameCase{"other.sync-conflict-20261225-101010-ABCDEFG", false},
        // Nextcloud and ownCloud
        NameCase{"state (conflicted copy 2026-12-25 101010)", true},
        NameCase{"state (conflicted copy 2026-12-25 101010) (2)", true},
        NameCase{"state (conflicted copy 2026-12-25)", false},
        NameCase{"state (conflicted copy 2026-12-25 101010", false},
        // Dropbox
        NameCase{"state (Ann's conflicted copy 2026-12-25)", true},
        NameCase{"state (Ann's laptop's conflicted copy 2026-12-25) (1)", true},
        NameCase{"state ('s conflicted copy 2026-12-25)", false},
        NameCase{"state (Ann's conflicted copy 2026-12)", false},
        // The program's own files and the file itself
        NameCase{"state", false}, NameCase{"state.tmp-0a1b2c3d", false},
        NameCase{"state.kept-2026-12-25-101010", false}, NameCase{"state.bak", false},
        NameCase{"State.sync-conflict-20261225-101010-ABCDEFG", false}, NameCase{"", false}));

TEST(ConflictCopyName, FollowsTheStateFilesOwnName)
{
	EXPECT_TRUE(WnConflictCopy::IsCopyOf("logins.sync-conflict-20261225-101010-ABCDEFG", "logins"));
	EXPECT_FALSE(WnConflictCopy::IsCopyOf("state.sync-conflict-20261225-101010-ABCDEFG", "logins"));
	EXPECT_FALSE(WnConflictCopy::IsCopyOf("anything", ""));
	EXPECT_FALSE(WnConflictCopy::IsCopyOf(NULL, "state"));
}

} // namespace
