#include "markup_compare.h"

#include <string.h>

#include <algorithm>
#include <string>

// Where the text that follows a start tag at position ends: the "<" of its end tag, or the
// document's end when there is none.
static size_t TextEnd(const char* text, size_t length, size_t position, const std::string& end)
{
	if (position >= length)
		return length;
	const char* found = std::search(text + position, text + length, end.begin(), end.end());
	return found - text;
}

static bool StartsWith(const char* text, size_t length, size_t position, const std::string& tag)
{
	return length - position >= tag.size() && memcmp(text + position, tag.data(), tag.size()) == 0;
}

bool SameMarkupExceptText(const char* a, size_t aLength, const char* b, size_t bLength,
                          const char* element)
{
	const std::string start = std::string("<") + element + ">";
	const std::string end = std::string("</") + element + ">";
	size_t i = 0;
	size_t j = 0;
	while (i < aLength && j < bLength) {
		if (a[i] == '<' && StartsWith(a, aLength, i, start) && StartsWith(b, bLength, j, start)) {
			i = TextEnd(a, aLength, i + start.size(), end);
			j = TextEnd(b, bLength, j + start.size(), end);
			continue;
		}
		if (a[i] != b[j])
			return false;
		i++;
		j++;
	}
	return i == aLength && j == bLength;
}
