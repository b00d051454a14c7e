// A sealed file that is damaged in any byte, cut at any length, lengthened, put together from
// another order of its chunks, or whose header asks for parameters out of bounds, is refused;
// the whole opening then gives no plain byte, and the streaming one only an authentic start of
// the document, never a byte of a chunk that did not authenticate.

#include <gtest/gtest.h>

#include "VaultTestSupport.h"
#include "WnSealedReader.h"

namespace {

const uint32 kChunk = WnSealedState::kMinChunkSize;
const size_t kFull = kChunk + WnSealedState::kChunkOverhead;
// Where the header's fields lie (docs/sealed-state.md).
const size_t kVersionAt = 22, kOpsAt = 26, kMemAt = 34, kSaltAt = 42, kChunkAt = 58, kStreamAt = 62,
             kCheckAt = 86, kBodyAt = 103;

void put_le(std::string& bytes, size_t at, uint64 value, int count)
{
	for (int i = 0; i < count; i++, value >>= 8)
		bytes[at + i] = (char)(uint8)value;
}

class SealDamage : public testing::Test
{
protected:
	void SetUp() override
	{
		// Limits inside the bounds, so that a header can be changed to either bound.
		WnSealParameters parameters;
		ASSERT_EQ(WnSealKey::NewParameters(&parameters, 3, 128 * 1024 * 1024), B_OK);
		fixed_key(&fKey, parameters);
		// Two full chunks and a short last one, so that the first, a middle and the last
		// chunk can each be damaged.
		fPlain = document_of(2 * kChunk + 300).substr(0, 2 * kChunk + 300);
		fSealed = seal(fKey, fPlain, kChunk);
		ASSERT_EQ(fSealed.size(), kBodyAt + 2 * kFull + 300 + WnSealedState::kChunkOverhead);
	}

	// Opens damaged bytes both ways. The status of the whole opening, which must fail and give
	// nothing; the streaming reader must fail too, having given only a start of the document.
	status_t Refused(const std::string& damaged)
	{
		// What the stream held before is gone too.
		fOpened.Write("left over", 9);
		status_t status = WnSealedState::Open(fKey, damaged.data(), damaged.size(), &fOpened);
		EXPECT_NE(status, B_OK);
		EXPECT_EQ(fOpened.BufferLength(), 0u);

		WnSealedReader reader(fKey, damaged.data(), damaged.size());
		std::string streamed;
		char block[4096];
		ssize_t got;
		while ((got = reader.Read(block, sizeof(block))) > 0)
			streamed.append(block, got);
		EXPECT_NE(reader.Finish(), B_OK);
		EXPECT_EQ(streamed, fPlain.substr(0, streamed.size()));
		// What the reader gave is whole chunks that authenticated.
		EXPECT_EQ(streamed.size() % kChunk, 0u);
		return status;
	}

	WnSealKey fKey;
	std::string fPlain;
	std::string fSealed;
	WnWipingIO fOpened;
};

// Every byte, one bit of it flipped; the status says where the damage lies, as far as a reader
// can tell.
TEST_F(SealDamage, EveryByteFlippedIsRefused)
{
	for (size_t at = 0; at < fSealed.size(); at++) {
		SCOPED_TRACE(testing::Message() << "byte " << at);
		std::string damaged = fSealed;
		damaged[at] ^= (char)(1 << (at % 8));
		status_t status = Refused(damaged);
		WnSealParameters parameters;
		status_t header = WnSealedState::ReadHeader(damaged.data(), damaged.size(), &parameters);
		if (at < kVersionAt) {
			EXPECT_EQ(status, B_BAD_TYPE); // not ours
		} else if (at < kOpsAt) {
			EXPECT_EQ(status, B_UNSUPPORTED);
		} else if (at < kBodyAt) {
			// A header that still reads is one whose parameters no longer match the key, or
			// that the key check no longer authenticates (the chunk size is no key parameter):
			// no reader can tell that from a wrong key. Otherwise it is damaged: limits or a
			// chunk size out of bounds, a length that does not fit the chunk size.
			EXPECT_EQ(status, header == B_OK ? (status_t)B_PERMISSION_DENIED : header);
		} else {
			EXPECT_EQ(status, B_BAD_VALUE);
		}
		if (HasFailure())
			return;
	}
}

// Every length short of the whole is damage, never a wrong key. One within the header and key
// check, or that leaves a last chunk too short to be one, is seen before a passphrase would be
// asked for.
TEST_F(SealDamage, EveryCutIsRefused)
{
	for (size_t length = 0; length < fSealed.size(); length++) {
		SCOPED_TRACE(testing::Message() << "cut at " << length);
		std::string cut = fSealed.substr(0, length);
		status_t status = Refused(cut);
		WnSealParameters parameters;
		status_t header = WnSealedState::ReadHeader(cut.data(), cut.size(), &parameters);
		EXPECT_EQ(WnSealedState::IsSealed(cut.data(), cut.size()), length > 0);
		EXPECT_EQ(status, length == 0 ? B_BAD_TYPE : B_BAD_VALUE);
		size_t chunks = length > kBodyAt ? (length - kBodyAt) % kFull : 0;
		bool impossible = length < kBodyAt + WnSealedState::kChunkOverhead ||
		                  (chunks > 0 && chunks < WnSealedState::kChunkOverhead);
		EXPECT_EQ(header, length == 0  ? (status_t)B_BAD_TYPE
		                  : impossible ? (status_t)B_BAD_VALUE
		                               : (status_t)B_OK);
		if (HasFailure())
			return;
	}
}

TEST_F(SealDamage, BytesAddedOrChunksMovedAreRefused)
{
	const std::string first = fSealed.substr(kBodyAt, kFull);
	const std::string second = fSealed.substr(kBodyAt + kFull, kFull);
	const std::string last = fSealed.substr(kBodyAt + 2 * kFull);
	const std::string header = fSealed.substr(0, kBodyAt); // with the key check
	struct Case
	{
		const char* what;
		std::string bytes;
		status_t status;
	} cases[] = {
	    {"one byte added", fSealed + "x", B_BAD_VALUE},
	    {"a chunk's overhead added", fSealed + std::string(17, '\0'), B_BAD_VALUE},
	    {"the last chunk twice", fSealed + last, B_BAD_VALUE},
	    {"a middle chunk twice", header + first + second + second + last, B_BAD_VALUE},
	    {"the full chunks swapped", header + second + first + last, B_BAD_VALUE},
	    {"the middle chunk left out", header + first + last, B_BAD_VALUE},
	    {"the first chunk left out", header + second + last, B_BAD_VALUE},
	    {"the key check left out", fSealed.substr(0, kCheckAt) + first + second + last,
	     B_PERMISSION_DENIED},
	    {"another file's last chunk",
	     header + first + second + seal(fKey, fPlain, kChunk).substr(kBodyAt + 2 * kFull),
	     B_BAD_VALUE},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(Refused(c.bytes), c.status);
	}
}

// The header's parameters at their bounds are read; one step beyond is refused, and so is a
// format version this reader does not know.
TEST_F(SealDamage, HeaderParametersOutOfBoundsAreRefused)
{
	struct Case
	{
		const char* what;
		size_t at;
		int count;
		uint64 value;
		status_t status;
	} cases[] = {
	    {"ops at the least", kOpsAt, 8, WnSealKey::kMinOpsLimit, B_OK},
	    {"ops at the most", kOpsAt, 8, WnSealKey::kMaxOpsLimit, B_OK},
	    {"ops too few", kOpsAt, 8, WnSealKey::kMinOpsLimit - 1, B_BAD_VALUE},
	    {"ops none", kOpsAt, 8, 0, B_BAD_VALUE},
	    {"ops too many", kOpsAt, 8, WnSealKey::kMaxOpsLimit + 1, B_BAD_VALUE},
	    {"ops far too many", kOpsAt, 8, UINT64_MAX, B_BAD_VALUE},
	    {"memory at the least", kMemAt, 8, WnSealKey::kMinMemLimit, B_OK},
	    {"memory at the most", kMemAt, 8, WnSealKey::kMaxMemLimit, B_OK},
	    {"memory too little", kMemAt, 8, WnSealKey::kMinMemLimit - 1, B_BAD_VALUE},
	    {"memory none", kMemAt, 8, 0, B_BAD_VALUE},
	    {"memory too much", kMemAt, 8, WnSealKey::kMaxMemLimit + 1, B_BAD_VALUE},
	    {"memory far too much", kMemAt, 8, UINT64_MAX, B_BAD_VALUE},
	    {"chunk too small", kChunkAt, 4, WnSealedState::kMinChunkSize - 1, B_BAD_VALUE},
	    {"chunk none", kChunkAt, 4, 0, B_BAD_VALUE},
	    {"chunk too large", kChunkAt, 4, WnSealedState::kMaxChunkSize + 1, B_BAD_VALUE},
	    {"chunk far too large", kChunkAt, 4, UINT32_MAX, B_BAD_VALUE},
	    {"version 0", kVersionAt, 4, 0, B_UNSUPPORTED},
	    {"version 2", kVersionAt, 4, 2, B_UNSUPPORTED},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::string changed = fSealed;
		put_le(changed, c.at, c.value, c.count);
		WnSealParameters parameters;
		EXPECT_EQ(WnSealedState::ReadHeader(changed.data(), changed.size(), &parameters), c.status);
		if (c.status == B_OK) {
			// Read, but the header no longer matches the key.
			EXPECT_FALSE(fKey.Matches(parameters));
			EXPECT_EQ(Refused(changed), B_PERMISSION_DENIED);
		} else {
			EXPECT_EQ(Refused(changed), c.status);
		}
	}

	// Nor is a key derived, nor are parameters made, out of bounds.
	WnSealParameters parameters = small_parameters();
	parameters.memLimit = WnSealKey::kMaxMemLimit + 1024;
	WnSealKey key;
	EXPECT_EQ(key.Derive("x", 1, parameters), B_BAD_VALUE);
	EXPECT_EQ(key.InitCheck(), B_NO_INIT);
	EXPECT_EQ(WnSealKey::NewParameters(&parameters, WnSealKey::kMinOpsLimit - 1), B_BAD_VALUE);
	BMallocIO out;
	for (uint32 chunk : {WnSealedState::kMinChunkSize - 1, WnSealedState::kMaxChunkSize + 1})
		EXPECT_EQ(WnSealedState::Seal(fKey, "x", 1, &out, chunk), B_BAD_VALUE);
	EXPECT_EQ(out.BufferLength(), 0u);
}

// What is no sealed state at all is told apart from a damaged one.
TEST_F(SealDamage, APlainStateIsNotOurs)
{
	const std::string plain = "<State version = 1.0>\n</State>\n";
	EXPECT_FALSE(WnSealedState::IsSealed(plain.data(), plain.size()));
	EXPECT_FALSE(WnSealedState::IsSealed("", 0));
	WnSealParameters parameters;
	EXPECT_EQ(WnSealedState::ReadHeader(plain.data(), plain.size(), &parameters), B_BAD_TYPE);
	EXPECT_EQ(Refused(plain), B_BAD_TYPE);
	std::string nearly = fSealed;
	nearly[WnSealedState::kMagicLength - 1] = ' ';
	EXPECT_FALSE(WnSealedState::IsSealed(nearly.data(), nearly.size()));
}

} // namespace
