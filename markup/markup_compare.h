#ifndef MARKUP_COMPARE_H
#define MARKUP_COMPARE_H

#include <stddef.h>

// True when the two documents are the same bytes, except the text of the elements named
// element ("<name>" text "</name>"), which may differ. The documents are byte arrays, not
// NUL-terminated strings.
bool SameMarkupExceptText(const char* a, size_t aLength, const char* b, size_t bLength,
                          const char* element);

#endif
