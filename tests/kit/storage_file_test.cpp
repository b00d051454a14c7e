// The buffered file: few system calls, coherent buffering, open modes and write errors.
#include <Directory.h>
#include <File.h>

#include "TempHome.h"
#include "storage_child.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <fstream>
#include <ostream>
#include <string>

namespace {

// The read or write system calls this process has made so far ("syscr" or "syscw").
long SystemCalls(const std::string& which)
{
	// Each line there is a name with its colon and a number, as in "syscr: 120", so the colon
	// belongs to the key. The result is -1 when the file cannot be read or has no such line.
	std::ifstream io("/proc/self/io");
	std::string key;
	long value = -1;
	while (io >> key >> value) {
		if (key == which + ":")
			return value;
	}
	return -1;
}

// i * 7 alone repeats every 256 bytes; i / 251 shifts it, so that a block read twice or put in the
// wrong place shows. Byte 0 is 0, while byte 256 is 1792 + 1, which cuts down to 1.
std::string Pattern(size_t size)
{
	std::string text(size, '\0');
	for (size_t i = 0; i < size; i++)
		text[i] = (char)(i * 7 + i / 251);
	return text;
}

// A failed read is not reported here; HonoursTheMode has to tell a missing file from an empty one,
// so it calls ReadWholeFile itself.
std::string Contents(const std::string& path)
{
	std::string text;
	ReadWholeFile(path, &text);
	return text;
}

const size_t MEGABYTE = 1 << 20;

TEST(FileBuffer, ReadsAMegabyteByteByByteWithFewSystemCalls)
{
	TempHome world;
	std::string path = world.Root() + "/big";
	std::string expected = Pattern(MEGABYTE);
	ASSERT_TRUE(WriteWholeFile(path, expected));

	BFile file(path.c_str(), B_READ_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);
	long before = SystemCalls("syscr");
	ASSERT_GE(before, 0) << "no /proc/self/io to count with";
	size_t mismatches = 0;
	for (size_t i = 0; i < MEGABYTE; i++) {
		char c = 0;
		ASSERT_EQ(file.Read(&c, 1), 1) << "at byte " << i;
		// Counted rather than asserted, so wrong data gives one failure and not one for each byte.
		if (c != expected[i])
			mismatches++;
	}
	char c;
	EXPECT_EQ(file.Read(&c, 1), 0) << "the end of the file";
	long calls = SystemCalls("syscr") - before;

	EXPECT_EQ(mismatches, 0u);
	EXPECT_GE(calls, 1);
	// Fewer than 64 calls for 1,048,576 bytes means more than 16,384 bytes a call on average, with
	// room for the reads that SystemCalls itself makes.
	EXPECT_LT(calls, 64) << "read system calls for a megabyte read one byte at a time";
}

TEST(FileBuffer, WritesAMegabyteByteByByteWithFewSystemCalls)
{
	TempHome world;
	std::string path = world.Root() + "/big";
	std::string data = Pattern(MEGABYTE);
	long calls;
	{
		BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
		ASSERT_EQ(file.InitCheck(), B_OK);
		long before = SystemCalls("syscw");
		for (size_t i = 0; i < MEGABYTE; i++)
			ASSERT_EQ(file.Write(&data[i], 1), 1) << "at byte " << i;
		// The sync comes before the second count; otherwise the calls for the bytes still in the
		// buffer would be missed.
		ASSERT_EQ(file.Sync(), B_OK);
		calls = SystemCalls("syscw") - before;
	}
	EXPECT_GE(calls, 1);
	EXPECT_LT(calls, 64) << "write system calls for a megabyte written one byte at a time";
	// Compared as a bool, so a mismatch does not print two megabytes of text.
	EXPECT_TRUE(Contents(path) == data);
}

// One file object goes through writes, reads, seeks and positioned access in turn. Each step
// starts from the position and the bytes the step before it left, so the order matters.
TEST(FileBuffer, StaysCoherentWithSeeksAndPositionedAccess)
{
	TempHome world;
	std::string path = world.Root() + "/f";
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);

	ASSERT_EQ(file.Write("hello world", 11), 11);
	EXPECT_EQ(file.Position(), 11);
	off_t size = 0;
	ASSERT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 11) << "the size counts what is still buffered";

	char text[32] = {};
	ASSERT_EQ(file.ReadAt(0, text, 11), 11) << "a positioned read sees buffered writes";
	EXPECT_STREQ(text, "hello world");

	ASSERT_EQ(file.Seek(0, SEEK_SET), 0);
	ASSERT_EQ(file.Read(text, 5), 5);
	EXPECT_EQ(std::string(text, 5), "hello");

	// The whole file is now read ahead; a write must not leave that copy stale.
	ASSERT_EQ(file.WriteAt(6, "W", 1), 1);
	EXPECT_EQ(file.Position(), 5) << "a positioned write leaves the position alone";
	// The read goes on from position 5, the space, and takes bytes 5 to 10 with the new "W" at 6.
	ASSERT_EQ(file.Read(text, 6), 6);
	EXPECT_EQ(std::string(text, 6), " World");

	// Seek returns the new position: 11 - 5 = 6. The two bytes written there replace "Wo".
	ASSERT_EQ(file.Seek(-5, SEEK_END), 6);
	ASSERT_EQ(file.Write("XY", 2), 2);
	ASSERT_EQ(file.Seek(0, SEEK_SET), 0);
	// Asking for 32 bytes of an 11-byte file is no error; the count says how many came.
	ASSERT_EQ(file.Read(text, 32), 11);
	EXPECT_EQ(std::string(text, 11), "hello XYrld");

	// The read before this one went to the end of the file, at 11. The write must still land at 2,
	// over the "ll", wherever reading ahead left the descriptor.
	ASSERT_EQ(file.Seek(2, SEEK_SET), 2);
	ASSERT_EQ(file.Write("__", 2), 2);
	ASSERT_EQ(file.Seek(0, SEEK_SET), 0);
	ASSERT_EQ(file.Read(text, 32), 11);
	EXPECT_EQ(std::string(text, 11), "he__o XYrld");
	// A target before the start is refused, and the position stays at 11, where the last read
	// ended.
	EXPECT_EQ(file.Seek(-1, SEEK_SET), B_BAD_VALUE);
	EXPECT_EQ(file.Position(), 11);
}

TEST(FileBuffer, DestructorWritesWhatIsBuffered)
{
	TempHome world;
	std::string path = world.Root() + "/f";
	{
		// There is no Sync here: the end of the block destroys the file, and that alone must bring
		// the four bytes to disk.
		BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
		ASSERT_EQ(file.Write("kept", 4), 4);
	}
	EXPECT_EQ(Contents(path), "kept");
}

// One way of opening a path: the state before it, what InitCheck must say, and what is on disk
// once the file is closed.
struct OpenCase
{
	const char* name;
	bool exists; // the file holds "old text" before it is opened
	uint32 mode;
	status_t status;
	const char* after; // the file after writing "new" (when it opened), nullptr: not there
};

void PrintTo(const OpenCase& c, std::ostream* os)
{
	*os << c.name;
}

// The parameterised cases run under the suite name Modes/FileOpen, so the plain FileOpen tests
// below do not share a suite with this fixture.
class FileOpen : public ::testing::TestWithParam<OpenCase>
{
};

TEST_P(FileOpen, HonoursTheMode)
{
	TempHome world;
	const OpenCase& c = GetParam();
	std::string path = world.Root() + "/f";
	if (c.exists) {
		ASSERT_TRUE(WriteWholeFile(path, "old text"));
	}
	{
		BFile file(path.c_str(), c.mode);
		ASSERT_EQ(file.InitCheck(), c.status);
		// The low two bits of the mode hold the direction; masking them keeps flags such as
		// B_CREATE_FILE out of the comparison.
		if (c.status == B_OK && (c.mode & 0x3) != B_READ_ONLY) {
			EXPECT_EQ(file.Write("new", 3), 3);
		}
	}
	// Read only after the block above has destroyed the file, so buffered bytes have been written.
	std::string content;
	bool there = ReadWholeFile(path, &content);
	// A refused open must not leave an empty file behind either.
	if (c.after == nullptr) {
		EXPECT_FALSE(there);
		return;
	}
	ASSERT_TRUE(there);
	EXPECT_EQ(content, c.after);
}

// Overwrite expects "new text" because opening without a flag to empty the file keeps its bytes:
// three are replaced at the start and " text" remains. The names become part of the test names, so
// they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Modes, FileOpen,
    ::testing::Values(OpenCase{"ReadMissing", false, B_READ_ONLY, B_ENTRY_NOT_FOUND, nullptr},
                      OpenCase{"WriteMissing", false, B_WRITE_ONLY, B_ENTRY_NOT_FOUND, nullptr},
                      OpenCase{"Create", false, B_WRITE_ONLY | B_CREATE_FILE, B_OK, "new"},
                      OpenCase{"Overwrite", true, B_READ_WRITE, B_OK, "new text"},
                      OpenCase{"FailIfExists", true,
                               B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_FILE_EXISTS,
                               "old text"},
                      OpenCase{"FailIfExistsNew", false,
                               B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_OK, "new"}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST(FileOpen, CreatesFilesForTheOwnerOnlyWhateverTheUmask)
{
	TempHome world;
	std::string path = world.Root() + "/secret";
	// With a umask of 0 nothing is masked out, so 0600 can come only from the mode BFile asks for.
	// The umask belongs to the whole process and is put back before any assertion can leave the
	// test.
	mode_t old = umask(0);
	BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
	umask(old);
	ASSERT_EQ(file.InitCheck(), B_OK);
	struct stat info;
	ASSERT_EQ(stat(path.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST(FileOpen, RefusesAFolderAndAPathThroughAFile)
{
	TempHome world;
	BFile folder(world.Root().c_str(), B_READ_ONLY);
	EXPECT_EQ(folder.InitCheck(), B_IS_A_DIRECTORY);

	std::string file = world.Root() + "/plain";
	ASSERT_TRUE(WriteWholeFile(file, "x"));
	BFile through((file + "/state").c_str(), B_WRITE_ONLY | B_CREATE_FILE);
	EXPECT_EQ(through.InitCheck(), B_NOT_A_DIRECTORY);
	// An object that failed to open must still answer calls with errors.
	EXPECT_LT(through.Write("x", 1), 0);
	EXPECT_NE(through.Sync(), B_OK);
}

// A FIFO with no writer would hold open() until one comes; opening it must not wait.
TEST(FileOpen, AFifoOpensWithoutWaitingAndReadsNothing)
{
	TempHome world;
	std::string fifo = world.Root() + "/fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	auto start = std::chrono::steady_clock::now();
	BFile file(fifo.c_str(), B_READ_ONLY);
	char c;
	// No data may come from a FIFO without a writer: both an end of file (0) and an error pass,
	// and so does a refused open.
	ssize_t read = file.InitCheck() == B_OK ? file.Read(&c, 1) : 0;
	auto took = std::chrono::steady_clock::now() - start;
	EXPECT_LT(took, std::chrono::seconds(1));
	EXPECT_LE(read, 0);
}

TEST(FileOpen, ARegularFileStillReadsAndWritesWhole)
{
	// Opened without blocking, a regular file must be back to ordinary reads and writes.
	TempHome world;
	std::string path = world.Root() + "/f";
	BFile writer(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
	ASSERT_EQ(writer.InitCheck(), B_OK);
	std::string big = Pattern(3 * MEGABYTE);
	// A single Write must take all 3,145,728 bytes; a short count would mean the caller has to
	// loop.
	EXPECT_EQ(writer.Write(big.data(), big.size()), (ssize_t)big.size());
	EXPECT_EQ(writer.Sync(), B_OK);
	writer.Unset();
	EXPECT_EQ(Contents(path), big);
}

// Two holders of the same folder: the second waits until the first lets go.
TEST(NodeLock, ASecondLockWaitsForTheFirst)
{
	TempHome world;
	BDirectory first(world.Root().c_str());
	BDirectory second(world.Root().c_str());
	ASSERT_EQ(first.Lock(), B_OK);
	// flock locks belong to an open file description, so this separate open competes with first
	// even within one process. LOCK_NB makes it fail where it would otherwise wait forever on its
	// own thread.
	int probe = open(world.Root().c_str(), O_RDONLY | O_DIRECTORY);
	ASSERT_GE(probe, 0);
	EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0) << "the folder is not locked";
	ASSERT_EQ(first.Unlock(), B_OK);
	EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0) << "the lock was not given back";
	// The probe took the lock in the check above; unless it is closed here, second.Lock() would
	// never return.
	close(probe);
	EXPECT_EQ(second.Lock(), B_OK);
	EXPECT_EQ(second.Sync(), B_OK);
	BDirectory missing((world.Root() + "/missing").c_str());
	EXPECT_NE(missing.Lock(), B_OK);
}

TEST(FileOpen, WrongDirectionIsAnError)
{
	TempHome world;
	std::string path = world.Root() + "/f";
	ASSERT_TRUE(WriteWholeFile(path, "old"));
	char c;
	BFile reader(path.c_str(), B_READ_ONLY);
	ASSERT_EQ(reader.InitCheck(), B_OK);
	// The error must come from the write itself, not from a later flush.
	EXPECT_LT(reader.Write("x", 1), 0);
	EXPECT_LT(reader.WriteAt(0, "x", 1), 0);
	BFile writer(path.c_str(), B_WRITE_ONLY);
	ASSERT_EQ(writer.InitCheck(), B_OK);
	EXPECT_LT(writer.Read(&c, 1), 0);
	// Both are closed before the comparison, so that bytes wrongly kept in a buffer would have
	// reached the file by now.
	reader.Unset();
	writer.Unset();
	EXPECT_EQ(Contents(path), "old");
}

// /dev/full opens like any device, but each write to it fails for lack of space.
TEST(FileWriteErrors, AFullDeviceFailsTheSyncAndEveryLaterWrite)
{
	BFile file("/dev/full", B_WRITE_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);
	// A small write is only buffered; the failure shows when it reaches the device.
	ssize_t accepted = file.Write("abc", 3);
	EXPECT_TRUE(accepted == 3 || accepted == B_DEVICE_FULL) << accepted;
	EXPECT_EQ(file.Sync(), B_DEVICE_FULL);
	EXPECT_EQ(file.Write("d", 1), B_DEVICE_FULL) << "the failure is remembered";
	// Syncing again must not report success just because nothing is left to write.
	EXPECT_EQ(file.Sync(), B_DEVICE_FULL);
}

TEST(FileWriteErrors, AFullDeviceFailsALargeWriteAtOnce)
{
	BFile file("/dev/full", B_WRITE_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);
	std::string large(256 * 1024, 'x');
	// 262,144 bytes must fail in this call, rather than be accepted and leave the error to Sync.
	EXPECT_EQ(file.Write(large.data(), large.size()), B_DEVICE_FULL);
}

TEST(FileWriteErrors, AFullDeviceFailsASeekThatFlushes)
{
	BFile file("/dev/full", B_WRITE_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);
	ASSERT_EQ(file.Write("abc", 3), 3);
	// The three buffered bytes have to go out before the position moves, so Seek returns the
	// device's error instead of 0.
	EXPECT_EQ(file.Seek(0, SEEK_SET), B_DEVICE_FULL);
}

TEST(FileWriteErrors, AReadOnlyFileCannotBeOpenedForWriting)
{
	TempHome world;
	std::string path = world.Root() + "/readonly";
	ASSERT_TRUE(WriteWholeFile(path, "old"));
	ASSERT_EQ(chmod(path.c_str(), 0400), 0);
	// Root passes permission bits by; the child gives that up so the check holds for anyone.
	int result = RunInChild([&]() {
		// The child reports by exit code, since a gtest failure recorded in its memory would be
		// lost with it. CHILD_CANNOT turns into a skip below, so a system that forbids the set-up
		// does not count as a failure.
		if (!DropPermissionOverrides())
			return CHILD_CANNOT;
		BFile file(path.c_str(), B_WRITE_ONLY);
		if (file.InitCheck() != B_PERMISSION_DENIED)
			return 1;
		// Mode 0400 still lets the owner read, so this shows that the refusal was about writing
		// and not about the file as a whole.
		BFile reader(path.c_str(), B_READ_ONLY);
		return reader.InitCheck() == B_OK ? 0 : 2;
	});
	if (result == CHILD_CANNOT)
		GTEST_SKIP() << "cannot give up the permission overrides here";
	EXPECT_EQ(result, 0) << "1: opened for writing, 2: not even readable";
	EXPECT_EQ(Contents(path), "old");
}

TEST(FileWriteErrors, AReadOnlyFileSystemRefusesFilesAndFolders)
{
	TempHome world;
	std::string folder = world.Root() + "/mounted";
	ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
	int result = RunInChild([&]() {
		if (!MountReadOnly(folder.c_str()))
			return CHILD_CANNOT;
		BFile file((folder + "/state").c_str(), B_WRITE_ONLY | B_CREATE_FILE);
		if (file.InitCheck() != B_READ_ONLY_DEVICE)
			return 1;
		// Opening the folder only reads, so it must succeed; the read-only error is due when
		// something is created in it.
		BDirectory directory(folder.c_str());
		if (directory.InitCheck() != B_OK)
			return 2;
		return directory.CreateDirectory("Hollowfen", nullptr) == B_READ_ONLY_DEVICE ? 0 : 3;
	});
	if (result == CHILD_CANNOT)
		GTEST_SKIP() << "no private read-only mount can be made here";
	EXPECT_EQ(result, 0) << "1: file opened, 2: folder not opened, 3: folder created";
}

} // namespace
