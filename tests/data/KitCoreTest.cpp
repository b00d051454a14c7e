/*
 * Checks the byte streams, messages, locks and strings of the support library through their public
 * calls, comparing results, positions and contents. Each test builds its own objects; what they
 * can share is the fault injector, which two tests arm to make one chosen allocation fail. Those
 * two follow one pattern: arm allocation n, construct an object, note whether the fault fired,
 * disarm, then check the object. They raise n until a construction finishes without meeting the
 * fault, so each allocation in it has failed once.
 */
#include <DataIO.h>
#include <Locker.h>
#include <Message.h>
#include <String.h>

#include <gtest/gtest.h>
#include <new>
#include <string.h>

#include "Faults.h"
#include "TestStreams.h"

TEST(MemoryIO, ReadsSeeksAndEndsAtItsLength)
{
	const char text[] = "abcdef";
	BMemoryIO io(static_cast<const void*>(text), 6);
	char buffer[8] = {};
	EXPECT_EQ(4, io.Read(buffer, 4));
	EXPECT_STREQ("abcd", buffer);
	EXPECT_EQ(4, io.Position());
	// Position 4 minus 2 is 2, so the eight-byte request that follows finds four bytes left, c to
	// f, and answers with that short count instead of an error.
	EXPECT_EQ(2, io.Seek(-2, SEEK_CUR));
	EXPECT_EQ(4, io.Read(buffer, 8));
	EXPECT_EQ(0, memcmp(buffer, "cdef", 4));
	EXPECT_EQ(0, io.Read(buffer, 1));
	EXPECT_EQ(5, io.Seek(-1, SEEK_END));
	EXPECT_EQ(1, io.Read(buffer, 1));
	EXPECT_EQ('f', buffer[0]);
	// A seek to before the start is refused and must not move the position, which the one-byte
	// read has just taken from 5 to 6.
	EXPECT_LT(io.Seek(-1, SEEK_SET), 0);
	EXPECT_EQ(6, io.Position());
}

TEST(MemoryIO, WritesStayInsideTheCallersBuffer)
{
	// The array is one byte longer than the length given to the stream, so the '!' is a sentinel
	// that changes if a write runs past the end.
	char buffer[6] = {'x', 'x', 'x', 'x', 'x', '!'};
	BMemoryIO io(buffer, 5);
	io.Seek(3, SEEK_SET);
	// From position 3 of 5 there is room for two bytes, so "abcd" is cut to "ab". At the very end
	// a write answers 0, which is not an error code.
	EXPECT_EQ(2, io.Write("abcd", 4));
	EXPECT_EQ(0, io.Write("e", 1));
	EXPECT_EQ(0, memcmp(buffer, "xxxab!", 6));
	char out[8];
	EXPECT_EQ(5, io.ReadAt(0, out, 8));
}

TEST(MemoryIO, ConstBufferIsReadOnly)
{
	const char text[] = "abc";
	// The const pointer selects the read-only form. Its writes fail with a negative result, unlike
	// the 0 of a full writable buffer, and leave the position at 0.
	BMemoryIO io(static_cast<const void*>(text), 3);
	EXPECT_LT(io.Write("z", 1), 0);
	EXPECT_LT(io.WriteAt(0, "z", 1), 0);
	EXPECT_EQ(0, io.Position());
	EXPECT_STREQ("abc", text);
}

TEST(MallocIO, GrowsWhenWrittenAndFillsGapsWithZeros)
{
	BMallocIO io;
	EXPECT_EQ(0u, io.BufferLength());
	std::string big(1000, 'a');
	EXPECT_EQ(1000, io.Write(big.data(), big.size()));
	EXPECT_EQ(1000u, io.BufferLength());
	// Seeking past the end is allowed: ten past 1000 is 1010, and the two bytes written there
	// bring the length to 1012. The ten skipped bytes must read as zeros.
	EXPECT_EQ(1010, io.Seek(10, SEEK_END));
	EXPECT_EQ(2, io.Write("zz", 2));
	ASSERT_EQ(1012u, io.BufferLength());
	std::string all = contents(io);
	EXPECT_EQ(big + std::string(10, '\0') + "zz", all);

	// WriteAt uses its own offset, so overwriting the first three bytes moves neither the position
	// nor the length; the fourth byte is still the old 'a'.
	EXPECT_EQ(3, io.WriteAt(0, "bcd", 3));
	EXPECT_EQ(0, memcmp(io.Buffer(), "bcda", 4));
	EXPECT_EQ(1012, io.Position());
	EXPECT_EQ(1012u, io.BufferLength());
}

// An append that fits the storage is not cleared first; a gap inside the storage still is.
TEST(MallocIO, AppendsThatFitTheStorageKeepGapsZero)
{
	BMallocIO io;
	io.Write("ab", 2);
	// Offset 1 plus two bytes ends at 3, so this one write both replaces the 'b' and extends the
	// data by a byte.
	EXPECT_EQ(2, io.WriteAt(1, "xy", 2));
	EXPECT_EQ("axy", contents(io));
	EXPECT_EQ(1, io.WriteAt(5, "z", 1));
	// The explicit count of 6 keeps the zeros at offsets 3 and 4, where a plain C string would
	// end.
	EXPECT_EQ(std::string("axy\0\0z", 6), contents(io));
}

// A document of megabytes: the storage changes its kind and grows several times on the way,
// and keeps every byte, the gaps zero, writes into the middle and reads from anywhere.
TEST(MallocIO, LargeDocumentsKeepEveryByteAsTheyGrow)
{
	BMallocIO io;
	std::string expected;
	char piece[777];
	for (size_t i = 0; expected.size() < (5u << 20); i++) {
		// Each piece starts seven letters after the one before, so a piece that is lost or swapped
		// with its neighbour shows in the comparison.
		for (size_t j = 0; j < sizeof(piece); j++)
			piece[j] = (char)('a' + (i * 7 + j) % 26);
		ASSERT_EQ((ssize_t)sizeof(piece), io.Write(piece, sizeof(piece)));
		expected.append(piece, sizeof(piece));
		// Gaps before the end of the small storage, across it, and in the large one.
		if (i == 1000 || i == 1349 || i == 4000) {
			size_t gap = i == 1349 ? 300000 : 12345;
			// The model string gets its zeros at once, while the stream is given its next bytes by
			// the following piece. Writing therefore has to go on after the last gap, and it does:
			// the total is then about 3.4 million, below the 5,242,880 that ends the loop.
			ASSERT_EQ((off_t)(expected.size() + gap), io.Seek(gap, SEEK_CUR));
			expected.append(gap, '\0');
		}
	}
	ASSERT_EQ(3, io.WriteAt(1 << 20, "XYZ", 3));
	expected.replace(1 << 20, 3, "XYZ");
	ASSERT_EQ(expected.size(), io.BufferLength());
	// Compared as a boolean so that a failure does not print two strings of five megabytes.
	EXPECT_TRUE(contents(io) == expected);
	char out[5000];
	ASSERT_EQ((ssize_t)sizeof(out), io.ReadAt(3 << 20, out, sizeof(out)));
	EXPECT_EQ(0, memcmp(out, expected.data() + (3 << 20), sizeof(out)));
}

TEST(MallocIO, ReadsWhatWasWrittenFromAnyPosition)
{
	BMallocIO io;
	io.Write("hello world", 11);
	io.Seek(6, SEEK_SET);
	char out[16] = {};
	EXPECT_EQ(5, io.Read(out, sizeof(out)));
	EXPECT_STREQ("world", out);
	EXPECT_EQ(11, io.Position());
	EXPECT_EQ(0, io.Read(out, 1));
}

TEST(Message, AddStringCopiesAndFindsByIndex)
{
	BMessage message('etry');
	char text[] = "first";
	EXPECT_EQ(B_OK, message.AddString("key", text));
	// Changing the caller's buffer after the add shows that the message holds its own copy of the
	// text.
	text[0] = 'X';
	EXPECT_EQ(B_OK, message.AddString("key", "second"));
	const char* found = NULL;
	EXPECT_EQ(B_OK, message.FindString("key", &found));
	EXPECT_STREQ("first", found);
	// Adding under the same name twice makes two items of one field; the find without an index
	// gave item 0.
	EXPECT_EQ(B_OK, message.FindString("key", 1, &found));
	EXPECT_STREQ("second", found);
	EXPECT_EQ('etry', message.what);
}

TEST(Message, FindReportsWhyNothingWasFound)
{
	BMessage message;
	message.AddString("name", "a");
	message.AddInt32("count", 3);
	// A marker for the finds that follow: a failed one must leave the caller's pointer as it was.
	const char* text = "untouched";
	EXPECT_EQ(B_NAME_NOT_FOUND, message.FindString("url", &text));
	EXPECT_EQ(B_BAD_TYPE, message.FindString("count", &text));
	EXPECT_EQ(B_BAD_INDEX, message.FindString("name", 1, &text));
	EXPECT_EQ(B_BAD_INDEX, message.FindString("name", -1, &text));
	EXPECT_STREQ("untouched", text);
	// A name has one type, so a string cannot join the int32 already stored under it.
	EXPECT_EQ(B_BAD_TYPE, message.AddString("count", "x"));
}

TEST(Message, CountsFieldsAndEmpties)
{
	BMessage message;
	EXPECT_EQ(0, message.CountNames(B_ANY_TYPE));
	message.AddString("key", "a");
	message.AddString("key", "b");
	message.AddString("value", "c");
	message.AddInt32("n", 1);
	// Names are counted, not values: "key" holds two strings but counts once, which makes three
	// names from four adds.
	EXPECT_EQ(3, message.CountNames(B_ANY_TYPE));
	EXPECT_EQ(2, message.CountNames(B_STRING_TYPE));
	EXPECT_EQ(0, message.CountNames(B_POINTER_TYPE));

	EXPECT_EQ(B_OK, message.MakeEmpty());
	EXPECT_EQ(0, message.CountNames(B_ANY_TYPE));
	const char* name;
	EXPECT_EQ(B_NAME_NOT_FOUND, message.FindString("key", &name));
}

TEST(Message, CopiesAreIndependent)
{
	BMessage original('pstV');
	original.AddString("value", "secret");
	BMessage copy(original);
	original.MakeEmpty();
	// Reusing the same field name would change the copy's value too if the two messages shared
	// storage.
	original.AddString("value", "other");
	const char* text;
	ASSERT_EQ(B_OK, copy.FindString("value", &text));
	EXPECT_STREQ("secret", text);
	EXPECT_EQ('pstV', copy.what);
}

// A copy is whole or says it is not: one that could not get its memory holds nothing, takes
// nothing, and reports B_NO_MEMORY, so a post of it can fail instead of delivering a message
// that lost its fields.
TEST(Message, ACopyIsWholeOrReportsThatItIsNot)
{
	BMessage original('pstV');
	ASSERT_EQ(B_OK, original.AddString("value", "secret"));
	ASSERT_EQ(B_OK, original.AddInt32("id", 7));
	ASSERT_EQ(B_OK, original.InitCheck());
	bool failed = false;
	for (long n = 1;; n++) {
		faults::Arm(faults::kAllocation, n);
		BMessage copy(original);
		bool fired = faults::Fired();
		// Disarmed before the checks, because they allocate as well and could run into a fault
		// that the copy did not reach.
		faults::Disarm();
		EXPECT_EQ('pstV', copy.what);
		// No fault means the copy needed fewer than n allocations, so each has been failed in turn
		// and this copy has to be complete.
		if (!fired) {
			ASSERT_EQ(B_OK, copy.InitCheck());
			const char* text = NULL;
			int32 id = 0;
			ASSERT_EQ(B_OK, copy.FindString("value", &text));
			EXPECT_STREQ("secret", text);
			ASSERT_EQ(B_OK, copy.FindInt32("id", &id));
			EXPECT_EQ(7, id);
			break;
		}
		failed = true;
		EXPECT_EQ(B_NO_MEMORY, copy.InitCheck()) << "allocation " << n;
		EXPECT_EQ(0, copy.CountNames(B_ANY_TYPE));
		EXPECT_EQ(B_NO_MEMORY, copy.AddString("more", "x"));
	}
	// Without this the test would pass even if the very first copy had met no fault and the
	// failure path had not run.
	EXPECT_TRUE(failed) << "no allocation of the copy could fail: it cannot report one";
}

TEST(Message, TypedDataPointersAndNumbers)
{
	BMessage message;
	int local = 0;
	EXPECT_EQ(B_OK, message.AddPointer("target", &local));
	EXPECT_EQ(B_OK, message.AddInt32("n", -7));
	// A node number of a large file system does not fit in 32 bits.
	EXPECT_EQ(B_OK, message.AddInt64("node", -((int64)1 << 40) - 3));
	// The size is passed because the data has a zero inside; measured as a C string it would be 2,
	// not 4.
	EXPECT_EQ(B_OK, message.AddData("text/plain", B_MIME_TYPE, "ab\0c", 4));

	const void* data;
	ssize_t size;
	EXPECT_EQ(B_OK, message.FindData("target", B_POINTER_TYPE, &data, &size));
	ASSERT_EQ((ssize_t)sizeof(void*), size);
	void* pointer = NULL;
	// FindData gives the address of the stored bytes, and those bytes are themselves a pointer.
	// Copying them out makes no demand on their alignment.
	memcpy(&pointer, data, sizeof(pointer));
	EXPECT_EQ(&local, pointer);
	int32 n = 0;
	EXPECT_EQ(B_OK, message.FindInt32("n", &n));
	EXPECT_EQ(-7, n);
	int64 node = 0;
	EXPECT_EQ(B_OK, message.FindInt64("node", &node));
	EXPECT_EQ(-((int64)1 << 40) - 3, node);
	// Integers are not converted between widths in either direction, even though -7 would fit in
	// 64 bits.
	EXPECT_EQ(B_BAD_TYPE, message.FindInt32("node", &n));
	EXPECT_EQ(B_BAD_TYPE, message.FindInt64("n", &node));
	EXPECT_EQ(B_OK, message.FindData("text/plain", B_MIME_TYPE, &data, &size));
	ASSERT_EQ(4, size);
	EXPECT_EQ(0, memcmp(data, "ab\0c", 4));
	EXPECT_EQ(B_BAD_TYPE, message.FindData("text/plain", B_RAW_TYPE, &data, &size));
	EXPECT_EQ(B_OK, message.FindData("text/plain", B_ANY_TYPE, &data, &size));
}

TEST(Message, BooleansKeepTheirValueAndTheirType)
{
	BMessage message;
	EXPECT_EQ(B_OK, message.AddBool("yes", true));
	EXPECT_EQ(B_OK, message.AddBool("yes", false));
	EXPECT_EQ(B_OK, message.AddInt32("n", 1));
	bool value = false;
	// Two values are stored under "yes"; without an index the first, true, is found. The variable
	// starts as false, so a find that wrote nothing would show.
	EXPECT_EQ(B_OK, message.FindBool("yes", &value));
	EXPECT_TRUE(value);
	EXPECT_EQ(B_BAD_TYPE, message.FindBool("n", &value));
	EXPECT_EQ(B_NAME_NOT_FOUND, message.FindBool("no", &value));
	BMessage copy(message);
	value = false;
	EXPECT_EQ(B_OK, copy.FindBool("yes", &value));
	EXPECT_TRUE(value);
}

// A lock that could not get its state says so and is never taken; one that only lost its name
// works as any other. Every allocation of the constructor fails once.
TEST(Locker, ALockWithoutItsStateSaysSoAndIsNeverTaken)
{
	bool failedState = false;
	for (long n = 1;; n++) {
		faults::Arm(faults::kAllocation, n);
		// The nothrow form turns a failed allocation of the object into NULL, which keeps it apart
		// from a failure inside the constructor.
		BLocker* lock = new (std::nothrow) BLocker("named");
		bool fired = faults::Fired();
		faults::Disarm();
		if (lock == NULL) {
			EXPECT_TRUE(fired);
			continue; // the object itself: nothing to check
		}
		if (lock->InitCheck() != B_OK) {
			failedState = true;
			EXPECT_TRUE(fired);
			EXPECT_EQ(B_NO_MEMORY, lock->InitCheck());
			EXPECT_FALSE(lock->Lock());
			EXPECT_EQ(B_NO_MEMORY, lock->LockWithTimeout(1000));
			EXPECT_FALSE(lock->IsLocked());
			lock->Unlock(); // harmless
		} else {
			// Reached with no fault, or with one that cost the lock no more than its name; both
			// must lock normally.
			EXPECT_TRUE(lock->Lock()) << "allocation " << n;
			EXPECT_TRUE(lock->IsLocked());
			EXPECT_TRUE(lock->Lock()); // recursive
			lock->Unlock();
			// Two locks by the same thread need two unlocks before IsLocked turns false.
			lock->Unlock();
			EXPECT_FALSE(lock->IsLocked());
		}
		delete lock;
		// Tested after the delete so that the lock of the last round is freed too.
		if (!fired)
			break;
	}
	EXPECT_TRUE(failedState) << "the lock's state never failed to be made";
}

TEST(String, NeverNullAndCopiesWhatItIsGiven)
{
	BString empty(NULL);
	ASSERT_NE(nullptr, empty.String());
	EXPECT_STREQ("", empty.String());
	EXPECT_EQ(0, empty.Length());

	char text[] = "hello";
	BString s(text);
	text[0] = 'j';
	EXPECT_STREQ("hello", s.String());
	s.Append(" world");
	s += "!";
	s += "";
	EXPECT_STREQ("hello world!", s.String());
	EXPECT_EQ(12, s.Length());

	// The array reads "jello" since its first letter was changed above, and SetTo replaces the old
	// twelve characters instead of adding to them.
	s.SetTo(text);
	EXPECT_STREQ("jello", s.String());
	EXPECT_EQ(5, s.Length());
	// NULL is taken as the empty string here, as in the constructor.
	s.SetTo(NULL);
	EXPECT_STREQ("", s.String());
	EXPECT_EQ(0, s.Length());
}
