// The wiping stream reads, writes and seeks as BMallocIO does, and leaves no byte it let go
// unwiped where it can still be looked at.

#include <gtest/gtest.h>

#include "VaultTestSupport.h"

#include <random>

namespace {

// The same random writes, reads and seeks on both streams: the same results and bytes.
TEST(WipingIO, BehavesAsBMallocIO)
{
	std::mt19937 random(19);
	WnWipingIO wiping;
	BMallocIO plain;
	std::string pattern;
	for (int i = 0; i < 20000; i++)
		pattern += (char)('a' + i % 26);
	for (int step = 0; step < 4000; step++) {
		SCOPED_TRACE(testing::Message() << "step " << step);
		int what = random() % 5;
		size_t size = random() % (step % 50 == 0 ? 20000 : 300);
		off_t at = random() % (plain.BufferLength() + 500);
		ssize_t expected, got;
		char a[20000], b[20000];
		switch (what) {
		case 0:
			expected = plain.Write(pattern.data(), size);
			got = wiping.Write(pattern.data(), size);
			break;
		case 1:
			expected = plain.WriteAt(at, pattern.data() + 7, size % 1000);
			got = wiping.WriteAt(at, pattern.data() + 7, size % 1000);
			break;
		case 2:
			expected = plain.Read(a, size);
			got = wiping.Read(b, size);
			ASSERT_EQ(got, expected);
			ASSERT_EQ(memcmp(a, b, expected > 0 ? expected : 0), 0);
			break;
		case 3:
			expected = plain.Seek(at, SEEK_SET);
			got = wiping.Seek(at, SEEK_SET);
			break;
		default:
			expected = plain.Seek(-(off_t)(size % 100), SEEK_END);
			got = wiping.Seek(-(off_t)(size % 100), SEEK_END);
			break;
		}
		ASSERT_EQ(got, expected);
		ASSERT_EQ(wiping.Position(), plain.Position());
		ASSERT_EQ(bytes_of(wiping), bytes_of(plain));
	}
	EXPECT_GT(wiping.BufferLength(), 20000u);
	EXPECT_EQ(wiping.ReadAt(-1, pattern.data(), 1), B_BAD_VALUE);
	EXPECT_EQ(wiping.Seek(-1, SEEK_SET), B_BAD_VALUE);
}

// Wipe and a shorter size clear the bytes they drop, in memory the stream keeps.
TEST(WipingIO, WhatItDropsIsWiped)
{
	WnWipingIO io;
	const std::string secret = document_of(10000);
	ASSERT_EQ(io.Write(secret.data(), secret.size()), (ssize_t)secret.size());
	const char* memory = static_cast<const char*>(io.Buffer());

	ASSERT_EQ(io.SetSize(100), B_OK);
	EXPECT_EQ(io.Buffer(), memory);
	EXPECT_EQ(bytes_of(io), secret.substr(0, 100));
	EXPECT_EQ(std::string(memory + 100, secret.size() - 100), std::string(secret.size() - 100, 0));

	ASSERT_EQ(io.SetSize(200), B_OK);
	EXPECT_EQ(bytes_of(io), secret.substr(0, 100) + std::string(100, '\0'));

	io.Wipe();
	EXPECT_EQ(io.Buffer(), memory);
	EXPECT_EQ(io.BufferLength(), 0u);
	EXPECT_EQ(io.Position(), 0);
	EXPECT_EQ(std::string(memory, secret.size()), std::string(secret.size(), 0));
}

TEST(WipingIO, AReservedSizeIsWrittenWithoutMoving)
{
	WnWipingIO io;
	ASSERT_EQ(io.Reserve(100000), B_OK);
	const void* memory = io.Buffer();
	const std::string text = document_of(100000).substr(0, 100000);
	for (size_t at = 0; at < text.size(); at += 1000)
		ASSERT_EQ(io.Write(text.data() + at, 1000), 1000);
	EXPECT_EQ(io.Buffer(), memory);
	EXPECT_EQ(bytes_of(io), text);
}

} // namespace
