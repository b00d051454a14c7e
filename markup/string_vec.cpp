/*
 * Growth and removal for a pointer array that starts inside the object and moves to the heap once
 * that is full, plus lookup and release of the strings it holds.
 */
#include "string_vec.h"

#include <Growth.h>

#include <stdlib.h>
#include <string.h>

string_vec::string_vec() : fItems(fInline), fCount(0), fCapacity(kInline) {}

string_vec::~string_vec()
{
	if (fItems != fInline)
		free(fItems);
}

status_t string_vec::GrowAndAppend(char* string)
{
	size_t capacity = grown_capacity(fCapacity, fCapacity + 1, 0, INT32_MAX);
	if (capacity == 0)
		return B_NO_MEMORY;
	char** items;
	if (fItems == fInline) {
		// The inline array did not come from malloc, so realloc cannot take it; the first growth
		// copies it instead.
		items = static_cast<char**>(malloc(capacity * sizeof(char*)));
		if (items != NULL)
			memcpy(items, fInline, fCount * sizeof(char*));
	} else
		items = static_cast<char**>(realloc(fItems, capacity * sizeof(char*)));
	// A failed realloc leaves the old block alone, and fItems still points to it.
	if (items == NULL)
		return B_NO_MEMORY;
	fItems = items;
	fCapacity = (int32)capacity;
	fItems[fCount++] = string;
	return B_OK;
}

char* string_vec::RemoveAt(int32 index)
{
	if (index < 0 || index >= fCount)
		return NULL;
	char* string = fItems[index];
	// Removing index 1 of 4 moves two pointers; removing the last moves none.
	memmove(fItems + index, fItems + index + 1, (fCount - index - 1) * sizeof(char*));
	fCount--;
	return string;
}

int32 IndexFor(const char* key, string_vec& names)
{
	if (key == NULL)
		return -1;
	for (int32 i = 0; i < names.Count(); i++) {
		if (names[i] != NULL && strcmp(names[i], key) == 0)
			return i;
	}
	return -1;
}

void FreeVector(string_vec& names)
{
	for (int32 i = 0; i < names.Count(); i++)
		free(names[i]);
	names.MakeEmpty();
}
