// The block reader against the reader of single bytes it replaced: for random documents and
// random sequences of calls, the same names, attributes, texts and failures, and the stream at
// the same position after every call, over streams that deliver short reads, fail at a byte,
// or cannot seek.

#include <gtest/gtest.h>
#include <random>
#include <stdlib.h>
#include <string>
#include <vector>

#include "ReaderReference.h"
#include "TestStreams.h"
#include "WnEntryCollection.h"
#include "WnEntryReader.h"
#include "WnXmlStream.h"

namespace {

// The ways a stream can misbehave. A read that crosses the failing byte either stops short before
// it (kFailThenShort, kNoSeekFail) or fails as a whole (kFailWhole). The values index the names in
// kind_name, so both lists must keep the same order.
enum Kind
{
	kPlain,
	kShortReads,
	kFailThenShort,
	kFailWhole,
	kNoSeek,
	kNoSeekFail
};

const char* kind_name(Kind kind)
{
	static const char* names[] = {"plain",
	                              "short reads",
	                              "fails at a byte after a short read",
	                              "fails every read over a byte",
	                              "cannot seek",
	                              "cannot seek and fails at a byte"};
	return names[kind];
}

// A read-only stream over text that misbehaves as its kind says.
class OddIO : public BMemoryIO
{
public:
	// The base class reads straight from the bytes of text without copying them, so text must
	// outlive the stream. Kinds that do not fail ignore failAt.
	OddIO(const std::string& text, Kind kind, off_t failAt)
	    : BMemoryIO(text.data(), text.size()), fKind(kind), fFailAt(failAt)
	{
	}

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size)
	{
		// Cuts the read to between 1 and 5 bytes and not above what was asked; 0 would look like
		// the end of the data. The size depends only on position and request, so a run can be
		// repeated: 8 bytes asked at 0 give 1 + 8 % 5 = 4, and at 4 they give 1 + 36 % 5 = 2.
		if (fKind == kShortReads && size > 1)
			size = 1 + (size_t)(position * 7 + (off_t)size) % (size < 5 ? size : 5);
		if (fKind == kFailThenShort || fKind == kFailWhole || fKind == kNoSeekFail) {
			if (position >= fFailAt)
				return B_IO_ERROR;
			// With failAt 10, a read of 8 bytes at 8 fails outright for kFailWhole. For the other
			// two it gives 2 bytes, and the next read, at 10, fails.
			if (position + (off_t)size > fFailAt) {
				if (fKind == kFailWhole)
					return B_IO_ERROR;
				size = (size_t)(fFailAt - position);
			}
		}
		return BMemoryIO::ReadAt(position, buffer, size);
	}

	// A stream without seeking still reads forward.
	virtual ssize_t Read(void* buffer, size_t size)
	{
		// The base Read moves the position through Seek, which is refused for the streams without
		// seeking. They move it below by naming BMemoryIO::Seek, which passes by the override.
		if (!NoSeek())
			return BPositionIO::Read(buffer, size);
		off_t position = Position();
		ssize_t got = ReadAt(position, buffer, size);
		// An error or the end of the data leaves the position where it was.
		if (got > 0)
			BMemoryIO::Seek(position + got, SEEK_SET);
		return got;
	}

	virtual off_t Seek(off_t position, uint32 seekMode)
	{
		// Every seek is refused, forward ones too, so a reader cannot give back bytes it has read
		// ahead.
		if (NoSeek())
			return B_NOT_ALLOWED;
		return BMemoryIO::Seek(position, seekMode);
	}

private:
	bool NoSeek() const { return fKind == kNoSeek || fKind == kNoSeekFail; }

	Kind fKind;
	// Offset of the first byte that cannot be read.
	off_t fFailAt;
};

// Bytes biased to what the reader looks for.
std::string random_document(std::mt19937& random)
{
	// Whole tags are mixed with broken beginnings such as "</fr", so that a search for an end tag
	// meets near matches. The last piece is a zero byte, which as a C string is empty; the loop
	// knows it by its index, so it must stay last.
	static const char* pieces[] = {
	    "<",        ">",
	    "\"",       "=",
	    " ",        "\t",
	    "\r",       "\n",
	    "</frame>", "</",
	    "</fr",     "frame",
	    " = ",      "escape = percent",
	    "%20",      "%3E",
	    "%",        "a",
	    "b",        "xy",
	    "Entry",    "<Entry name = ",
	    "\"a b\"",  "</a>",
	    "</x y>",   "\0",
	};
	const int count = sizeof(pieces) / sizeof(pieces[0]);
	std::string text;
	int length = (int)(random() % 120);
	if (random() % 8 == 0)
		length += (int)(random() % 800);
	for (int i = 0; i < length; i++) {
		// Six picks beyond the table stand for a random small letter: 6 of 32 with the 26 pieces
		// here.
		int pick = (int)(random() % (count + 6));
		if (pick < count)
			text += pick == count - 1 ? std::string(1, '\0') : std::string(pieces[pick]);
		else
			text += (char)('a' + random() % 26);
	}
	// Now and then a text longer than any block read ahead.
	if (random() % 10 == 0)
		text.insert(random() % (text.size() + 1), std::string(5000 + random() % 5000, 'q'));
	return text;
}

// Keeps NULL apart from an empty string: the one shows as (none), the other as two quotes.
std::string shown(const char* text)
{
	return text == NULL ? std::string("(none)") : "\"" + std::string(text) + "\"";
}

std::string shown(string_vec& names, string_vec& values)
{
	std::string out;
	for (const auto& pair : pairs_of(names, values))
		out += "[" + pair.first + "|" + pair.second + "]";
	// The counts tell apart vectors of unequal length, which arise when a call collects names but
	// no values.
	out += " (" + std::to_string(names.Count()) + "/" + std::to_string(values.Count()) + ")";
	return out;
}

// Runs one random sequence of calls on both readers; false at the first difference.
bool same_run(const std::string& text, Kind kind, off_t failAt, unsigned seed)
{
	static const char* names[] = {"frame", "a", "x y", "", "fr", "Entry name", "e"};
	// Each reader has a stream of its own, since both move the position and it is compared after
	// each call.
	OddIO oldIO(text, kind, failAt);
	OddIO newIO(text, kind, failAt);
	ReaderReference reference(&oldIO);
	WnXmlStream stream(&newIO);
	string_vec oldNames, oldValues, newNames, newValues;
	// All choices of calls come from this seed, so the same arguments repeat the same run.
	std::mt19937 random(seed);
	bool same = true;
	for (int call = 0; call < 40 && same; call++) {
		// 0 to 2 collect names and values, 3 names only, 4 neither, and 5 reads text up to an end
		// tag.
		int op = (int)(random() % 6);
		char* expected;
		char* got;
		std::string what;
		if (op == 5) {
			const char* name = names[random() % (sizeof(names) / sizeof(names[0]))];
			what = std::string("ReadStrToTag(\"") + name + "\")";
			expected = reference.ReadStrToTag(name);
			got = stream.ReadStrToTag(name);
		} else {
			bool vectors = op < 3;
			bool onlyNames = op == 3;
			what = vectors     ? "ReadNextTag(names, values)"
			       : onlyNames ? "ReadNextTag(names, NULL)"
			                   : "ReadNextTag(NULL, NULL)";
			expected = reference.ReadNextTag(vectors || onlyNames ? &oldNames : NULL,
			                                 vectors ? &oldValues : NULL);
			got = stream.ReadNextTag(vectors || onlyNames ? &newNames : NULL,
			                         vectors ? &newValues : NULL);
		}
		std::string where =
		    std::string(kind_name(kind)) + ", call " + std::to_string(call) + " " + what;
		EXPECT_EQ(shown(expected), shown(got)) << where;
		EXPECT_EQ(shown(oldNames, oldValues), shown(newNames, newValues)) << where;
		// A block reader that kept bytes it had read ahead would stand further on here than the
		// reference.
		EXPECT_EQ(oldIO.Position(), newIO.Position()) << where;
		// HasFailure speaks for the whole running test, not for this call alone. That works
		// because the callers stop at the first false.
		same = !testing::Test::HasFailure();
		// Both readers hand over strings that the caller frees; NULL is allowed.
		free(expected);
		free(got);
		// Vectors are sometimes emptied, sometimes left to accumulate.
		if (random() % 3 == 0) {
			// All four are emptied together. Emptying only one side would make the next comparison
			// fail without any fault in the readers.
			FreeVector(oldNames);
			FreeVector(oldValues);
			FreeVector(newNames);
			FreeVector(newValues);
		}
	}
	FreeVector(oldNames);
	FreeVector(oldValues);
	FreeVector(newNames);
	FreeVector(newValues);
	return same;
}

// An Entries element's content with what the collection's reader looks for, and damage.
std::string random_entries(std::mt19937& random)
{
	// Beside good entries there are repeated names with other URLs, attributes in the wrong order,
	// missing or one too many, a tag in the wrong case, end tags without a start, and an escape
	// that decodes to a zero byte.
	static const char* pieces[] = {
	    "<Entry name = a>",
	    "<Entry name = b url = u>",
	    "<Entry name = \"B c\" url = \"x y\">",
	    "<Entry name = a url = v>",
	    "<Entry name = c other = u>",
	    "<Entry url = u name = d>",
	    "<Entry>",
	    "<Entry name>",
	    "<Entry name = %00 url = %3Ex escape = percent>",
	    "<Entry name = e%20f escape = percent>",
	    "</Entry>",
	    "</Entry >",
	    "<key_value key = k value = v>",
	    "<key_value key = \"k 2\" value = \"v 2\"></key_value>",
	    "<key_value value = v key = k>",
	    "<key_value key = k>",
	    "<key_value key = k value = v third = 3>",
	    "<key_value key = %3E value = %25%22 escape = percent>",
	    "<Key_value key = k value = v>",
	    "</key_value>",
	    "</Entries>",
	    "<Entries>",
	    "<frame>",
	    "\n\t\t",
	    "<",
	    ">",
	    "\"",
	    " ",
	    "=",
	    "x",
	    "\0",
	};
	const int count = sizeof(pieces) / sizeof(pieces[0]);
	std::string text;
	int length = (int)(random() % 60);
	for (int i = 0; i < length; i++) {
		int pick = (int)(random() % count);
		// The last piece is the zero byte, added by its index because as a C string it is empty.
		text += pick == count - 1 ? std::string(1, '\0') : std::string(pieces[pick]);
	}
	// Now and then more than one block of the loader's read-ahead.
	if (random() % 12 == 0) {
		// 1500 entries draw their names from only 2000 numbers, so many names come up more than
		// once in one document.
		std::string many;
		for (int i = 0; i < 1500; i++)
			many += "\t\t\t<Entry name = \"n " + std::to_string(random() % 2000) +
			        "\" url = https://x.example/>\n\t\t\t\t<key_value key = user value = jo>"
			        "</key_value>\n\t\t\t</Entry>\n";
		text.insert(random() % (text.size() + 1), many);
	}
	// Ends the element and goes on with other tags, so that the tags same_load reads after the
	// load have something to find.
	if (random() % 3 == 0)
		text += "</Entries>\n\t</Window>\n<Window type = x>";
	return text;
}

std::string shown(WnEntryCollection& collection)
{
	std::string out;
	// EntryAt gives NULL past the last entry, which ends the loop. The inner loop ends in the same
	// way, at the first status that is not B_OK.
	for (unsigned long i = 0; WnEntry* entry = collection.EntryAt(i); i++) {
		out += shown(entry->Name()) + " " + shown(entry->Url());
		const char* key;
		const char* value;
		for (unsigned long j = 0; entry->KeyValueAt(j, &key, &value) == B_OK; j++)
			out += " [" + std::string(key) + "|" + value + "]";
		out += "\n";
	}
	return out;
}

// The shortage is added in words, so that comparing two strings also compares that flag.
std::string described(const WnReadReport& report)
{
	char text[1024];
	report.Describe(text, sizeof(text));
	return std::string(text) + (report.Shortage() ? " (short of memory)" : "");
}

// Loads text with the collection's reader and with the entry reader over two like streams;
// false at the first difference in the entries, in the stream's position, or in the tags read
// after them.
bool same_load(const std::string& text, Kind kind, off_t failAt)
{
	OddIO oldIO(text, kind, failAt);
	OddIO newIO(text, kind, failAt);
	WnXmlStream oldStream(&oldIO);
	WnXmlStream newStream(&newIO);
	WnEntryCollection expected;
	WnEntryCollection got;
	// What a collection held before is gone after a load.
	WnEntry* stale = new WnEntry;
	stale->SetName("stale");
	got.AddEntry(stale);
	// Both loads must answer B_OK even for damaged text and failing streams: what was lost is told
	// in the report of the stream, compared below, and not in the status.
	EXPECT_EQ(B_OK, expected.ReadFrom(oldStream));
	WnEntryReader reader;
	EXPECT_EQ(B_OK, reader.ReadEntries(newStream, got));
	std::string where = kind_name(kind);
	EXPECT_EQ(shown(expected), shown(got)) << where;
	EXPECT_EQ(oldIO.Position(), newIO.Position()) << where;
	// What each could not take is told alike.
	EXPECT_EQ(described(*oldStream.ReadReport()), described(*newStream.ReadReport())) << where;
	// Reading on shows that both streams are left in the same state inside as well, not just at
	// the same position.
	for (int call = 0; call < 3 && !testing::Test::HasFailure(); call++) {
		string_vec oldNames, oldValues, newNames, newValues;
		char* before = oldStream.ReadNextTag(&oldNames, &oldValues);
		char* after = newStream.ReadNextTag(&newNames, &newValues);
		EXPECT_EQ(shown(before), shown(after)) << where << ", tag " << call << " after";
		EXPECT_EQ(shown(oldNames, oldValues), shown(newNames, newValues)) << where;
		EXPECT_EQ(oldIO.Position(), newIO.Position()) << where;
		free(before);
		free(after);
		FreeVector(oldNames);
		FreeVector(oldValues);
		FreeVector(newNames);
		FreeVector(newValues);
	}
	return !testing::Test::HasFailure();
}

} // namespace

TEST(ReaderDifferential, TheEntryLoaderGivesWhatTheCollectionsReaderGaveAndStopsWhereItDid)
{
	// A fixed seed gives the same documents in every run. One draw more or less anywhere in the
	// helpers changes all the documents after it.
	std::mt19937 random(20261223);
	const Kind kinds[] = {kPlain, kShortReads, kFailThenShort, kFailWhole, kNoSeek, kNoSeekFail};
	for (int document = 0; document < 1500; document++) {
		std::string text = random_entries(random);
		for (Kind kind : kinds) {
			// Runs from 0 to one past the size. At 0 nothing can be read, and at text.size() an
			// error comes where the end would be told. It is drawn for every kind, also for those
			// that ignore it.
			off_t failAt = (off_t)(random() % (text.size() + 2));
			if (!same_load(text, kind, failAt)) {
				ADD_FAILURE() << "document " << document << " (" << text.size()
				              << " bytes, failing at " << failAt << "):\n"
				              << text.substr(0, 400);
				// Going on would be useless: the failure stays recorded, so each later same_load
				// would return false as well.
				return;
			}
		}
	}
}

TEST(ReaderDifferential, BlockReadsGiveWhatSingleByteReadsGaveAndLeaveTheStreamWhereTheyDid)
{
	std::mt19937 random(20261222);
	const Kind kinds[] = {kPlain, kShortReads, kFailThenShort, kFailWhole, kNoSeek, kNoSeekFail};
	for (int document = 0; document < 1500; document++) {
		std::string text = random_document(random);
		for (Kind kind : kinds) {
			off_t failAt = (off_t)(random() % (text.size() + 2));
			// Each kind gets a new seed and so another sequence of up to 40 calls on the same
			// document.
			unsigned seed = (unsigned)random();
			if (!same_run(text, kind, failAt, seed)) {
				ADD_FAILURE() << "document " << document << " (" << text.size()
				              << " bytes, failing at " << failAt << "):\n"
				              << text.substr(0, 400);
				return;
			}
		}
	}
}

// The state document itself, as the program writes it, read by the calls the program makes.
TEST(ReaderDifferential, AStateDocumentReadsTheSameTagByTag)
{
	std::string text = "<State version = 1.0>\n\t<Window type = WnEntryWindow>\n\t\t<frame>0.1 0.2 "
	                   "0.3 0.4 0</frame>\n\t\t<Entries>\n";
	for (int i = 0; i < 300; i++)
		text += "\t\t\t<Entry name = \"site " + std::to_string(i) +
		        "\" url = https://x.example/>\n\t\t\t\t<key_value key = user value = jo>\n"
		        "\t\t\t</Entry>\n";
	text += "\t\t</Entries>\n\t</Window>\n</State>\n";
	// Only kinds without failing bytes, so both readers must reach the end of the text; the 0 for
	// failAt has no effect.
	for (Kind kind : {kPlain, kShortReads, kNoSeek}) {
		OddIO oldIO(text, kind, 0);
		OddIO newIO(text, kind, 0);
		ReaderReference reference(&oldIO);
		WnXmlStream stream(&newIO);
		int tags = 0;
		while (true) {
			string_vec oldNames, oldValues, newNames, newValues;
			char* expected = reference.ReadNextTag(&oldNames, &oldValues);
			char* got = stream.ReadNextTag(&newNames, &newValues);
			EXPECT_EQ(shown(expected), shown(got)) << kind_name(kind) << ", tag " << tags;
			EXPECT_EQ(shown(oldNames, oldValues), shown(newNames, newValues)) << tags;
			EXPECT_EQ(oldIO.Position(), newIO.Position()) << kind_name(kind) << ", tag " << tags;
			// Worked out before got is freed, as both are needed after that.
			bool frame = got != NULL && strcmp(got, "frame") == 0;
			bool end = expected == NULL || got == NULL;
			free(expected);
			free(got);
			FreeVector(oldNames);
			FreeVector(oldValues);
			FreeVector(newNames);
			FreeVector(newValues);
			// Leaves before the count goes up, so the last call, which finds no tag, is not
			// counted. The full count is 4 tags before the entries, 300 * 3 in them and 3 end
			// tags: 907.
			if (end || testing::Test::HasFailure())
				break;
			tags++;
			// The text of the frame is read as the program reads it, up to and including its end
			// tag, so </frame> does not turn up as a tag of its own.
			if (frame) {
				expected = reference.ReadStrToTag("frame");
				got = stream.ReadStrToTag("frame");
				EXPECT_EQ(shown(expected), shown(got));
				// Agreement alone would also hold if both readers were wrong in the same way, so
				// the text itself is checked too.
				EXPECT_EQ(shown("0.1 0.2 0.3 0.4 0"), shown(got));
				EXPECT_EQ(oldIO.Position(), newIO.Position());
				free(expected);
				free(got);
			}
		}
		// Without seeking back, the end of the frame text's steps of eight bytes swallow the
		// "<" of Entries, on both readers.
		EXPECT_EQ(kind == kNoSeek ? 906 : 907, tags) << kind_name(kind);
		// The last call looks for another tag and finds none, which uses up the newline after
		// </State>.
		EXPECT_EQ((off_t)text.size(), newIO.Position()) << kind_name(kind);
	}
}
