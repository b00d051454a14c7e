#include "WnConflictCopy.h"

#include <string.h>

namespace {

// Passes over count digits; NULL when they are not there.
const char* Digits(const char* at, int count)
{
	for (int i = 0; i < count; i++, at++) {
		if (*at < '0' || *at > '9')
			return NULL;
	}
	return at;
}

// Passes over text; NULL when it is not there.
const char* Text(const char* at, const char* text)
{
	if (at == NULL)
		return NULL;
	size_t length = strlen(text);
	return strncmp(at, text, length) == 0 ? at + length : NULL;
}

// YYYY-MM-DD
const char* DashedDate(const char* at)
{
	at = Digits(at, 4);
	at = at != NULL ? Text(at, "-") : NULL;
	at = at != NULL ? Digits(at, 2) : NULL;
	at = at != NULL ? Text(at, "-") : NULL;
	return at != NULL ? Digits(at, 2) : NULL;
}

// The end of the name, or a copy number " (2)" before it.
bool EndsHere(const char* at)
{
	if (at == NULL)
		return false;
	if (*at == '\0')
		return true;
	at = Text(at, " (");
	if (at == NULL || *at < '1' || *at > '9')
		return false;
	while (*at >= '0' && *at <= '9')
		at++;
	return strcmp(at, ")") == 0;
}

} // namespace

bool WnConflictCopy::IsCopyOf(const char* leaf, const char* stateLeaf)
{
	if (leaf == NULL || stateLeaf == NULL)
		return false;
	size_t length = strlen(stateLeaf);
	if (length == 0 || strncmp(leaf, stateLeaf, length) != 0)
		return false;
	const char* rest = leaf + length;
	return IsSyncthingCopy(rest) || IsNextcloudCopy(rest) || IsDropboxCopy(rest);
}

// ".sync-conflict-20261225-101010-ABCDEFG": the device is the start of its ID, letters and digits.
bool WnConflictCopy::IsSyncthingCopy(const char* rest)
{
	const char* at = Text(rest, ".sync-conflict-");
	at = at != NULL ? Digits(at, 8) : NULL;
	at = at != NULL ? Text(at, "-") : NULL;
	at = at != NULL ? Digits(at, 6) : NULL;
	at = at != NULL ? Text(at, "-") : NULL;
	if (at == NULL || *at == '\0')
		return false;
	for (; *at != '\0'; at++) {
		bool letter = (*at >= 'A' && *at <= 'Z') || (*at >= 'a' && *at <= 'z');
		if (!letter && (*at < '0' || *at > '9'))
			return false;
	}
	return true;
}

// " (conflicted copy 2026-12-25 101010)"
bool WnConflictCopy::IsNextcloudCopy(const char* rest)
{
	const char* at = Text(rest, " (conflicted copy ");
	at = at != NULL ? DashedDate(at) : NULL;
	at = at != NULL ? Text(at, " ") : NULL;
	at = at != NULL ? Digits(at, 6) : NULL;
	return EndsHere(Text(at, ")"));
}

// " (Ann's conflicted copy 2026-12-25)": the machine's or the user's name, then the date.
bool WnConflictCopy::IsDropboxCopy(const char* rest)
{
	const char* at = Text(rest, " (");
	if (at == NULL)
		return false;
	const char* mark = strstr(at, "'s conflicted copy ");
	if (mark == NULL || mark == at)
		return false;
	at = DashedDate(mark + strlen("'s conflicted copy "));
	return EndsHere(Text(at, ")"));
}
