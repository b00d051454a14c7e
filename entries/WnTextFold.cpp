/*
 * Folds UTF-8 text for comparison without regard to case, keeping no state between calls. Fold
 * walks the bytes: ASCII is handled on the spot, while other characters pass through Decode, a
 * binary search of the run table and Encode. A byte that begins no well-formed character is copied
 * unchanged.
 */
#include "WnTextFold.h"

#include <string.h>

namespace {

// Code points first, first + step and so on up to last fold by adding delta. The binary search
// needs the runs sorted by first.
struct FoldRun
{
	uint32 first;
	uint32 last;
	int32 delta;
	uint32 step;
};

const FoldRun kRuns[] = {
#include "WnFoldTable.inc"
};

const size_t kRunCount = sizeof(kRuns) / sizeof(kRuns[0]);

} // namespace

uint32 WnTextFold::FoldCodePoint(uint32 codePoint)
{
	if (codePoint < 0x80)
		return codePoint >= 'A' && codePoint <= 'Z' ? codePoint + 32 : codePoint;
	// The last run that begins at or before the code point.
	size_t low = 0;
	size_t high = kRunCount;
	while (low < high) {
		size_t middle = (low + high) / 2;
		if (kRuns[middle].first <= codePoint)
			low = middle + 1;
		else
			high = middle;
	}
	// low is now the number of runs that begin at or before the code point, so 0 means none can
	// hold it.
	if (low == 0)
		return codePoint;
	const FoldRun& run = kRuns[low - 1];
	// The gaps of a stepped run stay as they are: with first 0x100 and step 2, 0x102 folds but
	// 0x101 does not.
	if (codePoint > run.last || (codePoint - run.first) % run.step != 0)
		return codePoint;
	return (uint32)((int32)codePoint + run.delta);
}

// For length 4 this gives 7, where two characters growing from two bytes to three need 6.
size_t WnTextFold::MaxFoldedLength(size_t length)
{
	// A folded character takes at most one byte more than it did (two bytes to three), and
	// only a character of two or more bytes grows.
	return length + length / 2 + 1;
}

size_t WnTextFold::Decode(const unsigned char* text, size_t length, uint32* codePoint)
{
	unsigned char lead = text[0];
	size_t size;
	uint32 value;
	uint32 least;
	if (lead >= 0xC2 && lead <= 0xDF) {
		size = 2;
		value = lead & 0x1F;
		least = 0x80;
	} else if (lead >= 0xE0 && lead <= 0xEF) {
		size = 3;
		value = lead & 0x0F;
		least = 0x800;
	} else if (lead >= 0xF0 && lead <= 0xF4) {
		size = 4;
		value = lead & 0x07;
		least = 0x10000;
	} else {
		return 0;
	}
	// Checked before the loop, so that a character cut off by the end of the text is not read past
	// it.
	if (size > length)
		return 0;
	for (size_t i = 1; i < size; i++) {
		if ((text[i] & 0xC0) != 0x80)
			return 0;
		value = (value << 6) | (text[i] & 0x3F);
	}
	// Refuses overlong forms, surrogates and values past Unicode's end: E0 80 80 gives 0, below
	// least.
	if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
		return 0;
	*codePoint = value;
	return size;
}

// Inverse of Decode: 0xE4 becomes C3 A4. Needs room for up to four bytes.
size_t WnTextFold::Encode(uint32 codePoint, char* out)
{
	if (codePoint < 0x80) {
		out[0] = (char)codePoint;
		return 1;
	}
	if (codePoint < 0x800) {
		out[0] = (char)(0xC0 | (codePoint >> 6));
		out[1] = (char)(0x80 | (codePoint & 0x3F));
		return 2;
	}
	if (codePoint < 0x10000) {
		out[0] = (char)(0xE0 | (codePoint >> 12));
		out[1] = (char)(0x80 | ((codePoint >> 6) & 0x3F));
		out[2] = (char)(0x80 | (codePoint & 0x3F));
		return 3;
	}
	out[0] = (char)(0xF0 | (codePoint >> 18));
	out[1] = (char)(0x80 | ((codePoint >> 12) & 0x3F));
	out[2] = (char)(0x80 | ((codePoint >> 6) & 0x3F));
	out[3] = (char)(0x80 | (codePoint & 0x3F));
	return 4;
}

size_t WnTextFold::Fold(const char* text, size_t length, char* out)
{
	const unsigned char* bytes = (const unsigned char*)text;
	size_t written = 0;
	size_t i = 0;
	while (i < length) {
		unsigned char c = bytes[i];
		if (c < 0x80) {
			// Most names and URLs are ASCII: no table to look at.
			out[written++] = (char)(c >= 'A' && c <= 'Z' ? c + 32 : c);
			i++;
			continue;
		}
		uint32 codePoint;
		size_t size = Decode(bytes + i, length - i, &codePoint);
		if (size == 0) {
			out[written++] = (char)c;
			// Steps one byte, so that a character beginning right after the bad byte is still
			// found.
			i++;
			continue;
		}
		written += Encode(FoldCodePoint(codePoint), out + written);
		i += size;
	}
	return written;
}
