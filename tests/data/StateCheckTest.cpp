// Telling a state file that was taken in whole from one that was not: what a save of what was
// read would write is compared with the bytes read, the frame record aside. A file the writer
// made must always compare equal; each way a file can be damaged must not.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "StateReplay.h"
#include "TestStreams.h"
#include "WnEntryCollection.h"
#include "markup_compare.h"

namespace {

bool Same(const std::string& a, const std::string& b)
{
	return SameMarkupExceptText(a.data(), a.size(), b.data(), b.size(), "frame");
}

struct CompareCase
{
	const char* a;
	const char* b;
	bool same;
};

class MarkupCompare : public testing::TestWithParam<CompareCase>
{
};

TEST_P(MarkupCompare, IgnoresOnlyTheTextOfTheNamedElement)
{
	const CompareCase& c = GetParam();
	EXPECT_EQ(Same(c.a, c.b), c.same) << c.a << " | " << c.b;
	EXPECT_EQ(Same(c.b, c.a), c.same) << "not symmetric";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupCompare,
    testing::Values(
        CompareCase{"", "", true}, CompareCase{"<a>x</a>", "<a>x</a>", true},
        CompareCase{"<a>x</a>", "<a>y</a>", false},
        CompareCase{"<frame>0.1 0.2</frame>\n<b>", "<frame>9 9 9 9 1</frame>\n<b>", true},
        CompareCase{"<frame></frame>x", "<frame>long text</frame>x", true},
        // What follows the frame still counts.
        CompareCase{"<frame>1</frame>x", "<frame>1</frame>y", false},
        CompareCase{"<frame>1</frame>", "<frame>1</frame>\n", false},
        // A frame that never ends takes the rest; the other must end there too.
        CompareCase{"<frame>1", "<frame>2</frame>", false},
        CompareCase{"<frame>1 2", "<frame>3", true},
        CompareCase{"<frames>1</frames>", "<frames>2</frames>", false},
        CompareCase{"<frame>1</frame><frame>2</frame>", "<frame>3</frame><frame>4</frame>", true},
        CompareCase{"<frame>1</frame>", "<frame>1</frame><frame>2</frame>", false},
        CompareCase{"abc", "ab", false}));

const char FRAME[] = "0.07820137 0.10430248 0.43010753 0.49543677 0";

// The document a save writes for what the program holds (the frame is written from the window,
// here the text read; the comparison passes over it either way).
std::string WriteAsTheProgram(const StateReplay& state)
{
	BMallocIO io;
	EXPECT_TRUE(state.Write(&io, FRAME));
	return contents(io);
}

bool TakenInWhole(const std::string& file)
{
	BMemoryIO input(file.data(), file.size());
	StateReplay state;
	state.Read(&input);
	return Same(file, WriteAsTheProgram(state));
}

const char T = '\t';

std::string Good()
{
	return std::string("<State version = 1.0>\n") + T + "<Window type = WnEntryWindow>\n" + T + T +
	       "<frame>" + FRAME + "</frame>\n" + T + T + "<Entries>\n" + T + T + T +
	       "<Entry name = Bank url = http://bank.example>\n" + T + T + T + T +
	       "<key_value key = user value = alice></key_value>\n" + T + T + T + "</Entry>\n" + T + T +
	       T + "<Entry name = Mail>\n" + T + T + T + T +
	       "<key_value key = login value = bob></key_value>\n" + T + T + T + "</Entry>\n" + T + T +
	       T + "<Entry name = Zeta>\n" + T + T + T + "</Entry>\n" + T + T + "</Entries>\n" + T +
	       "</Window>\n</State>\n";
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
	size_t at = text.find(from);
	EXPECT_NE(at, std::string::npos) << from;
	if (at != std::string::npos)
		text.replace(at, from.size(), to);
	return text;
}

TEST(StateCheck, TheWrittenDocumentIsTakenInWhole)
{
	EXPECT_TRUE(TakenInWhole(Good()));
	// A frame record that this screen would write differently is not stored data.
	EXPECT_TRUE(TakenInWhole(Replace(Good(), FRAME, "0.1 0.1 0.5 0.5 1")));
}

struct Damage
{
	const char* what;
	std::string file;
};

void PrintTo(const Damage& d, std::ostream* os)
{
	*os << d.what;
}

class DamagedState : public testing::TestWithParam<Damage>
{
};

TEST_P(DamagedState, IsNotTakenInWhole)
{
	EXPECT_FALSE(TakenInWhole(GetParam().file));
}

std::vector<Damage> Damages()
{
	std::string good = Good();
	std::string twoLists =
	    Replace(good, std::string(1, T) + T + "</Entries>\n",
	            std::string(1, T) + T + "</Entries>\n" + T + T + "<Entries>\n" + T + T + T +
	                "<Entry name = Other>\n" + T + T + T + "</Entry>\n" + T + T + "</Entries>\n");
	std::string nul = good;
	nul.insert(nul.find("user"), 1, '\0');
	std::string nulInTag = good;
	nulInTag.insert(nulInTag.find("Entry name = Mail") + 5, 1, '\0');
	return {
	    {"truncated inside an entry", good.substr(0, good.find("login"))},
	    {"a stray < between two entries",
	     Replace(good, std::string(1, T) + T + T + "<Entry name = Mail>",
	             std::string(1, T) + T + T + "<\n" + T + T + T + "<Entry name = Mail>")},
	    {"one changed byte in an end tag", Replace(good, "</Entry>\n", "</Entrx>\n")},
	    {"an extra attribute before url",
	     Replace(good, "<Entry name = Bank url", "<Entry name = Bank extra = 1 url")},
	    {"two Entries elements in one window", twoLists},
	    {"a NUL byte in a key", nul},
	    {"a NUL byte in a tag", nulInTag},
	    {"an unknown element",
	     Replace(good, std::string(1, T) + T + "</Entries>",
	             std::string(1, T) + T + T + "<Note>x</Note>\n" + T + T + "</Entries>")},
	    {"not a state document at all", std::string(1 << 16, '\0')},
	    {"text that is no markup", "hello\n"},
	    {"an Entry without a name", Replace(good, "<Entry name = Zeta>", "<Entry>")},
	    {"two entries of one name", Replace(good, "<Entry name = Mail>", "<Entry name = Bank>")},
	    {"entries out of order", Replace(good, "name = Bank", "name = Yak")},
	    {"a window of another type", Replace(good, "type = WnEntryWindow", "type = Other")},
	};
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedState, testing::ValuesIn(Damages()),
                         [](const testing::TestParamInfo<Damage>& info) {
	                         std::string name;
	                         for (const char* p = info.param.what; *p; p++)
		                         name += isalnum((unsigned char)*p) ? *p : '_';
	                         return name;
                         });

// Random collections with every byte that makes the writer escape, written and read back as
// the program does: never one copy kept of a file the program wrote.
TEST(StateCheck, NoFileTheProgramWritesIsEverFlagged)
{
	static const char alphabet[] = " \t\r\n\"><=%aZ/x0\x01\xff";
	std::mt19937 random(8);
	std::uniform_int_distribution<int> length(0, 8);
	std::uniform_int_distribution<int> pick(0, sizeof(alphabet) - 2);
	auto text = [&] {
		std::string t;
		for (int n = length(random); n > 0; n--)
			t += alphabet[pick(random)];
		return t;
	};
	for (int file = 0; file < 300; file++) {
		StateReplay state;
		for (int windows = 1 + (random() % 8 == 0); windows > 0; windows--) {
			WnEntryCollection* entries = state.AddWindow();
			ASSERT_NE(entries, nullptr);
			for (int i = random() % 12; i > 0; i--) {
				WnEntry* entry = new WnEntry;
				entry->SetName(text().c_str());
				if (random() % 2)
					entry->SetUrl(text().c_str());
				for (int pairs = random() % 4; pairs > 0; pairs--)
					entry->AddKeyValue(text().c_str(), text().c_str());
				entries->AddEntry(entry);
			}
		}
		std::string written = WriteAsTheProgram(state);
		ASSERT_TRUE(TakenInWhole(written)) << "file " << file << ":\n" << written;
	}
}

} // namespace
