#include <Growth.h>

size_t grown_capacity(size_t capacity, size_t needed, size_t least, size_t limit)
{
	if (needed > limit)
		return 0;
	// Doubling past limit would wrap: limit is as far as it goes.
	size_t grown = capacity > limit / 2 ? limit : capacity * 2;
	if (grown < least)
		grown = least;
	if (grown < needed)
		grown = needed;
	return grown > limit ? limit : grown;
}
