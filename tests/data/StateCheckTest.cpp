// Telling a state file that was taken in whole from one that was not: the readers record what
// they pass over or cannot keep, and nothing else. A file the writer made, and one that differs
// from it only in ways that lose nothing (no frame, other blanks, another order, another
// version), records nothing; each way a file can lose something on reading is recorded, and the
// words the user is shown say what.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "StateWindows.h"
#include "TestStreams.h"
#include "WnEntryCollection.h"
#include "WnReadReport.h"

namespace {

// Good() holds this same text, and the cases find the frame record by it. One case cuts the file
// at "0.4301", the start of the third number, so a new value here needs a new cut there.
const char FRAME[] = "0.07820137 0.10430248 0.43010753 0.49543677 0";

// The document a save writes for what the program holds.
std::string WriteAsTheProgram(const StateWindows& state)
{
	BMallocIO io;
	EXPECT_TRUE(state.Write(&io, FRAME));
	return contents(io);
}

// What reading the file could not take, in the words the user is shown.
std::string ReportOf(const std::string& file)
{
	// The size comes from the string, not from a search for a NUL, so the cases with NUL bytes
	// inside reach the reader whole.
	BMemoryIO input(file.data(), file.size());
	StateWindows state;
	state.Read(&input);
	return state.Described();
}

// A char, so a sum has to begin with a std::string: T + T alone is the integer 18, and T plus a
// literal moves a pointer. That is why the pieces further down begin with std::string(1, T).
const char T = '\t';

// The sound document that nearly all cases are edited from. It has three entries in name order:
// Bank with a url and one pair, Mail with one pair, and Zeta with nothing. The edits look for
// exact pieces of this text, tabs and line ends included, so a change here can move or break them.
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

// Changes the first match only, so replacing "</Entry>\n" touches Bank's end tag and no other. A
// piece that isn't found is a test failure, since the case would otherwise check the unedited
// document.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
	size_t at = text.find(from);
	EXPECT_NE(at, std::string::npos) << from;
	if (at != std::string::npos)
		text.replace(at, from.size(), to);
	return text;
}

// The search goes on behind the text just put in. Turning "\n" into "\r\n\r\n" would otherwise
// find its own new line ends and never finish.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
	for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
		text.replace(at, from.size(), to);
	return text;
}

// Puts the text ahead of the first match. As in Replace, a missing place is a failure and leaves
// the text as it was.
std::string Insert(std::string text, const std::string& before, const std::string& what)
{
	size_t at = text.find(before);
	EXPECT_NE(at, std::string::npos) << before;
	if (at != std::string::npos)
		text.insert(at, what);
	return text;
}

struct Case
{
	// Also the source of the test's name, so two labels in one list must still differ once
	// CaseName has replaced their blanks and signs.
	const char* what;
	// A std::string rather than a C string, because some files hold NUL bytes.
	std::string file;
	// What the user is told could not be taken; "" when nothing was lost.
	std::string report;
};

// GoogleTest finds this overload by the argument's type and prints the label for a parameter, not
// the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
	*os << c.what;
}

class StateRead : public testing::TestWithParam<Case>
{
};

// One body serves both lists. The whole sentence is compared, so a record too many fails just as a
// missing one does.
TEST_P(StateRead, RecordsExactlyWhatCouldNotBeTaken)
{
	const Case& c = GetParam();
	EXPECT_EQ(ReportOf(c.file), c.report) << c.file;
}

// GoogleTest takes only letters, digits and underscores in a name: "a > inside a quoted value"
// becomes "a___inside_a_quoted_value". The cast matters because isalnum is undefined for negative
// values.
std::string CaseName(const testing::TestParamInfo<Case>& info)
{
	std::string name;
	for (const char* p = info.param.what; *p; p++)
		name += isalnum((unsigned char)*p) ? *p : '_';
	return name;
}

// Files that lose nothing on reading: no alarm.
std::vector<Case> Harmless()
{
	std::string good = Good();
	std::string inOrder = Good();
	// Bank's entry exactly as Good() spells it. Replace has to find it in one piece to take it
	// out.
	std::string entries = "\t\t\t<Entry name = Bank url = http://bank.example>\n"
	                      "\t\t\t\t<key_value key = user value = alice></key_value>\n"
	                      "\t\t\t</Entry>\n";
	// Bank is taken from the front and put back behind Zeta, so the file's order is Mail, Zeta,
	// Bank.
	std::string reordered = Replace(good, entries, "");
	reordered = Insert(reordered, "\t\t</Entries>", entries);
	// The edits change the form but not what is kept. The escaped value reads back as the
	// original, since %62 is 6 * 16 + 2 = 98, the letter b. The case of the end tags drops the
	// first "</key_value>" altogether and puts a blank into the first "</Entry>". The one for the
	// State element takes away both its start and its end tag.
	return {
	    {"the document as the program writes it", good, ""},
	    {"a frame record another screen wrote", Replace(good, FRAME, "0.1 0.1 0.5 0.5 1"), ""},
	    {"no frame element", Replace(good, std::string("\t\t<frame>") + FRAME + "</frame>\n", ""),
	     ""},
	    {"two frame elements", Insert(good, "\t\t<Entries>", "\t\t<frame>0 0 1 1 0</frame>\n"), ""},
	    {"entries out of name order", reordered, ""},
	    {"another version", Replace(good, "version = 1.0", "version = 7.2"), ""},
	    {"no version", Replace(good, "<State version = 1.0>", "<State>"), ""},
	    {"no State element",
	     Replace(Replace(good, "<State version = 1.0>\n", ""), "</State>\n", ""), ""},
	    {"spaces for tabs", ReplaceAll(good, "\t", "  "), ""},
	    {"no line breaks or indentation", ReplaceAll(ReplaceAll(good, "\t", ""), "\n", ""), ""},
	    {"carriage returns and blank lines", ReplaceAll(good, "\n", "\r\n\r\n"), ""},
	    {"blanks inside the tags",
	     Replace(good, "<Entry name = Mail>", "<Entry   name  =   \"Mail\"  >"), ""},
	    {"end tags written another way",
	     Replace(Replace(good, "</key_value>", ""), "</Entry>", "</Entry >"), ""},
	    {"a value escaped that need not be",
	     Replace(good, "value = bob>", "value = %62ob escape = percent>"), ""},
	    {"an empty Entries element",
	     std::string("<State version = 1.0>\n\t<Window type = WnEntryWindow>\n\t\t<Entries>\n\t\t"
	                 "</Entries>\n\t</Window>\n</State>\n"),
	     ""},
	    {"an empty file", "", ""},
	    {"only blanks", " \t\r\n\n", ""},
	};
}

// The list's name becomes the prefix, as in
// Harmless/StateRead.RecordsExactlyWhatCouldNotBeTaken/an_empty_file, which can be used to run a
// single case.
INSTANTIATE_TEST_SUITE_P(Harmless, StateRead, testing::ValuesIn(Harmless()), CaseName);

// Files that lose something on reading, each said in the words the user is shown. Every one
// of them was flagged by the check that wrote the document again and compared it.
std::vector<Case> Damaged()
{
	std::string good = Good();
	// A second list behind the first in the same window. The report counts the three entries of
	// the first list, Bank, Mail and Zeta, and names the first of them.
	std::string twoLists =
	    Replace(good, std::string(1, T) + T + "</Entries>\n",
	            std::string(1, T) + T + "</Entries>\n" + T + T + "<Entries>\n" + T + T + T +
	                "<Entry name = Other>\n" + T + T + T + "</Entry>\n" + T + T + "</Entries>\n");
	// The NUL goes in front of Bank's key "user". The count and character form of insert is
	// needed, as a "\0" literal would be taken as an empty string. This one byte is expected to
	// leave three records: an attribute, a pair and a cut value.
	std::string nul = good;
	nul.insert(nul.find("user"), 1, '\0');
	// The offset 5 is the length of "Entry", so the NUL stands right behind the element's name and
	// the entry's own name is lost after it.
	std::string nulInTag = good;
	nulInTag.insert(nulInTag.find("Entry name = Mail") + 5, 1, '\0');
	std::string entriesEnd = std::string(1, T) + T + "</Entries>";
	// Some counts need working out. A window of another type loses 8 elements: the window, frame,
	// Entries, three entries and two pairs; its frame record is then the text outside the tags.
	// With extra before url, url isn't taken either, hence 2. A '>' in a quoted value ends the tag
	// there, and the rest becomes loose text. Without the first "</frame>", the record runs on to
	// the end tag of the frame inserted before "</Window>" and swallows the Entries element.
	return {
	    {"truncated inside an entry", good.substr(0, good.find("login")), "it ends too early"},
	    {"truncated after the window", good.substr(0, good.find("</State>")), "it ends too early"},
	    {"truncated inside the frame", good.substr(0, good.find("0.4301")), "it ends too early"},
	    {"a stray < between two entries",
	     Replace(good, std::string(1, T) + T + T + "<Entry name = Mail>",
	             std::string(1, T) + T + T + "<\n" + T + T + T + "<Entry name = Mail>"),
	     "2 elements it does not know (<?>)"},
	    {"one changed byte in an end tag", Replace(good, "</Entry>\n", "</Entrx>\n"),
	     "1 element it does not know (<Entry>)"},
	    {"an extra attribute before url",
	     Replace(good, "<Entry name = Bank url", "<Entry name = Bank extra = 1 url"),
	     "2 attributes it does not take (in Bank)"},
	    {"an attribute after url", Replace(good, "http://bank.example>", "http://b.example x = y>"),
	     "1 attribute it does not take (in Bank)"},
	    {"an attribute without a value",
	     Replace(good, "<Entry name = Mail>", "<Entry name = Mail url>"),
	     "1 attribute it does not take (in <Entry>)"},
	    {"two Entries elements in one window", twoLists,
	     "3 entries replaced by a second list of entries (Bank)"},
	    {"a NUL byte in a key", nul,
	     "1 attribute it does not take (in <key_value>), 1 pair without its key and value (in "
	     "Bank), 1 value cut short (in <key_value>)"},
	    {"a NUL byte in a tag", nulInTag, "1 value cut short (in <Entry>), 1 entry without a name"},
	    {"an unknown element", Insert(good, entriesEnd, "\t\t\t<Note>x</Note>\n"),
	     "1 element it does not know (<Note>), 1 place with text outside the tags"},
	    {"unknown elements outside the window",
	     Insert(good, "</State>", "\t<Group name = a>\n\t</Group>\n\t<Group>\n\t</Group>\n"),
	     "2 elements it does not know (<Group>)"},
	    {"not a state document at all", std::string(1 << 16, '\0'),
	     "1 place with text outside the tags"},
	    {"text that is no markup", "hello\n", "1 place with text outside the tags"},
	    {"text after the document", good + "more\n", "1 place with text outside the tags"},
	    {"an Entry without a name", Replace(good, "<Entry name = Zeta>", "<Entry>"),
	     "1 entry without a name"},
	    {"an Entry whose first attribute is not its name",
	     Replace(good, "<Entry name = Mail>", "<Entry title = Mail>"), "1 entry without a name"},
	    {"two entries of one name", Replace(good, "<Entry name = Mail>", "<Entry name = Bank>"),
	     "1 entry replaced by a later one of the same name (Bank)"},
	    {"a window of another type", Replace(good, "type = WnEntryWindow", "type = Other"),
	     "8 elements it does not know (<Window>), 1 place with text outside the tags"},
	    {"a pair without a key", Replace(good, "key = user value = alice", "value = alice"),
	     "1 pair without its key and value (in Bank)"},
	    {"a pair with a third attribute",
	     Replace(good, "value = alice>", "value = alice note = x>"),
	     "1 attribute it does not take (in Bank)"},
	    {"a > inside a quoted value", Replace(good, "value = alice>", "value = \"al>ice\">"),
	     "1 value cut short (in <key_value>), 1 place with text outside the tags"},
	    {"a NUL in an escaped value",
	     Replace(good, "value = bob>", "value = b%00ob escape = percent>"),
	     "1 value cut short (in <key_value>)"},
	    {"an attribute of the State element",
	     Replace(good, "version = 1.0>", "version = 1.0 locked = yes>"),
	     "1 attribute it does not take (in <State>)"},
	    {"an attribute of the Entries element", Replace(good, "<Entries>", "<Entries sorted = 1>"),
	     "1 attribute it does not take (in <Entries>)"},
	    {"attributes on an end tag", Replace(good, "</Entry>\n", "</Entry note = x y = 2>\n"),
	     "2 attributes it does not take (in </Entry>)"},
	    {"an attribute on the window's end tag", Replace(good, "</Window>", "</Window x = 1>"),
	     "1 attribute it does not take (in </Window>)"},
	    {"an element inside an entry", Insert(good, "\t\t\t</Entry>", "\t\t\t\t<note>x</note>\n"),
	     "1 element it does not know (<note>), 1 place with text outside the tags"},
	    {"a frame record without its end tag",
	     Insert(Replace(good, "</frame>", ""), "\t</Window>", "\t\t<frame>1 1 1 1 0</frame>\n"),
	     "1 element it does not know (<Entries>)"},
	};
}

INSTANTIATE_TEST_SUITE_P(Damaged, StateRead, testing::ValuesIn(Damaged()), CaseName);

// A read error has words of its own, apart from those for a file that merely ends too early. It
// counts as a loss but not as a shortage.
TEST(StateCheck, AFailedReadIsTold)
{
	BrokenReadIO io;
	std::string good = Good();
	io.Write(good.data(), good.size());
	// Writing leaves the position at the end, so without this the reader would begin behind the
	// document.
	io.Seek(0, SEEK_SET);
	StateWindows state;
	state.Read(&io);
	EXPECT_EQ(state.Described(), "the rest of it could not be read");
	EXPECT_TRUE(state.Report().Lost());
	EXPECT_FALSE(state.Report().Shortage());
}

// The words, whatever the counts and places.
TEST(StateCheck, TheWordsCountAndNameTheFirstPlace)
{
	WnReadReport report;
	char text[256];
	EXPECT_EQ(report.Describe(text, sizeof(text)), 0u);
	EXPECT_STREQ(text, "");
	EXPECT_FALSE(report.Lost());

	// The last argument of the second call is a count: 1 + 2 gives the "3 elements" below. The
	// place shown stays <Group>, the first one recorded.
	report.AddInTag(WnReadReport::kElement, "Group", 5);
	report.AddInTag(WnReadReport::kElement, "Other", 5, 2);
	// Control bytes are not shown as they are; a long name is cut where a character begins.
	std::string name = "line\nbreak" + std::string(23, 'x') + "\xc3\xa9" + "tail";
	// "line?break" and 23 x make 33 bytes, and the two-byte character comes next. A cut one byte
	// later would split it, so the shown name ends before it.
	report.AddInEntry(WnReadReport::kReplaced, name.data(), name.size());
	// Recorded twice, the second time with an entry, yet the words expected are a single "it ends
	// too early" without count or place.
	report.Add(WnReadReport::kCutShort);
	report.AddInEntry(WnReadReport::kCutShort, "Bank", 4);
	std::string expected = "3 elements it does not know (<Group>), 1 entry replaced by a later "
	                       "one of the same name (line?break" +
	                       std::string(23, 'x') + "...), it ends too early";
	EXPECT_EQ(report.Describe(text, sizeof(text)), expected.size());
	EXPECT_EQ(std::string(text), expected);
	EXPECT_TRUE(report.Lost());

	// Cut to the room given, counted whole.
	char small[10];
	// Ten bytes hold nine characters and the NUL, "3 element". The return value is still the full
	// length, as with snprintf, so a caller can tell that the text was cut.
	EXPECT_EQ(report.Describe(small, sizeof(small)), expected.size());
	EXPECT_STREQ(small, "3 element");

	// A shortage by itself must not make the file count as damaged.
	WnReadReport shortage;
	shortage.AddShortage();
	EXPECT_TRUE(shortage.Shortage());
	EXPECT_FALSE(shortage.Lost());
}

// Random collections with every byte that makes the writer escape, written and read back as
// the program does: nothing of a file the program wrote is ever recorded as lost.
TEST(StateCheck, NoFileTheProgramWritesIsEverFlagged)
{
	static const char alphabet[] = " \t\r\n\"><=%aZ/x0\x01\xff";
	// The fixed seed lets a failing file come up again on the next run with the same library.
	std::mt19937 random(8);
	std::uniform_int_distribution<int> length(0, 8);
	// sizeof counts the literal's closing NUL, so the last usable index is sizeof - 2: 16
	// characters, 0 to 15. A NUL must not be picked, because the texts are passed on as C strings
	// and would end there.
	std::uniform_int_distribution<int> pick(0, sizeof(alphabet) - 2);
	auto text = [&] {
		std::string t;
		for (int n = length(random); n > 0; n--)
			t += alphabet[pick(random)];
		return t;
	};
	for (int file = 0; file < 300; file++) {
		StateWindows state;
		// One window as a rule, and two in about one file of eight.
		for (int windows = 1 + (random() % 8 == 0); windows > 0; windows--) {
			WnEntryCollection* entries = state.AddWindow();
			ASSERT_NE(entries, nullptr);
			// Between 0 and 11 entries, so empty lists occur. Names may be empty or come up twice,
			// and a later entry then replaces the earlier one before the file is written.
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
		// An assertion, so the run stops at the first file flagged and prints it whole.
		ASSERT_EQ(ReportOf(written), "") << "file " << file << ":\n" << written;
	}
}

} // namespace
