// The one-pass split that also finds the tag's end against the split of a text whose end is
// known: the same name, pairs and decoded values, the same end, and nothing touched when the
// text runs into the end of what is held.

#include <gtest/gtest.h>
#include <random>
#include <string>

#include "ITagSplit.h"

namespace {

// The name and pairs as one line, for comparing and for showing.
std::string shown(const ITagSplit& split)
{
	std::string out = "[" + std::string(split.Name().text, split.Name().length) + "]";
	for (int32 i = 0; i < split.CountPairs(); i++) {
		out += " [" + std::string(split.KeyAt(i).text, split.KeyAt(i).length) + "|" +
		       std::string(split.ValueAt(i).text, split.ValueAt(i).length) + "]";
	}
	return out;
}

// What the reader looks for in a tag, the escaped form's pieces and runs longer than a step.
std::string random_tag(std::mt19937& random)
{
	static const char* pieces[] = {
	    " ",        "\t",  "\r",  "\n",  "=", "\"", ">",   " = ",    "a",       "bc",
	    "defghijk", "key", "%20", "%3E", "%", "%0", "%00", "escape", "percent", " escape = percent",
	    "\"x y\"",  "= =", "  ",
	};
	const int count = sizeof(pieces) / sizeof(pieces[0]);
	std::string text;
	int length = (int)(random() % 24);
	for (int i = 0; i < length; i++)
		text += pieces[random() % count];
	return text;
}

// Splits text, which holds what was read so far, both ways; false at the first difference. The
// one-pass split is the one kept from tag to tag by its caller.
bool same_split(ITagSplit& once, const std::string& text)
{
	const std::string stop(8, '>');
	std::string held = text + stop;
	int32 length = once.SplitTag(&held[0], held.data() + text.size());

	size_t close = text.find('>');
	if (close == std::string::npos) {
		// The text may go on past what is held: it is left as it was.
		EXPECT_EQ(-1, length) << "text: " << text;
		EXPECT_EQ(text + stop, held) << "text: " << text;
		return !testing::Test::HasFailure();
	}
	std::string copy = text.substr(0, close);
	ITagSplit known;
	known.Split(&copy[0], (uint32)copy.size(), true);
	EXPECT_EQ((int32)close, length) << "text: " << text;
	EXPECT_EQ(shown(known), shown(once)) << "text: " << text;
	return !testing::Test::HasFailure();
}

} // namespace

TEST(TagSplit, OnePassGivesWhatASplitOfTheKnownTextGives)
{
	const char* cases[] = {
	    "",
	    ">",
	    "a>",
	    " >",
	    "key_value key = user value = jo>",
	    "Entry name = \"a b\" url = https://x/>",
	    "t k = \">",
	    "t k = \"",
	    "t k = \"\"\"",
	    "t k = \"v>w\">",
	    "t k =v>",
	    "t k= v>",
	    "t k = = v>",
	    "t k\t=\r\"q\" z = 1>",
	    "t k = >",
	    "t k =>",
	    "t k>",
	    "t k = %3E escape = percent>",
	    "t k = %3E%00%2 escape = percent>",
	    "t k = %3E escape = percent x = y>",
	    "t k = %20 escape = percent",
	    "t a = 1 b = 2 c = 3 d = 4 e = 5 f = 6 g = 7 h = 8 i = %20 escape = percent",
	    "t a = 1 b = 2 c = 3 d = 4 e = 5 f = 6 g = 7 h = 8 i = 9 j = 10>",
	    "/t>",
	};
	ITagSplit once;
	for (const char* text : cases)
		EXPECT_TRUE(same_split(once, text)) << "text: " << text;

	std::mt19937 random(20261224);
	for (int i = 0; i < 20000; i++) {
		std::string text = random_tag(random);
		if (!same_split(once, text)) {
			ADD_FAILURE() << "random text " << i;
			return;
		}
	}
}
