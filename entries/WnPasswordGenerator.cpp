/*
 * Draws random passwords from a chosen length and set of character kinds, and turns that choice
 * into text and back. The table kKindWords drives all of it: its order is the order of the pool,
 * of the guaranteed characters and of the words in the settings. The setters store any value;
 * Check judges the choice, and Generate calls it before it writes anything.
 */
#include "WnPasswordGenerator.h"

#include <sodium.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char kLower[] = "abcdefghijklmnopqrstuvwxyz";
static const char kUpper[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
static const char kDigits[] = "0123456789";
static const char kSymbols[] = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

static const struct
{
	WnPasswordGenerator::Kind kind;
	const char* word;
} kKindWords[] = {{WnPasswordGenerator::LOWER, "lower"},
                  {WnPasswordGenerator::UPPER, "upper"},
                  {WnPasswordGenerator::DIGITS, "digits"},
                  {WnPasswordGenerator::SYMBOLS, "symbols"}};

WnPasswordGenerator::WnPasswordGenerator() : fLength(kDefaultLength), fKinds(kAllKinds) {}

const char* WnPasswordGenerator::Characters(Kind kind)
{
	switch (kind) {
	case LOWER:
		return kLower;
	case UPPER:
		return kUpper;
	case DIGITS:
		return kDigits;
	case SYMBOLS:
		return kSymbols;
	}
	return "";
}

status_t WnPasswordGenerator::Check() const
{
	if (fLength < kMinLength || fLength > kMaxLength)
		return B_BAD_VALUE;
	// Bits outside kAllKinds count as no kind, so kinds of 16 alone are refused here, where the
	// pool would otherwise stay empty.
	if ((fKinds & kAllKinds) == 0)
		return B_NO_INIT;
	return B_OK;
}

status_t WnPasswordGenerator::Generate(char* out, size_t size) const
{
	status_t status = Check();
	if (status != B_OK)
		return status;
	if (out == NULL || size < (size_t)fLength + 1)
		return B_BAD_VALUE;
	if (sodium_init() < 0)
		return B_ERROR;

	// Every character drawn from all chosen kinds alike; then one position per chosen kind,
	// each a different one, gets a character of that kind, so that each kind is there.
	char pool[128];
	// All four kinds together come to 26 + 26 + 10 + 32 = 94 characters, which fits the pool's
	// 128. The pool has no NUL; poolLength marks its end.
	size_t poolLength = 0;
	for (const auto& kindWord : kKindWords) {
		if ((fKinds & kindWord.kind) == 0)
			continue;
		const char* characters = Characters(kindWord.kind);
		memcpy(pool + poolLength, characters, strlen(characters));
		poolLength += strlen(characters);
	}
	for (int32 i = 0; i < fLength; i++)
		out[i] = pool[randombytes_uniform((uint32_t)poolLength)];

	int32 positions[4];
	int32 taken = 0;
	for (const auto& kindWord : kKindWords) {
		if ((fKinds & kindWord.kind) == 0)
			continue;
		int32 position;
		bool free;
		// Draws again until the position is a new one, as a later kind would otherwise overwrite
		// the character placed for an earlier one. This must come to an end: at most 3 positions
		// are taken before a draw, and Check ensures a length of at least 8.
		do {
			position = (int32)randombytes_uniform((uint32_t)fLength);
			free = true;
			for (int32 j = 0; j < taken; j++)
				free = free && positions[j] != position;
		} while (!free);
		positions[taken++] = position;
		const char* characters = Characters(kindWord.kind);
		out[position] = characters[randombytes_uniform((uint32_t)strlen(characters))];
	}
	out[fLength] = '\0';
	sodium_memzero(pool, sizeof(pool));
	return B_OK;
}

char* WnPasswordGenerator::SettingsText() const
{
	char kinds[64] = "";
	for (const auto& kindWord : kKindWords) {
		if ((fKinds & kindWord.kind) == 0)
			continue;
		if (kinds[0] != '\0')
			strcat(kinds, " ");
		strcat(kinds, kindWord.word);
	}
	char text[128];
	snprintf(text, sizeof(text), "length %d\nkinds %s\n", (int)fLength, kinds);
	return strdup(text);
}

// The kind a word of the settings names; 0 for none.
static uint32 kind_named(const char* word, size_t length)
{
	for (const auto& kindWord : kKindWords) {
		if (strlen(kindWord.word) == length && memcmp(word, kindWord.word, length) == 0)
			return kindWord.kind;
	}
	return 0;
}

void WnPasswordGenerator::ReadSettings(const char* text, size_t length)
{
	if (text == NULL)
		return;
	const char* end = text + length;
	for (const char* line = text; line < end;) {
		const char* lineEnd = (const char*)memchr(line, '\n', end - line);
		if (lineEnd == NULL)
			lineEnd = end;
		size_t lineLength = lineEnd - line;
		// Seven characters for the word and its blank leave one to three digits, enough for
		// kMaxLength and too few to overflow value. "length 20" is 9 long and gives 2, then 20.
		if (lineLength > 7 && lineLength <= 10 && memcmp(line, "length ", 7) == 0) {
			int32 value = 0;
			bool digits = true;
			for (const char* c = line + 7; c < lineEnd; c++) {
				digits = digits && *c >= '0' && *c <= '9';
				// A character that is no digit spoils value, but digits is then false and the
				// result is not used.
				value = value * 10 + (*c - '0');
			}
			if (digits && value >= kMinLength && value <= kMaxLength)
				fLength = value;
		} else if (lineLength >= 5 && memcmp(line, "kinds", 5) == 0 &&
		           (lineLength == 5 || line[5] == ' ')) {
			uint32 kinds = 0;
			bool good = true;
			for (const char* word = line + 5; word < lineEnd;) {
				while (word < lineEnd && *word == ' ')
					word++;
				const char* wordEnd = word;
				while (wordEnd < lineEnd && *wordEnd != ' ')
					wordEnd++;
				if (wordEnd > word) {
					uint32 kind = kind_named(word, wordEnd - word);
					good = good && kind != 0;
					kinds |= kind;
				}
				word = wordEnd;
			}
			// One unknown word drops the whole line, so a choice is never taken in part; a line
			// without words leaves the kinds as they are.
			if (good && kinds != 0)
				fKinds = kinds;
		}
		// After a last line without a line break this lies beyond end, which stops the loop.
		line = lineEnd + 1;
	}
}
