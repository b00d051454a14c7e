// Sealing and opening with their nth allocation, or their nth write, failing, for n = 1, 2, ...
// until one meets no fault, once with that one fault and once with every later call failing
// too: whatever reports success gave the whole, right result; a seal that reports success opens
// to the document, an open that reports success gave the document, and one that fails gave
// nothing.

#include <gtest/gtest.h>

#include "Faults.h"
#include "VaultTestSupport.h"
#include "WnEntryCollection.h"
#include "WnSealedReader.h"
#include "WnSealedWriter.h"
#include "WnXmlStream.h"

#include <fcntl.h>
#include <functional>
#include <stdlib.h>
#include <unistd.h>

namespace {

const uint32 kChunk = WnSealedState::kMinChunkSize;

// Runs attempt with the nth call of the kind failing, for every n until an attempt meets no
// fault; attempt answers whether it reported success, check looks at what it gave then.
void sweep(faults::Kind kind, const std::function<bool()>& attempt,
           const std::function<void()>& check)
{
	for (bool persistent : {false, true}) {
		long succeeded = 0, failed = 0;
		bool clean = false;
		for (long n = 1; n < 100000 && !clean; n++) {
			SCOPED_TRACE(testing::Message() << (kind == faults::kWrite ? "write " : "allocation ")
			                                << n << (persistent ? " and on" : ""));
			faults::Arm(kind, n, persistent);
			bool success = attempt();
			bool fired = faults::Fired();
			faults::Disarm();
			if (!fired) {
				clean = true;
				EXPECT_TRUE(success);
			} else if (success) {
				succeeded++;
			} else {
				failed++;
			}
			if (success)
				check();
			if (testing::Test::HasFailure())
				return;
		}
		EXPECT_TRUE(clean);
		EXPECT_GT(succeeded + failed, 0);
		printf("%s %s faults: %ld still whole, %ld reported failed\n",
		       persistent ? "lasting" : "single", kind == faults::kWrite ? "write" : "allocation",
		       succeeded, failed);
	}
}

// A file through the system's calls, so that the faults library can fail its writes.
class FileIO : public BPositionIO
{
public:
	FileIO()
	{
		char path[] = "/tmp/wn-seal-fault-XXXXXX";
		fFd = mkstemp(path);
		unlink(path);
	}
	~FileIO() { close(fFd); }

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override
	{
		ssize_t got = pread(fFd, buffer, size, position);
		return got < 0 ? (ssize_t)B_IO_ERROR : got;
	}
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override
	{
		ssize_t put = pwrite(fFd, buffer, size, position);
		return put < 0 ? (ssize_t)B_IO_ERROR : put;
	}
	off_t Seek(off_t position, uint32 mode) override
	{
		if (mode == SEEK_CUR)
			position += fPosition;
		else if (mode != SEEK_SET)
			return B_BAD_VALUE;
		return fPosition = position;
	}
	off_t Position() const override { return fPosition; }

	std::string Contents()
	{
		std::string bytes;
		char block[4096];
		ssize_t got;
		for (off_t at = 0; (got = ReadAt(at, block, sizeof(block))) > 0; at += got)
			bytes.append(block, got);
		return bytes;
	}

private:
	int fFd;
	off_t fPosition = 0;
};

// A stream whose nth write puts only part of its bytes, or fails.
class CutIO : public BMallocIO
{
public:
	CutIO(long nth, bool error) : fNth(nth), fError(error) {}
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override
	{
		if (++fCount == fNth) {
			fCut = true;
			if (fError || size < 2)
				return B_IO_ERROR;
			size /= 2;
		}
		return BMallocIO::WriteAt(position, buffer, size);
	}
	long fNth;
	bool fError;
	long fCount = 0;
	bool fCut = false;
};

class SealFaults : public testing::Test
{
protected:
	void SetUp() override
	{
		fixed_key(&fKey, small_parameters());
		fPlain = document_of(2 * kChunk + 300);
	}

	// The sealed bytes open to the document.
	void ExpectOpens(const std::string& sealed)
	{
		WnWipingIO opened;
		ASSERT_EQ(WnSealedState::Open(fKey, sealed.data(), sealed.size(), &opened), B_OK);
		EXPECT_EQ(bytes_of(opened), fPlain);
	}

	WnSealKey fKey;
	std::string fPlain;
};

TEST_F(SealFaults, ASealThatReportsSuccessOpens)
{
	BMallocIO* out = NULL;
	sweep(
	    faults::kAllocation,
	    [&] {
		    delete out;
		    out = new BMallocIO;
		    return WnSealedState::Seal(fKey, fPlain.data(), fPlain.size(), out, kChunk) == B_OK;
	    },
	    [&] { ExpectOpens(bytes_of(*out)); });
	delete out;
}

TEST_F(SealFaults, ASealWhoseFileWritesFailIsNeverReportedWhole)
{
	FileIO* out = NULL;
	sweep(
	    faults::kWrite,
	    [&] {
		    delete out;
		    out = new FileIO;
		    return WnSealedState::Seal(fKey, fPlain.data(), fPlain.size(), out, kChunk) == B_OK;
	    },
	    [&] { ExpectOpens(out->Contents()); });
	delete out;
}

// Every write of the output cut short or failing, one at a time.
TEST_F(SealFaults, AShortOrFailedWriteFailsTheSeal)
{
	for (bool error : {false, true}) {
		for (long n = 1;; n++) {
			SCOPED_TRACE(testing::Message() << "write " << n << (error ? " fails" : " is short"));
			CutIO out(n, error);
			status_t status = WnSealedState::Seal(fKey, fPlain.data(), fPlain.size(), &out, kChunk);
			if (!out.fCut) {
				ASSERT_EQ(status, B_OK);
				ExpectOpens(bytes_of(out));
				break;
			}
			EXPECT_NE(status, B_OK);
		}
	}
}

TEST_F(SealFaults, AnOpenThatReportsSuccessGaveTheDocument)
{
	// A document of a few chunks, and one of enough for the reader's thread ahead, whose
	// failures leave the reader to open the chunks itself.
	const std::string many = document_of(7 * kChunk);
	WnWipingIO* opened = NULL;
	for (int way = 0; way < 3; way++) {
		bool streaming = way > 0;
		const std::string& plain = way == 2 ? many : fPlain;
		const std::string sealed = seal(fKey, plain, kChunk);
		SCOPED_TRACE(way == 0 ? "whole" : way == 1 ? "streaming" : "streaming, opened ahead");
		std::string streamed;
		sweep(
		    faults::kAllocation,
		    [&] {
			    delete opened;
			    opened = new WnWipingIO;
			    if (!streaming) {
				    status_t status =
				        WnSealedState::Open(fKey, sealed.data(), sealed.size(), opened);
				    if (status != B_OK) {
					    EXPECT_EQ(opened->BufferLength(), 0u);
				    }
				    return status == B_OK;
			    }
			    WnSealedReader reader(fKey, sealed.data(), sealed.size());
			    streamed.clear();
			    char block[3000];
			    ssize_t got;
			    while ((got = reader.Read(block, sizeof(block))) > 0)
				    streamed.append(block, got);
			    return reader.Finish() == B_OK;
		    },
		    [&] {
			    const std::string& got = streaming ? streamed : bytes_of(*opened);
			    EXPECT_EQ(got, plain);
		    });
	}
	delete opened;
}

// The save's way: the markup writer writes a collection into the sealing writer. A save that
// reports success sealed exactly the document a save without faults writes.
TEST_F(SealFaults, ASealedSaveThatReportsSuccessIsTheWholeDocument)
{
	WnEntryCollection collection;
	for (int i = 0; i < 300; i++) {
		WnEntry* entry = new WnEntry;
		char text[64];
		snprintf(text, sizeof(text), "entry %03d", i);
		entry->SetName(text);
		entry->AddKeyValue("user", text);
		entry->AddKeyValue("password", i % 5 == 0 ? "a \"quoted\" > value" : "p4ss word");
		if (i % 50 == 0)
			entry->AddKeyValue("note", std::string(3000, 'n').c_str());
		collection.AddEntry(entry);
	}
	BMallocIO plain;
	{
		WnXmlStream stream(&plain);
		ASSERT_GT(collection.WriteTo(stream), 0);
	}
	fPlain = bytes_of(plain);
	ASSERT_GT(fPlain.size(), 2 * kChunk);

	BMallocIO* out = NULL;
	sweep(
	    faults::kAllocation,
	    [&] {
		    delete out;
		    out = new BMallocIO;
		    WnSealedWriter writer(fKey, out, kChunk);
		    if (writer.InitCheck() != B_OK)
			    return false;
		    WnXmlStream stream(&writer);
		    int result = collection.WriteTo(stream);
		    return writer.Finish() == B_OK && result > 0;
	    },
	    [&] { ExpectOpens(bytes_of(*out)); });
	delete out;
}

// A key whose memory cannot be had is no key.
TEST(SealKeyFaults, AKeyWithoutMemoryIsNone)
{
	WnSealParameters parameters = small_parameters();
	uint8 bytes[WnSealKey::kSize] = {1, 2, 3};
	for (bool derive : {false, true}) {
		WnSealKey* key = NULL;
		sweep(
		    faults::kAllocation,
		    [&] {
			    delete key;
			    key = new WnSealKey;
			    status_t status = derive ? key->Derive("pass", 4, parameters)
			                             : key->Import(bytes, sizeof(bytes), parameters);
			    EXPECT_EQ(status == B_OK, key->InitCheck() == B_OK);
			    return status == B_OK;
		    },
		    [&] {
			    uint8 exported[WnSealKey::kSize];
			    EXPECT_EQ(key->Export(exported, sizeof(exported)), B_OK);
			    if (!derive) {
				    EXPECT_EQ(memcmp(exported, bytes, sizeof(bytes)), 0);
			    }
		    });
		delete key;
	}
}

} // namespace
