#ifndef _GROWTH_H
#define _GROWTH_H

#include <SupportDefs.h>

#include <limits>
#include <stdlib.h>

// How a buffer of items grows: to twice what it holds, at least least items and at least the
// needed ones, never past limit; so a run of appends costs a constant per item. needed is more
// than 0. The answer is 0 when needed is past limit: the buffer cannot grow that far.
size_t grown_capacity(size_t capacity, size_t needed, size_t least, size_t limit);

// Grows *buffer (from malloc, or NULL) of *capacity items to hold at least needed, as
// grown_capacity says, within limit items, what Count can count and what size_t can count in
// bytes. B_OK with both updated (at once when it holds needed already); B_NO_MEMORY, with both
// as they were, when it cannot grow that far or the memory is not there.
template <typename Item, typename Count>
status_t grow_buffer(Item** buffer, Count* capacity, size_t needed, size_t least,
                     size_t limit = (size_t)-1)
{
	if (needed <= (size_t)*capacity)
		return B_OK;
	if (limit > (size_t)std::numeric_limits<Count>::max())
		limit = (size_t)std::numeric_limits<Count>::max();
	if (limit > (size_t)-1 / sizeof(Item))
		limit = (size_t)-1 / sizeof(Item);
	size_t grown = grown_capacity((size_t)*capacity, needed, least, limit);
	if (grown == 0)
		return B_NO_MEMORY;
	Item* bigger = static_cast<Item*>(realloc(*buffer, grown * sizeof(Item)));
	if (bigger == NULL)
		return B_NO_MEMORY;
	*buffer = bigger;
	*capacity = (Count)grown;
	return B_OK;
}

#endif
