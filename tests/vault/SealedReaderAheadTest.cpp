// The streaming reader of a document of many chunks, which it opens ahead on a thread of its
// own: the chunk before the current one stays readable however far the thread has gone, damage
// anywhere stops the reader at that chunk with exactly the chunks before it, and a reader let go
// half-way goes at once.

#include <gtest/gtest.h>

#include "VaultTestSupport.h"
#include "WnSealedReader.h"

#include <chrono>
#include <thread>

namespace {

const uint32 kChunk = WnSealedState::kMinChunkSize;
const size_t kFull = kChunk + WnSealedState::kChunkOverhead;
const size_t kBodyAt = WnSealedState::kHeaderSize + WnSealedState::kCheckSize;
const size_t kChunks = 20;

class SealedReaderAhead : public testing::Test
{
protected:
	void SetUp() override
	{
		fixed_key(&fKey, small_parameters());
		// The last chunk short.
		fPlain = document_of((kChunks - 1) * kChunk + 500).substr(0, (kChunks - 1) * kChunk + 500);
		fSealed = seal(fKey, fPlain, kChunk);
		ASSERT_EQ(fSealed.size(),
		          kBodyAt + (kChunks - 1) * kFull + 500 + WnSealedState::kChunkOverhead);
	}

	WnSealKey fKey;
	std::string fPlain;
	std::string fSealed;
};

} // namespace

TEST_F(SealedReaderAhead, ThePreviousAndCurrentChunksStayWhileTheThreadRunsAhead)
{
	WnSealedReader reader(fKey, fSealed.data(), fSealed.size());
	ASSERT_EQ(reader.InitCheck(), B_OK);
	char got[64];
	for (size_t chunk = 1; chunk < kChunks; chunk++) {
		SCOPED_TRACE(testing::Message() << "chunk " << chunk);
		size_t start = chunk * kChunk;
		ASSERT_EQ(reader.ReadAt(start, got, 1), 1);
		// Time for the thread to open as far ahead as it may.
		std::this_thread::sleep_for(std::chrono::milliseconds(3));
		// The end of the previous chunk, as a seek back reads it, and the current one's start.
		ASSERT_EQ(reader.ReadAt(start - 40, got, 40), 40);
		EXPECT_EQ(std::string(got, 40), fPlain.substr(start - 40, 40));
		size_t count = std::min<size_t>(sizeof(got), fPlain.size() - start);
		ASSERT_EQ(reader.ReadAt(start, got, count), (ssize_t)count);
		EXPECT_EQ(std::string(got, count), fPlain.substr(start, count));
	}
	EXPECT_EQ(reader.Finish(), B_OK);
}

TEST_F(SealedReaderAhead, DamageStopsTheReaderWithExactlyTheChunksBeforeIt)
{
	std::string header = fSealed.substr(0, kBodyAt);
	auto chunkAt = [&](size_t index) { return kBodyAt + index * kFull; };
	auto flipped = [&](size_t index) {
		std::string damaged = fSealed;
		damaged[chunkAt(index) + 100] ^= 0x04;
		return damaged;
	};
	struct Case
	{
		const char* what;
		std::string sealed;
		size_t chunksGiven;
	} cases[] = {
	    {"the second chunk flipped", flipped(1), 1},
	    {"a chunk the thread opens at once flipped", flipped(3), 3},
	    {"a chunk beyond the thread's first reach flipped", flipped(12), 12},
	    {"the last chunk flipped", flipped(kChunks - 1), kChunks - 1},
	    {"a middle chunk left out", fSealed.substr(0, chunkAt(9)) + fSealed.substr(chunkAt(10)), 9},
	    // Its length makes the fifteenth chunk the last, which is no final one.
	    {"cut after a full chunk", fSealed.substr(0, chunkAt(15)), 14},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		WnSealedReader reader(fKey, c.sealed.data(), c.sealed.size());
		ASSERT_EQ(reader.InitCheck(), B_OK);
		std::string streamed;
		char block[3000];
		ssize_t got;
		while ((got = reader.Read(block, sizeof(block))) > 0)
			streamed.append(block, got);
		EXPECT_EQ(got, B_BAD_VALUE);
		EXPECT_EQ(reader.Finish(), B_BAD_VALUE);
		EXPECT_EQ(streamed.size(), c.chunksGiven * kChunk);
		EXPECT_EQ(streamed, fPlain.substr(0, streamed.size()));
	}
}

TEST_F(SealedReaderAhead, AReaderLetGoHalfWayGoesAtOnce)
{
	for (size_t stop : {1, 2, 10}) {
		auto start = std::chrono::steady_clock::now();
		{
			WnSealedReader reader(fKey, fSealed.data(), fSealed.size());
			char got[1];
			ASSERT_EQ(reader.ReadAt(stop * kChunk, got, 1), 1);
			// The thread waits now for slots the reader does not free.
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
	}
}
