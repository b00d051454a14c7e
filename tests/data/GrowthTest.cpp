// How the program's buffers grow: geometric, never past their limit, and a failure that leaves
// the buffer as it was.

#include <Growth.h>

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "Faults.h"

namespace {

struct CapacityCase
{
	const char* what;
	size_t capacity;
	size_t needed;
	size_t least;
	size_t limit;
	size_t grown;
};

const size_t kMost = SIZE_MAX;

const CapacityCase kCapacityCases[] = {
    {"an empty buffer starts at least", 0, 1, 16, 1000, 16},
    {"a full one doubles", 16, 17, 16, 1000, 32},
    {"a need past double is met whole", 16, 100, 16, 1000, 100},
    {"no least: the need itself", 0, 7, 0, 1000, 7},
    {"doubling stops at the limit", 600, 601, 16, 1000, 1000},
    {"a need of just the limit is met", 999, 1000, 16, 1000, 1000},
    {"a need past the limit cannot be", 1000, 1001, 16, 1000, 0},
    {"a least past the limit is cut to it", 0, 5, 4096, 1000, 1000},
    {"doubling near the top of size_t does not wrap", kMost / 2 + 1, kMost / 2 + 2, 0, kMost,
     kMost},
    {"the whole of size_t as the need", kMost - 1, kMost, 0, kMost, kMost},
};

TEST(GrownCapacity, DoublesMeetsTheNeedAndStaysWithinTheLimit)
{
	for (const CapacityCase& c : kCapacityCases)
		EXPECT_EQ(c.grown, grown_capacity(c.capacity, c.needed, c.least, c.limit)) << c.what;
}

// The byte count of a large item count would wrap size_t; a count past what the capacity's
// type holds would wrap it. Neither reaches realloc, and the buffer stays as it was.
TEST(GrowBuffer, ACountPastWhatTheTypesHoldFailsAndLeavesTheBuffer)
{
	uint64_t* wide = NULL;
	size_t wideCapacity = 0;
	ASSERT_EQ(B_OK, grow_buffer(&wide, &wideCapacity, 3, 4));
	uint64_t* before = wide;
	EXPECT_EQ(B_NO_MEMORY, grow_buffer(&wide, &wideCapacity, SIZE_MAX / sizeof(uint64_t) + 1, 4));
	EXPECT_EQ(before, wide);
	EXPECT_EQ(4u, wideCapacity);
	free(wide);

	char* bytes = NULL;
	int32 capacity = 0;
	EXPECT_EQ(B_NO_MEMORY, grow_buffer(&bytes, &capacity, (size_t)INT32_MAX + 1, 16));
	EXPECT_EQ(nullptr, bytes);
	EXPECT_EQ(0, capacity);

	// The caller's own limit binds the same way.
	EXPECT_EQ(B_NO_MEMORY, grow_buffer(&bytes, &capacity, 65, 16, 64));
	EXPECT_EQ(B_OK, grow_buffer(&bytes, &capacity, 64, 16, 64));
	EXPECT_EQ(64, capacity);
	free(bytes);
}

TEST(GrowBuffer, KeepsWhatItHeldAndAFailedAllocationChangesNothing)
{
	char* text = NULL;
	size_t capacity = 0;
	ASSERT_EQ(B_OK, grow_buffer(&text, &capacity, 6, 4));
	memcpy(text, "kiwi!", 6);
	// Room enough already: nothing is allocated.
	faults::Arm(faults::kAllocation, 1);
	EXPECT_EQ(B_OK, grow_buffer(&text, &capacity, 6, 4));
	EXPECT_FALSE(faults::Fired());
	char* before = text;
	EXPECT_EQ(B_NO_MEMORY, grow_buffer(&text, &capacity, 7, 4));
	faults::Disarm();
	EXPECT_EQ(before, text);
	EXPECT_EQ(6u, capacity);
	EXPECT_STREQ("kiwi!", text);

	ASSERT_EQ(B_OK, grow_buffer(&text, &capacity, 7, 4));
	EXPECT_EQ(12u, capacity);
	EXPECT_STREQ("kiwi!", text);
	free(text);
}

} // namespace
