// The sealing writer of a document of many chunks, which it seals and writes on a thread of its
// own while the caller fills the next chunks: what opens is exactly what was written, however
// the writes fall, and an output that fails at any of its writes fails the seal.

#include <gtest/gtest.h>

#include "VaultTestSupport.h"
#include "WnSealedWriter.h"

#include <atomic>

namespace {

const uint32 kChunk = WnSealedState::kMinChunkSize;

// An output whose writes from the failAt-th on fail (0: none does).
class FailingOutput : public BMallocIO
{
public:
	explicit FailingOutput(int failAt) : fFailAt(failAt) {}
	virtual ssize_t Write(const void* buffer, size_t size)
	{
		if (++fWrites >= fFailAt && fFailAt > 0)
			return B_IO_ERROR;
		return BMallocIO::Write(buffer, size);
	}
	int Writes() const { return fWrites; }

private:
	int fFailAt;
	std::atomic<int> fWrites{0};
};

class SealedWriterAhead : public testing::Test
{
protected:
	void SetUp() override { fixed_key(&fKey, small_parameters()); }

	// Writes plain in pieces of the sizes given, over and over, then Finish.
	status_t Write(WnSealedWriter& writer, const std::string& plain,
	               const std::vector<size_t>& pieces)
	{
		size_t at = 0;
		for (size_t i = 0; at < plain.size(); i++) {
			size_t count = std::min(pieces[i % pieces.size()], plain.size() - at);
			ssize_t written = writer.Write(plain.data() + at, count);
			if (written < 0)
				return (status_t)written;
			EXPECT_EQ(written, (ssize_t)count);
			at += count;
		}
		return writer.Finish();
	}

	WnSealKey fKey;
};

} // namespace

TEST_F(SealedWriterAhead, WhatOpensIsWhatWasWrittenHoweverTheWritesFall)
{
	struct Case
	{
		const char* what;
		size_t length;
		std::vector<size_t> pieces;
	} cases[] = {
	    {"bytes one by one over chunks", 3 * kChunk + 7, {1}},
	    {"awkward pieces, ending on a boundary", 12 * kChunk, {1, 4999, 17, 300}},
	    {"awkward pieces, a byte past a boundary", 12 * kChunk + 1, {4096, 3, 70000}},
	    {"one write of many chunks", 20 * kChunk - 1, {20 * kChunk}},
	    {"chunk by chunk", 9 * kChunk, {kChunk}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::string plain = document_of(c.length).substr(0, c.length);
		BMallocIO out;
		WnSealedWriter writer(fKey, &out, kChunk);
		ASSERT_EQ(writer.InitCheck(), B_OK);
		ASSERT_EQ(Write(writer, plain, c.pieces), B_OK);
		WnWipingIO opened;
		ASSERT_EQ(WnSealedState::Open(fKey, out.Buffer(), out.BufferLength(), &opened), B_OK);
		EXPECT_EQ(bytes_of(opened), plain);
	}
}

// The output's first write is the header, its second the key check, then one a chunk.
TEST_F(SealedWriterAhead, AnOutputThatFailsAtAnyWriteFailsTheSeal)
{
	const std::string plain = document_of(10 * kChunk + 100).substr(0, 10 * kChunk + 100);
	const int kWrites = 2 + 11;
	for (int failAt = 1; failAt <= kWrites; failAt++) {
		SCOPED_TRACE(testing::Message() << "write " << failAt);
		FailingOutput out(failAt);
		WnSealedWriter writer(fKey, &out, kChunk);
		status_t status = writer.InitCheck();
		if (status == B_OK)
			status = Write(writer, plain, {5000});
		EXPECT_EQ(status, B_IO_ERROR);
		// Nothing is written after the write that failed.
		EXPECT_EQ(out.Writes(), failAt);
		WnWipingIO opened;
		EXPECT_NE(WnSealedState::Open(fKey, out.Buffer(), out.BufferLength(), &opened), B_OK);
	}
	FailingOutput whole(0);
	WnSealedWriter writer(fKey, &whole, kChunk);
	EXPECT_EQ(Write(writer, plain, {5000}), B_OK);
	EXPECT_EQ(whole.Writes(), kWrites);
}
