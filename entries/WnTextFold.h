#ifndef WN_TEXT_FOLD_H
#define WN_TEXT_FOLD_H

#include <SupportDefs.h>

#include <stddef.h>

// Case folding of UTF-8 text, so that texts are compared without regard to case: every letter
// that has a case folds to one form (Unicode's simple case folding: "A" and "a", "Ä" and "ä",
// "Σ", "σ" and "ς" alike). Bytes that are not well-formed UTF-8 are kept as they are, so any
// bytes can be folded and compared.
class WnTextFold
{
public:
	// The folded form of one code point.
	static uint32 FoldCodePoint(uint32 codePoint);

	// Folds length bytes of text into out, which holds at least MaxFoldedLength(length) bytes;
	// the folded length. No NUL is added.
	static size_t Fold(const char* text, size_t length, char* out);
	static size_t MaxFoldedLength(size_t length);

private:
	// Reads one well-formed UTF-8 character at text; its length, or 0 when the byte there does
	// not begin one.
	static size_t Decode(const unsigned char* text, size_t length, uint32* codePoint);
	static size_t Encode(uint32 codePoint, char* out);
};

#endif
