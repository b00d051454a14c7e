// Generated passwords: their length, the kinds they hold (each chosen one at least once, no
// other), that each is new, the lengths and kinds refused, and the remembered settings.
#include <gtest/gtest.h>

#include "WnPasswordGenerator.h"

#include <set>
#include <stdlib.h>
#include <string.h>
#include <string>

namespace {

typedef WnPasswordGenerator G;

// Ors together the bit of each kind that has a character in the password: "aB3" gives LOWER, UPPER
// and DIGITS. A character of no kind adds no bit; the count of 94 different characters further
// down would show one.
uint32 KindsIn(const std::string& password)
{
	uint32 kinds = 0;
	for (char c : password) {
		for (G::Kind kind : {G::LOWER, G::UPPER, G::DIGITS, G::SYMBOLS}) {
			// strchr also finds the terminating zero, so a zero byte would count as every kind.
			// Make builds its string from a C string, which holds none.
			if (strchr(G::Characters(kind), c) != NULL)
				kinds |= kind;
		}
	}
	return kinds;
}

std::string Make(int32 length, uint32 kinds)
{
	G generator;
	generator.SetLength(length);
	generator.SetKinds(kinds);
	// Room for the longest password and its terminating zero, so the buffer is not what makes
	// Generate refuse.
	char out[G::kMaxLength + 1];
	if (generator.Generate(out, sizeof(out)) != B_OK)
		return "(refused)";
	return out;
}

TEST(PasswordGenerator, EveryChosenKindAndNoOtherAtEveryLengthAndChoice)
{
	// The shortest length with all four kinds is where a kind is most often missing by
	// chance; many runs of each make a generator that forgets one fail.
	for (uint32 kinds = 1; kinds <= G::kAllKinds; kinds++) {
		// 8 and 128 are the ends of the range taken. Of 8 characters drawn freely from all 94,
		// about 41 in 100 passwords would hold no digit, (84/94)^8, so 200 runs find a generator
		// that leaves the kinds to chance.
		for (int32 length : {8, 9, 20, 128}) {
			for (int run = 0; run < 200; run++) {
				std::string password = Make(length, kinds);
				ASSERT_EQ((size_t)length, password.size()) << kinds;
				// Equality checks both sides at once: a chosen kind that is missing and a kind
				// that was not chosen.
				ASSERT_EQ(kinds, KindsIn(password)) << password << " kinds " << kinds;
			}
		}
	}
}

TEST(PasswordGenerator, DefaultsAreTwentyCharactersOfAllFourKinds)
{
	G generator;
	EXPECT_EQ(20, generator.Length());
	EXPECT_EQ(G::kAllKinds, generator.Kinds());
	// Exactly 20 characters and the terminating zero, the smallest buffer that must be enough.
	char out[21];
	ASSERT_EQ(B_OK, generator.Generate(out, sizeof(out)));
	EXPECT_EQ(20u, strlen(out));
	EXPECT_EQ(G::kAllKinds, KindsIn(out));
}

TEST(PasswordGenerator, EachPasswordIsNewAndEveryCharacterTurnsUp)
{
	std::set<std::string> seen;
	std::set<char> characters;
	for (int run = 0; run < 2000; run++) {
		std::string password = Make(20, G::kAllKinds);
		// insert gives false in second when the set already holds the password.
		EXPECT_TRUE(seen.insert(password).second) << password;
		characters.insert(password.begin(), password.end());
	}
	// 26 + 26 + 10 + 32: all of them in 40,000 draws, unless some are never drawn.
	EXPECT_EQ(94u, characters.size());
}

TEST(PasswordGenerator, RefusesLengthsOutOfRangeAndNoKindAndASmallBuffer)
{
	G generator;
	// A bad length is told as B_BAD_VALUE, and a choice of no kind, or of a bit that is no kind,
	// as B_NO_INIT. The last two rows are the ends of the range and must pass.
	const struct
	{
		int32 length;
		uint32 kinds;
		status_t status;
	} cases[] = {{7, G::kAllKinds, B_BAD_VALUE},
	             {129, G::kAllKinds, B_BAD_VALUE},
	             {0, G::LOWER, B_BAD_VALUE},
	             {-20, G::LOWER, B_BAD_VALUE},
	             {20, 0, B_NO_INIT},
	             {20, 16, B_NO_INIT},
	             {8, G::SYMBOLS, B_OK},
	             {128, G::DIGITS, B_OK}};
	for (const auto& c : cases) {
		generator.SetLength(c.length);
		generator.SetKinds(c.kinds);
		EXPECT_EQ(c.status, generator.Check()) << c.length << " " << c.kinds;
		// Larger than any password here, so only the settings can cause a refusal. The text in it
		// shows that a refused call writes nothing.
		char out[200] = "untouched";
		EXPECT_EQ(c.status, generator.Generate(out, sizeof(out)));
		if (c.status != B_OK) {
			EXPECT_STREQ("untouched", out);
		}
	}
	// The loop leaves a length of 128 behind. These settings are good by themselves, so the
	// buffer, one byte short of 21, is the only cause left.
	generator.SetLength(20);
	generator.SetKinds(G::LOWER);
	char small[20];
	EXPECT_EQ(B_BAD_VALUE, generator.Generate(small, sizeof(small)));
}

TEST(PasswordGenerator, SettingsTextReadsBackAsItWasSet)
{
	G generator;
	generator.SetLength(33);
	generator.SetKinds(G::UPPER | G::SYMBOLS);
	// The text belongs to the caller, who releases it with free.
	char* text = generator.SettingsText();
	ASSERT_NE(text, nullptr);
	EXPECT_STREQ("length 33\nkinds upper symbols\n", text);
	// A new generator starts with 20 and all kinds, so 33 and the two kinds can only come from the
	// text.
	G read;
	read.ReadSettings(text, strlen(text));
	EXPECT_EQ(33, read.Length());
	EXPECT_EQ(G::UPPER | G::SYMBOLS, read.Kinds());
	free(text);
}

struct SettingsCase
{
	const char* text;
	// What the generator must hold after reading: the value from the text, or the default where
	// its line was not taken.
	int32 length;
	uint32 kinds;
};

class GeneratorSettings : public testing::TestWithParam<SettingsCase>
{
};

// A broken line keeps the default it would have set: a damaged file never stops the dialog.
TEST_P(GeneratorSettings, KeepWhatIsGoodOfTheText)
{
	G generator;
	generator.ReadSettings(GetParam().text, strlen(GetParam().text));
	EXPECT_EQ(GetParam().length, generator.Length()) << GetParam().text;
	EXPECT_EQ(GetParam().kinds, generator.Kinds()) << GetParam().text;
}

// Each line stands alone: "length 7" is refused and leaves 20, yet "kinds lower" after it is
// taken. Within a line it is all or nothing: "kinds lower emoji" keeps all four kinds, not just
// lower. Two blanks between words and a last line without a newline are accepted, and unreadable
// bytes spoil only their own line.
INSTANTIATE_TEST_SUITE_P(Texts, GeneratorSettings,
                         testing::Values(SettingsCase{"", 20, G::kAllKinds},
                                         SettingsCase{"length 8\nkinds digits", 8, G::DIGITS},
                                         SettingsCase{"kinds lower  digits\nlength 128\n", 128,
                                                      G::LOWER | G::DIGITS},
                                         SettingsCase{"length 7\nkinds lower\n", 20, G::LOWER},
                                         SettingsCase{"length 129\n", 20, G::kAllKinds},
                                         SettingsCase{"length 99999999999\n", 20, G::kAllKinds},
                                         SettingsCase{"length -9\n", 20, G::kAllKinds},
                                         SettingsCase{"length 2x\n", 20, G::kAllKinds},
                                         SettingsCase{"kinds\n", 20, G::kAllKinds},
                                         SettingsCase{"kinds lower emoji\n", 20, G::kAllKinds},
                                         SettingsCase{"kindsupper\n", 20, G::kAllKinds},
                                         SettingsCase{"\xFF\xFE\nlength 30", 30, G::kAllKinds}));

} // namespace
