#ifndef WN_PASSWORD_GENERATOR_H
#define WN_PASSWORD_GENERATOR_H

#include <SupportDefs.h>

#include <stddef.h>

// Makes random passwords from the kernel's generator (libsodium's randombytes_uniform): a
// length from kMinLength to kMaxLength and the kinds of character to use, each chosen kind
// present at least once. Also the small settings text that remembers the choice.
class WnPasswordGenerator
{
public:
	enum Kind
	{
		LOWER = 1,  // a to z
		UPPER = 2,  // A to Z
		DIGITS = 4, // 0 to 9
		SYMBOLS = 8 // printable ASCII punctuation
	};
	static constexpr uint32 kAllKinds = LOWER | UPPER | DIGITS | SYMBOLS;
	static constexpr int32 kMinLength = 8;
	static constexpr int32 kMaxLength = 128;
	static constexpr int32 kDefaultLength = 20;

	WnPasswordGenerator();

	void SetLength(int32 length) { fLength = length; }
	int32 Length() const { return fLength; }
	void SetKinds(uint32 kinds) { fKinds = kinds; }
	uint32 Kinds() const { return fKinds; }

	// B_OK when a password can be made; B_BAD_VALUE for a length out of range, B_NO_INIT
	// for no kind of character.
	status_t Check() const;
	// A new password of Length() characters and a NUL in out, which holds at least
	// Length() + 1 bytes. Check()'s status when it cannot be made.
	status_t Generate(char* out, size_t size) const;

	// The settings as a few lines of text ("length 20", "kinds lower upper digits symbols");
	// a new malloc'd string, or NULL.
	char* SettingsText() const;
	// Takes what of the text is good: a missing or broken line keeps what is set.
	void ReadSettings(const char* text, size_t length);

	static const char* Characters(Kind kind);

private:
	int32 fLength;
	uint32 fKinds;
};

#endif
