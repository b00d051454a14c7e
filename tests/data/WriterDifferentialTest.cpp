// The writer that hands each tag to the stream in one write against the writer of single
// pieces it replaced: for random collections and random sequences of calls, the same results
// and the same bytes on a stream that refuses a write that does not fit, on one that takes what
// it has room for, and, for a stream that breaks at its nth write for good, a document cut where
// the pieces would have cut it.

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string.h>
#include <string>
#include <vector>

#include "TestStreams.h"
#include "WnEntryCollection.h"
#include "WnXmlStream.h"
#include "WriterReference.h"

namespace {

// Takes what fits into limit bytes and answers result once it is full.
class PartialIO : public BMallocIO
{
public:
	PartialIO(size_t limit, ssize_t result) : fLimit(limit), fResult(result) {}

	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size)
	{
		size_t room = BufferLength() < fLimit ? fLimit - BufferLength() : 0;
		if (size > 0 && room == 0)
			return fResult;
		return BMallocIO::WriteAt(position, buffer, size < room ? size : room);
	}

private:
	size_t fLimit;
	ssize_t fResult;
};

// Breaks for good, answering result to every write from then on: at its nth write of at least
// one byte (counting from 1), or at the first write that does not fit into limit bytes.
class BreakingIO : public BMallocIO
{
public:
	static BreakingIO AtWrite(long nth, ssize_t result)
	{
		return BreakingIO(nth, SIZE_MAX, result);
	}
	static BreakingIO AtLimit(size_t limit, ssize_t result) { return BreakingIO(0, limit, result); }

	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size)
	{
		if (fBroken)
			return fResult;
		if (size > 0 && (++fWrites == fNth || BufferLength() + size > fLimit)) {
			fBroken = true;
			return fResult;
		}
		return BMallocIO::WriteAt(position, buffer, size);
	}

	long Writes() const { return fWrites; }

private:
	BreakingIO(long nth, size_t limit, ssize_t result)
	    : fNth(nth), fLimit(limit), fResult(result), fWrites(0), fBroken(false)
	{
	}

	long fNth;
	size_t fLimit;
	ssize_t fResult;
	long fWrites;
	bool fBroken;
};

typedef std::function<std::vector<int32>(WnXmlStreamI&)> Script;

// A text of pieces the writer treats apart: blanks, quotes, brackets, the escape's own bytes
// and mark, line feeds, now and then nothing or a text longer than the tag buffer starts with.
std::string random_text(std::mt19937& random)
{
	static const char* pieces[] = {"a",  "b", "xy", " ",   "\t",     "\r",      "\n", ">",   "<",
	                               "\"", "=", "%",  "%41", "escape", "percent", "é",  "user"};
	const int count = sizeof(pieces) / sizeof(pieces[0]);
	std::string text;
	int length = (int)(random() % 6);
	if (random() % 40 == 0)
		length += 150;
	for (int i = 0; i < length; i++)
		text += pieces[random() % count];
	return text;
}

// Attribute lists with what only a caller of the stream can hand it: missing vectors, vectors
// of unequal length, missing or empty names and values, the escape mark itself.
struct RandomAttributes
{
	explicit RandomAttributes(std::mt19937& random)
	{
		int shape = (int)(random() % 12);
		if (shape == 0)
			return; // no vectors at all
		use = true;
		int count = (int)(random() % 4);
		for (int i = 0; i < count; i++) {
			Add(random() % 9 == 0   ? Missing(random)
			    : random() % 3 == 0 ? "k"
			                        : random_text(random),
			    random() % 9 == 0 ? Missing(random) : random_text(random));
		}
		if (shape == 1)
			Add("escape", "percent");
		if (shape == 2 && count > 0)
			texts.push_back("extra"); // one value more than names
	}

	std::string Missing(std::mt19937& random) { return random() % 2 == 0 ? "\x01missing" : ""; }

	void Add(const std::string& name, const std::string& value)
	{
		texts.push_back(name);
		texts.push_back(value);
	}

	// Pointers into texts once it no longer grows.
	void Bind()
	{
		names.MakeEmpty();
		values.MakeEmpty();
		size_t pairs = texts.size() / 2 * 2;
		for (size_t i = 0; i < pairs; i += 2) {
			names.Append(texts[i] == "\x01missing" ? NULL : &texts[i][0]);
			values.Append(texts[i + 1] == "\x01missing" ? NULL : &texts[i + 1][0]);
		}
		if (texts.size() % 2 == 1)
			values.Append(&texts.back()[0]);
	}

	bool use = false;
	std::vector<std::string> texts;
	string_vec names;
	string_vec values;
};

// A random sequence of every write call of the interface, tabs included.
Script random_calls(unsigned seed)
{
	return [seed](WnXmlStreamI& stream) {
		std::mt19937 random(seed);
		std::vector<int32> results;
		int calls = 1 + (int)(random() % 12);
		for (int i = 0; i < calls; i++) {
			switch (random() % 9) {
			case 0:
			case 1: {
				RandomAttributes attributes(random);
				attributes.Bind();
				std::string name = random() % 12 == 0 ? std::string() : random_text(random);
				string_vec* names = attributes.use ? &attributes.names : NULL;
				string_vec* values = attributes.use ? &attributes.values : NULL;
				results.push_back(stream.WriteStartTag(name.c_str(), names, values));
				break;
			}
			case 2: {
				std::string name = random() % 12 == 0 ? std::string() : random_text(random);
				results.push_back(stream.WriteEndTag(name.c_str()));
				break;
			}
			case 3:
				results.push_back(stream.WriteTabs());
				break;
			case 4:
				stream.PushTab();
				break;
			case 5:
				stream.PopTab();
				break;
			case 6:
				results.push_back(stream.WriteCR());
				break;
			case 7:
				results.push_back(stream.WriteChar(random() % 4 == 0 ? '\0' : 'c'));
				break;
			default: {
				std::string text = random_text(random);
				results.push_back(stream.Write(text.data(), text.size()));
				break;
			}
			}
		}
		return results;
	};
}

// A random collection written whole, as the program writes it; of up to three entries, or of
// entries entries.
Script random_collection(unsigned seed, int entries = -1)
{
	return [seed, entries](WnXmlStreamI& stream) {
		std::mt19937 random(seed);
		WnEntryCollection collection;
		int count = entries < 0 ? (int)(random() % 4) : entries;
		for (int i = 0; i < count; i++) {
			WnEntry* entry = new WnEntry;
			entry->SetName((random_text(random) + (char)('a' + i)).c_str());
			if (random() % 3 != 0)
				entry->SetUrl(random_text(random).c_str());
			int pairs = (int)(random() % 4);
			for (int j = 0; j < pairs; j++)
				entry->AddKeyValue(random_text(random).c_str(), random_text(random).c_str());
			collection.AddEntry(entry);
		}
		stream.PushTab();
		stream.PushTab();
		return std::vector<int32>{collection.WriteTo(stream)};
	};
}

struct Outcome
{
	std::vector<int32> results;
	std::string bytes;
};

template <class Writer> Outcome run(const Script& script, BMallocIO& io)
{
	Writer writer(&io);
	Outcome outcome;
	outcome.results = script(writer);
	outcome.bytes = contents(io);
	return outcome;
}

std::string results_text(const std::vector<int32>& results)
{
	std::string text;
	for (int32 result : results)
		text += std::to_string(result) + " ";
	return text;
}

void expect_same(const Outcome& ours, const Outcome& reference, const std::string& where)
{
	EXPECT_EQ(results_text(reference.results), results_text(ours.results)) << where;
	EXPECT_EQ(reference.bytes, ours.bytes) << where;
}

const ssize_t kResults[] = {0, B_IO_ERROR, B_DEVICE_FULL};

// Cuts the stream after every step-th byte count, and after every write.
void check_script(const Script& script, const std::string& name, size_t step = 1)
{
	BMallocIO plainOurs, plainReference;
	Outcome whole = run<WnXmlStream>(script, plainOurs);
	expect_same(whole, run<WriterReference>(script, plainReference), name + ", whole");
	if (::testing::Test::HasFailure())
		return;

	for (ssize_t result : kResults) {
		for (size_t limit = 0; limit <= whole.bytes.size(); limit += step) {
			std::string where =
			    name + ", limit " + std::to_string(limit) + ", result " + std::to_string(result);
			FailingIO refusingOurs(limit, result), refusingReference(limit, result);
			expect_same(run<WnXmlStream>(script, refusingOurs),
			            run<WriterReference>(script, refusingReference), where + ", refusing");
			PartialIO partialOurs(limit, result), partialReference(limit, result);
			expect_same(run<WnXmlStream>(script, partialOurs),
			            run<WriterReference>(script, partialReference), where + ", partial");
			if (::testing::Test::HasFailure())
				return;
		}
	}

	// Broken at its nth write, the stream holds whole tags; the pieces, on a stream that broke
	// at the first piece past them, leave the same bytes and the same results.
	for (ssize_t result : kResults) {
		for (long nth = 1;; nth++) {
			std::string where = name + ", broken at write " + std::to_string(nth) + ", result " +
			                    std::to_string(result);
			BreakingIO brokenOurs = BreakingIO::AtWrite(nth, result);
			Outcome ours = run<WnXmlStream>(script, brokenOurs);
			EXPECT_EQ(0u, whole.bytes.compare(0, ours.bytes.size(), ours.bytes)) << where;
			BreakingIO brokenReference = BreakingIO::AtLimit(ours.bytes.size(), result);
			expect_same(ours, run<WriterReference>(script, brokenReference), where);
			if (::testing::Test::HasFailure() || brokenOurs.Writes() < nth)
				break;
		}
	}
}

// A growing stream that counts the writes it is given.
struct CountingIO : BMallocIO
{
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size)
	{
		writes++;
		return BMallocIO::WriteAt(position, buffer, size);
	}
	int writes = 0;
};

TEST(WriterDifferential, RandomCallsGiveThePiecesResultsAndBytes)
{
	for (unsigned seed = 1; seed <= 300 && !HasFailure(); seed++)
		check_script(random_calls(seed), "calls " + std::to_string(seed));
}

TEST(WriterDifferential, RandomCollectionsGiveThePiecesResultsAndBytes)
{
	for (unsigned seed = 1; seed <= 100 && !HasFailure(); seed++)
		check_script(random_collection(seed), "collection " + std::to_string(seed));
}

// Many entries go to the stream in a few writes of many entries each; cut anywhere, in the
// first such write or a later one, the stream holds what the pieces would have left.
TEST(WriterDifferential, LargeCollectionsGiveThePiecesResultsAndBytes)
{
	CountingIO counting;
	const int entries = 40;
	Outcome whole = run<WnXmlStream>(random_collection(7, entries), counting);
	EXPECT_LT(counting.writes, entries);
	EXPECT_GT(whole.results[0], 0);
	check_script(random_collection(7, entries), "collection of " + std::to_string(entries), 5);
}

// A start tag is one write, and a failed one leaves what the pieces left: here the bytes up to
// the value that did not fit, where the single write put nothing.
TEST(WriterDifferential, OneWritePerTagAndThePiecesWhenItFails)
{
	CountingIO counting;
	Attributes a{{"key", "user"}, {"value", "jo smith"}};
	{
		WnXmlStream stream(&counting);
		stream.PushTab();
		EXPECT_EQ(41, stream.WriteStartTag("key_value", &a.names, &a.values));
		EXPECT_EQ(13, stream.WriteEndTag("key_value"));
		EXPECT_EQ(1, stream.WriteTabs());
	}
	EXPECT_EQ(3, counting.writes);
	EXPECT_EQ("\t<key_value key = user value = \"jo smith\"></key_value>\n\t", contents(counting));

	FailingIO refusing(31, B_DEVICE_FULL);
	WnXmlStream stream(&refusing);
	stream.PushTab();
	EXPECT_EQ(-1, stream.WriteStartTag("key_value", &a.names, &a.values));
	EXPECT_EQ("\t<key_value key = user value = ", contents(refusing));
}

} // namespace
