// Finding entries by typed text in any case, and the key words that hide a value.
#include <gtest/gtest.h>

#include "WnEntry.h"
#include "WnEntryFilter.h"
#include "WnSecretKey.h"
#include "WnTextFold.h"

#include <string>

namespace {

// The buffer gets MaxFoldedLength bytes before the fold and is then cut to the length Fold
// returns, so the expectations see only bytes that were written. Lengths are passed throughout, so
// a zero byte inside the text doesn't end it.
std::string Fold(const std::string& text)
{
	std::string out(WnTextFold::MaxFoldedLength(text.size()), '\0');
	out.resize(WnTextFold::Fold(text.data(), text.size(), &out[0]));
	return out;
}

struct FoldCase
{
	const char* upper;
	const char* lower;
};

class FoldPairs : public testing::TestWithParam<FoldCase>
{
};

// Both sides are folded, since the lower-case text need not be its own folded form: οδος ends in
// ς, which has to fold to the same letter as σ. The second expectation requires that folding a
// folded text changes nothing.
TEST_P(FoldPairs, FoldToTheSameText)
{
	EXPECT_EQ(Fold(GetParam().lower), Fold(GetParam().upper)) << GetParam().upper;
	EXPECT_EQ(Fold(GetParam().lower), Fold(Fold(GetParam().lower))) << "folding twice";
}

// Beside plain pairs there are a title-case letter (ǅ), a letter paired with itself (ჲ), four-byte
// letters (𐐀) and one whose lower case is longer in UTF-8: Ⱥ takes two bytes, ⱥ three.
INSTANTIATE_TEST_SUITE_P(Scripts, FoldPairs,
                         testing::Values(FoldCase{"MAIL", "mail"}, FoldCase{"ÄÖÜ ÉÈ Ÿ", "äöü éè ÿ"},
                                         FoldCase{"ŁÓDŹ ĞÜŞ", "łódź ğüş"},
                                         FoldCase{"ΣΟΦΙΑ", "σοφια"}, FoldCase{"ΟΔΟΣ", "οδος"},
                                         FoldCase{"ς", "σ"}, FoldCase{"МОСКВА ЁЖ", "москва ёж"},
                                         FoldCase{"ՀԱՅ", "հայ"}, FoldCase{"ჲ", "ჲ"},
                                         FoldCase{"ǅ", "ǆ"}, FoldCase{"Ǆ", "ǆ"}, FoldCase{"ẞ", "ß"},
                                         FoldCase{"ſ", "s"}, FoldCase{"ＢＡＮＫ", "ｂａｎｋ"},
                                         FoldCase{"Ⱥ", "ⱥ"}, FoldCase{"𐐀𐐁", "𐐨𐐩"},
                                         FoldCase{"Ꭰ", "ꭰ"}));

TEST(TextFold, KeepsWhatHasNoCase)
{
	EXPECT_EQ("123 -_/?", Fold("123 -_/?"));
	EXPECT_EQ("日本語 ✓", Fold("日本語 ✓"));
	// Pins the direction of the fold: comparing two folded texts, as the pairs do, would not tell
	// lower case from upper case.
	EXPECT_EQ("mail", Fold("mail"));
	// Different letters stay different: a folding that merged them would find wrong entries.
	EXPECT_NE(Fold("i"), Fold("ı"));
	EXPECT_NE(Fold("a"), Fold("а")); // Latin and Cyrillic
}

// Bytes that form no valid UTF-8 must come through unchanged and in place, while ASCII letters
// next to them still fold: the A before a lone lead byte becomes a, and the Z after a stray
// continuation byte becomes z.
TEST(TextFold, KeepsBytesThatAreNotUtf8)
{
	// The explicit lengths matter for the text with a zero byte: without the 3, the string would
	// end after x.
	const std::string cases[] = {
	    std::string("\xFF\xFE", 2),      std::string("A\xC3", 2), std::string("\xC0\xAF", 2),
	    std::string("\xED\xA0\x80", 3), // a surrogate
	    std::string("\xF4\x90\x80\x80"), std::string("\x80Z", 2), std::string("x\0Y", 3)};
	const std::string folded[] = {std::string("\xFF\xFE", 2),      std::string("a\xC3", 2),
	                              std::string("\xC0\xAF", 2),      std::string("\xED\xA0\x80", 3),
	                              std::string("\xF4\x90\x80\x80"), std::string("\x80z", 2),
	                              std::string("x\0y", 3)};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
		EXPECT_EQ(folded[i], Fold(cases[i])) << "case " << i;
}

TEST(TextFold, EveryTwoByteLetterThatGrowsFitsTheBound)
{
	// Ⱥ and Ȿ fold to three-byte letters: a text of nothing else is the worst case.
	std::string text;
	for (int i = 0; i < 1000; i++)
		text += i % 2 ? "Ⱥ" : "Ⱦ";
	// The 1000 letters take 2000 bytes and fold to 3000, so the bound asked for 2000 bytes must be
	// at least 3000.
	std::string out(WnTextFold::MaxFoldedLength(text.size()), '\0');
	size_t length = WnTextFold::Fold(text.data(), text.size(), &out[0]);
	EXPECT_EQ(3000u, length);
	EXPECT_LE(length, WnTextFold::MaxFoldedLength(text.size()));
}

// The caller owns the entry and deletes it. A NULL url or key leaves that part unset, and value is
// used only together with a key.
WnEntry* MakeEntry(const char* name, const char* url, const char* key, const char* value)
{
	WnEntry* entry = new WnEntry();
	entry->SetName(name);
	if (url != NULL)
		entry->SetUrl(url);
	if (key != NULL)
		entry->AddKeyValue(key, value);
	return entry;
}

struct FilterCase
{
	const char* text;
	bool matches;
};

class EntryFilterCases : public testing::TestWithParam<FilterCase>
{
};

// The entry's only value is Geheim99, so the text "geheim" must find nothing although it would
// match there in any case. SetText has to succeed for every text, NULL included.
TEST_P(EntryFilterCases, FindTheTextInNameUrlOrKeyButNeverInAValue)
{
	WnEntry* entry =
	    MakeEntry("Straßenbahn Zürich", "https://VBZ.ch/login", "Kundennummer", "Geheim99");
	WnEntryFilter filter;
	ASSERT_EQ(B_OK, filter.SetText(GetParam().text));
	EXPECT_EQ(GetParam().matches, filter.Matches(entry)) << GetParam().text;
	delete entry;
}

// Empty and NULL texts match every entry. ENBA lies in the middle of a word, so a match need not
// start one. Folding keeps accents, so "zur" misses Zürich, and "bahn zürich!" fails on its last
// character alone.
INSTANTIATE_TEST_SUITE_P(Texts, EntryFilterCases,
                         testing::Values(FilterCase{"", true}, FilterCase{NULL, true},
                                         FilterCase{"ENBA", true}, FilterCase{"ZÜR", true},
                                         FilterCase{"zür", true}, FilterCase{"vbz.CH", true},
                                         FilterCase{"NUMMER", true}, FilterCase{"geheim", false},
                                         FilterCase{"zur", false}, FilterCase{"\xFF", false},
                                         FilterCase{"bahn zürich!", false}));

TEST(EntryFilter, TakesAnyBytesAndAnyLength)
{
	WnEntry* entry = MakeEntry(std::string(20000, 'a').c_str(), NULL, "\xC3", "v");
	WnEntryFilter filter;
	ASSERT_EQ(B_OK, filter.SetText(std::string(10000, 'A').c_str()));
	EXPECT_TRUE(filter.Matches(entry));
	// The added b occurs nowhere in the name, so every possible start agrees for 10000 letters and
	// fails on the last one.
	ASSERT_EQ(B_OK, filter.SetText(std::string(10000, 'A').append("b").c_str()));
	EXPECT_FALSE(filter.Matches(entry));
	// Half of a two-byte letter is still looked for as a byte, and found in the key that consists
	// of it.
	ASSERT_EQ(B_OK, filter.SetText("\xC3"));
	EXPECT_TRUE(filter.Matches(entry));
	delete entry;
}

// A filter narrows another when its text contains the other's in any case, since whatever matches
// "ban" then also matches "ba". The place doesn't matter: "an" is the end of "ban", not its start.
// A filter without text is narrowed by "ba", but not the other way round.
TEST(EntryFilter, TypingOnNarrowsDeletingDoesNot)
{
	WnEntryFilter none, ba, ban, an, xy;
	ba.SetText("BA");
	ban.SetText("ban");
	an.SetText("an");
	xy.SetText("xy");
	EXPECT_TRUE(ban.Narrows(ba));
	EXPECT_TRUE(ban.Narrows(an));
	EXPECT_TRUE(ba.Narrows(none));
	EXPECT_FALSE(ba.Narrows(ban));
	EXPECT_FALSE(none.Narrows(ba));
	EXPECT_FALSE(xy.Narrows(ba));
}

struct KeyCase
{
	const char* key;
	bool secret;
};

class SecretKeys : public testing::TestWithParam<KeyCase>
{
};

TEST_P(SecretKeys, AreTheKeysThatHoldASecretWord)
{
	EXPECT_EQ(GetParam().secret, WnSecretKey::NamesSecret(GetParam().key)) << GetParam().key;
}

// A secret word counts anywhere inside the key and in any case, so SPINNER is secret because of
// its "pin". It must be unbroken, which is why "p-a-s-s" and "ke y" are not. Empty and NULL keys
// name no secret.
INSTANTIATE_TEST_SUITE_P(Keys, SecretKeys,
                         testing::Values(KeyCase{"password", true}, KeyCase{"Password", true},
                                         KeyCase{"PASSWD", true}, KeyCase{"pass", true},
                                         KeyCase{"PIN code", true}, KeyCase{"Secret answer", true},
                                         KeyCase{"otp", true}, KeyCase{"TOTP", true},
                                         KeyCase{"API token", true}, KeyCase{"Recovery-Key", true},
                                         KeyCase{"wifipassphrase", true}, KeyCase{"SPINNER", true},
                                         KeyCase{"user", false}, KeyCase{"User name", false},
                                         KeyCase{"e-mail", false}, KeyCase{"Account", false},
                                         KeyCase{"", false}, KeyCase{NULL, false},
                                         KeyCase{"p-a-s-s", false}, KeyCase{"ke y", false}));

} // namespace
