// A document sealed and opened again, whole and by streaming, through the markup writer and
// reader as the program uses them; passphrases of any bytes; the key taken out and back in.

#include <gtest/gtest.h>

#include "VaultTestSupport.h"
#include "WnEntryCollection.h"
#include "WnEntryReader.h"
#include "WnSealedReader.h"
#include "WnSealedWriter.h"
#include "WnXmlStream.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

const size_t kChunk = WnSealedState::kMinChunkSize;

class SealRoundTrip : public testing::Test
{
protected:
	void SetUp() override { fixed_key(&fKey, small_parameters()); }

	WnSealKey fKey;
};

// Lengths on both sides of every chunk boundary, for both chunk sizes.
TEST_F(SealRoundTrip, EveryLengthOpensToTheSameBytes)
{
	const size_t lengths[] = {0,
	                          1,
	                          100,
	                          kChunk - 1,
	                          kChunk,
	                          kChunk + 1,
	                          2 * kChunk,
	                          2 * kChunk + 17,
	                          3 * kChunk + 1000,
	                          WnSealedState::kDefaultChunkSize + 5};
	for (uint32 chunk : {WnSealedState::kMinChunkSize, WnSealedState::kDefaultChunkSize}) {
		for (size_t length : lengths) {
			SCOPED_TRACE(testing::Message() << "length " << length << ", chunk " << chunk);
			std::string plain = document_of(length).substr(0, length);
			std::string sealed = seal(fKey, plain, chunk);
			ASSERT_FALSE(sealed.empty());
			EXPECT_TRUE(WnSealedState::IsSealed(sealed.data(), sealed.size()));

			WnSealParameters read;
			ASSERT_EQ(WnSealedState::ReadHeader(sealed.data(), sealed.size(), &read), B_OK);
			EXPECT_TRUE(fKey.Matches(read));

			WnWipingIO opened;
			ASSERT_EQ(WnSealedState::Open(fKey, sealed.data(), sealed.size(), &opened), B_OK);
			EXPECT_EQ(bytes_of(opened), plain);

			// The same through the streaming reader, in reads of awkward sizes.
			WnSealedReader reader(fKey, sealed.data(), sealed.size());
			ASSERT_EQ(reader.InitCheck(), B_OK);
			EXPECT_EQ(reader.Length(), plain.size());
			std::string streamed;
			char block[5000];
			ssize_t got;
			while ((got = reader.Read(block, 1 + streamed.size() % sizeof(block))) > 0)
				streamed.append(block, got);
			EXPECT_EQ(got, 0);
			EXPECT_EQ(streamed, plain);
			EXPECT_EQ(reader.Finish(), B_OK);
		}
	}
}

TEST_F(SealRoundTrip, TheSealedFileHoldsNoneOfThePlainText)
{
	std::string plain = document_of(3 * kChunk);
	std::string sealed = seal(fKey, plain);
	for (const char* word : {"site00001", "pass word", "key_value", "Entries", "example"})
		EXPECT_EQ(sealed.find(word), std::string::npos) << word;
}

TEST_F(SealRoundTrip, EverySaveHasAFreshNonce)
{
	std::string plain = document_of(1000);
	std::string first = seal(fKey, plain);
	std::string second = seal(fKey, plain);
	ASSERT_EQ(first.size(), second.size());
	// The headers differ only in the stream's header (its nonce), the bodies everywhere.
	const size_t streamAt = WnSealedState::kHeaderSize - 24;
	EXPECT_EQ(first.substr(0, streamAt), second.substr(0, streamAt));
	EXPECT_NE(first.substr(streamAt, 24), second.substr(streamAt, 24));
	EXPECT_NE(first.substr(WnSealedState::kHeaderSize), second.substr(WnSealedState::kHeaderSize));
	WnWipingIO opened;
	EXPECT_EQ(WnSealedState::Open(fKey, second.data(), second.size(), &opened), B_OK);
	EXPECT_EQ(bytes_of(opened), plain);
}

// The markup writer writes into the sealing writer, the markup reader reads from the opening
// reader, and the entries come back as they were.
TEST_F(SealRoundTrip, ACollectionWrittenSealedReadsBackWhole)
{
	WnEntryCollection written;
	for (int i = 0; i < 2000; i++) {
		WnEntry* entry = new WnEntry;
		char text[64];
		snprintf(text, sizeof(text), "entry %04d", i);
		entry->SetName(text);
		entry->SetUrl("https://example.com/login");
		entry->AddKeyValue("user", text);
		entry->AddKeyValue("password", i % 5 == 0 ? "a \"quoted\" > value" : "p4ss word");
		if (i % 97 == 0)
			entry->AddKeyValue("note", std::string(40000, 'n').c_str());
		written.AddEntry(entry);
	}
	BMallocIO plainIO;
	{
		WnXmlStream stream(&plainIO);
		ASSERT_GT(written.WriteTo(stream), 0);
	}
	BMallocIO sealedIO;
	{
		WnSealedWriter writer(fKey, &sealedIO);
		ASSERT_EQ(writer.InitCheck(), B_OK);
		WnXmlStream stream(&writer);
		ASSERT_GT(written.WriteTo(stream), 0);
		ASSERT_EQ(writer.Finish(), B_OK);
	}
	WnWipingIO opened;
	ASSERT_EQ(WnSealedState::Open(fKey, sealedIO.Buffer(), sealedIO.BufferLength(), &opened), B_OK);
	EXPECT_EQ(bytes_of(opened), bytes_of(plainIO));

	// Both of the program's readers: the loader, and the collection's own, whose read-ahead
	// seeks back after every tag, often into the chunk before.
	for (bool loader : {true, false}) {
		SCOPED_TRACE(loader ? "loader" : "collection's reader");
		WnSealedReader reader(fKey, sealedIO.Buffer(), sealedIO.BufferLength());
		ASSERT_EQ(reader.InitCheck(), B_OK);
		WnXmlStream stream(&reader);
		char* tag = stream.ReadNextTag(NULL, NULL);
		ASSERT_STREQ(tag, "Entries");
		free(tag);
		WnEntryCollection read;
		if (loader) {
			WnEntryReader entries;
			entries.ReadEntries(stream, read);
		} else {
			read.ReadFrom(stream);
		}
		EXPECT_EQ(reader.Finish(), B_OK);
		BMallocIO again;
		{
			WnXmlStream out(&again);
			read.WriteTo(out);
		}
		EXPECT_EQ(bytes_of(again), bytes_of(plainIO));
	}
}

// A read may go back into the chunk before the current one, not further.
TEST_F(SealRoundTrip, AReadGoesBackOneChunk)
{
	std::string plain = document_of(4 * kChunk).substr(0, 4 * kChunk);
	std::string sealed = seal(fKey, plain, kChunk);
	WnSealedReader reader(fKey, sealed.data(), sealed.size());
	ASSERT_EQ(reader.InitCheck(), B_OK);
	char block[200];
	// Across the second boundary: chunks 1 and 2 are kept.
	ASSERT_EQ(reader.ReadAt(2 * kChunk - 100, block, 200), 200);
	EXPECT_EQ(std::string(block, 200), plain.substr(2 * kChunk - 100, 200));
	ASSERT_EQ(reader.ReadAt(kChunk, block, 200), 200);
	EXPECT_EQ(std::string(block, 200), plain.substr(kChunk, 200));
	EXPECT_EQ(reader.ReadAt(kChunk - 1, block, 1), B_NOT_ALLOWED);
	// From the end, seeking.
	ASSERT_EQ(reader.Seek(-50, SEEK_END), (off_t)plain.size() - 50);
	EXPECT_EQ(reader.Read(block, 200), 50);
	EXPECT_EQ(std::string(block, 50), plain.substr(plain.size() - 50));
	EXPECT_EQ(reader.Read(block, 200), 0);
	EXPECT_EQ(reader.ReadAt(3 * kChunk - 10, block, 20), 20);
	EXPECT_EQ(std::string(block, 20), plain.substr(3 * kChunk - 10, 20));
	EXPECT_EQ(reader.Finish(), B_OK);
	EXPECT_EQ(reader.WriteAt(0, "x", 1), B_NOT_ALLOWED);
}

struct Passphrase
{
	const char* what;
	std::string bytes;
};

// Each passphrase opens what it sealed, through a key derived again from the header, and the
// same passphrase with one byte changed does not.
TEST(SealPassphrase, AnyBytesWorkAndOneByteOffIsRefused)
{
	std::string thousand;
	for (int i = 0; i < 1000; i++)
		thousand += (char)('!' + i % 90);
	const Passphrase passphrases[] = {
	    {"spaces", "correct horse battery staple "},
	    {"non-ASCII", "p\xc3\xa4sswo\xcc\x88rd \xe2\x9c\x93 \xe5\xaf\x86\xe7\xa0\x81"},
	    {"NUL and 0xFF bytes", std::string("a\0b\xff", 4)},
	    {"1000 characters", thousand},
	    {"empty", ""},
	};
	std::string plain = document_of(5000);
	for (const Passphrase& passphrase : passphrases) {
		SCOPED_TRACE(passphrase.what);
		WnSealParameters parameters = small_parameters();
		WnSealKey key;
		ASSERT_EQ(key.Derive(passphrase.bytes.data(), passphrase.bytes.size(), parameters), B_OK);
		std::string sealed = seal(key, plain);
		ASSERT_FALSE(sealed.empty());

		WnSealParameters read;
		ASSERT_EQ(WnSealedState::ReadHeader(sealed.data(), sealed.size(), &read), B_OK);
		WnSealKey again;
		ASSERT_EQ(again.Derive(passphrase.bytes.data(), passphrase.bytes.size(), read), B_OK);
		WnWipingIO opened;
		ASSERT_EQ(WnSealedState::Open(again, sealed.data(), sealed.size(), &opened), B_OK);
		EXPECT_EQ(bytes_of(opened), plain);

		std::string wrong = passphrase.bytes.empty() ? std::string(" ") : passphrase.bytes;
		wrong[wrong.size() - 1] ^= 1;
		WnSealKey other;
		ASSERT_EQ(other.Derive(wrong.data(), wrong.size(), read), B_OK);
		EXPECT_EQ(WnSealedState::Open(other, sealed.data(), sealed.size(), &opened),
		          B_PERMISSION_DENIED);
		EXPECT_EQ(opened.BufferLength(), 0u);
		WnSealedReader reader(other, sealed.data(), sealed.size());
		EXPECT_EQ(reader.InitCheck(), B_PERMISSION_DENIED);
		char byte;
		EXPECT_EQ(reader.Read(&byte, 1), B_PERMISSION_DENIED);
	}
}

// The defaults a new protection gets: a derivation that opens what it sealed, with a new salt
// for each protection.
TEST(SealDefaults, TheDefaultParametersRoundTrip)
{
	WnSealParameters parameters;
	ASSERT_EQ(WnSealKey::NewParameters(&parameters), B_OK);
	EXPECT_EQ(parameters.opsLimit, WnSealKey::kDefaultOpsLimit);
	EXPECT_EQ(parameters.memLimit, WnSealKey::kDefaultMemLimit);
	WnSealParameters other;
	ASSERT_EQ(WnSealKey::NewParameters(&other), B_OK);
	EXPECT_NE(memcmp(parameters.salt, other.salt, sizeof(parameters.salt)), 0);

	const char passphrase[] = "a passphrase";
	WnSealKey key;
	auto start = std::chrono::steady_clock::now();
	ASSERT_EQ(key.Derive(passphrase, strlen(passphrase), parameters), B_OK);
	double seconds =
	    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	printf("the default derivation took %.2f s\n", seconds);

	std::string plain = document_of(100000);
	std::string sealed = seal(key, plain);
	WnSealParameters read;
	ASSERT_EQ(WnSealedState::ReadHeader(sealed.data(), sealed.size(), &read), B_OK);
	EXPECT_EQ(read.opsLimit, WnSealKey::kDefaultOpsLimit);
	EXPECT_EQ(read.memLimit, WnSealKey::kDefaultMemLimit);
	WnSealKey again;
	ASSERT_EQ(again.Derive(passphrase, strlen(passphrase), read), B_OK);
	WnWipingIO opened;
	ASSERT_EQ(WnSealedState::Open(again, sealed.data(), sealed.size(), &opened), B_OK);
	EXPECT_EQ(bytes_of(opened), plain);
}

// What the keyring keeps: the key's bytes, which open the file again with its header's
// parameters; a key for another salt is refused before anything is decrypted.
TEST(SealKey, AnExportedKeyImportedOpensTheFile)
{
	WnSealParameters parameters = small_parameters();
	WnSealKey key;
	ASSERT_EQ(key.Derive("pass", 4, parameters), B_OK);
	std::string plain = document_of(3000);
	std::string sealed = seal(key, plain);

	uint8 exported[WnSealKey::kSize];
	ASSERT_EQ(key.Export(exported, sizeof(exported)), B_OK);
	WnSealParameters read;
	ASSERT_EQ(WnSealedState::ReadHeader(sealed.data(), sealed.size(), &read), B_OK);
	WnSealKey imported;
	ASSERT_EQ(imported.Import(exported, sizeof(exported), read), B_OK);
	WnWipingIO opened;
	ASSERT_EQ(WnSealedState::Open(imported, sealed.data(), sealed.size(), &opened), B_OK);
	EXPECT_EQ(bytes_of(opened), plain);

	WnSealParameters otherSalt = read;
	otherSalt.salt[0] ^= 1;
	WnSealKey stale;
	ASSERT_EQ(stale.Import(exported, sizeof(exported), otherSalt), B_OK);
	EXPECT_EQ(WnSealedState::Open(stale, sealed.data(), sealed.size(), &opened),
	          B_PERMISSION_DENIED);

	WnSealKey none;
	EXPECT_EQ(none.InitCheck(), B_NO_INIT);
	EXPECT_EQ(none.Export(exported, sizeof(exported)), B_NO_INIT);
	EXPECT_EQ(none.Import(exported, sizeof(exported) - 1, read), B_BAD_VALUE);
	EXPECT_EQ(none.InitCheck(), B_NO_INIT);
	EXPECT_EQ(WnSealedState::Open(none, sealed.data(), sealed.size(), &opened), B_NO_INIT);
	BMallocIO out;
	EXPECT_EQ(WnSealedState::Seal(none, plain.data(), plain.size(), &out), B_NO_INIT);
}

// Between uses the key's memory cannot be read at all.
TEST(SealKeyDeathTest, TheKeyIsUnreadableBetweenUses)
{
	WnSealKey key;
	fixed_key(&key, small_parameters(), 42);
	const volatile uint8* bytes = key.Reveal();
	EXPECT_EQ(bytes[0], 42);
	key.Conceal();
	EXPECT_DEATH(
	    {
		    uint8 byte = bytes[0];
		    printf("read %d\n", byte);
	    },
	    "");
}

// Several threads seal and open with one key at once, while one more holds it revealed
// throughout: the key stays readable while any of them uses it.
TEST(SealKey, OneKeyServesSeveralThreads)
{
	WnSealKey key;
	fixed_key(&key, small_parameters(), 42);
	std::string plain = document_of(20000);
	std::vector<std::thread> threads;
	std::atomic<int> failures{0};
	std::atomic<bool> done{false};
	const volatile uint8* held = key.Reveal();
	std::thread holder([&] {
		while (!done)
			if (held[0] != 42)
				failures++;
	});
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&] {
			for (int i = 0; i < 50; i++) {
				std::string sealed = seal(key, plain, WnSealedState::kMinChunkSize);
				WnWipingIO opened;
				if (WnSealedState::Open(key, sealed.data(), sealed.size(), &opened) != B_OK ||
				    bytes_of(opened) != plain)
					failures++;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	done = true;
	holder.join();
	key.Conceal();
	EXPECT_EQ(failures, 0);
}

} // namespace
