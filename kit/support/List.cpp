/*
 * Keeps pointers in one realloc'ed array, with fCount slots in use out of fCapacity. Both AddItem
 * forms meet in the indexed one, which asks Reserve for room before it shifts anything, so a
 * refused insertion changes nothing. Removal closes the gap but gives no memory back.
 */
#include <List.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

BList::BList(int32 blockSize)
    : fItems(NULL), fCount(0), fCapacity(0), fBlockSize(blockSize > 0 ? blockSize : 1)
{
}

BList::~BList()
{
	free(fItems);
}

// Grows by doubling, at least by a block, so that appending n items costs O(n).
bool BList::Reserve(int32 count)
{
	if (count <= fCapacity)
		return true;
	// With a block size of 20, appending takes the capacity from 0 to 20, 40, then 80.
	int32 capacity = fCapacity;
	if (capacity > INT32_MAX - fBlockSize)
		capacity = INT32_MAX;
	else
		capacity += capacity > fBlockSize ? capacity : fBlockSize;
	if (capacity < count)
		capacity = count;
	if ((size_t)capacity > SIZE_MAX / sizeof(void*))
		return false;
	void** items = static_cast<void**>(realloc(fItems, (size_t)capacity * sizeof(void*)));
	if (items == NULL)
		return false;
	// A failed realloc leaves the old block valid, so the fields change only from here on.
	fItems = items;
	fCapacity = capacity;
	return true;
}

void BList::Swap(BList& other)
{
	void** items = fItems;
	int32 count = fCount;
	int32 capacity = fCapacity;
	int32 blockSize = fBlockSize;
	fItems = other.fItems;
	fCount = other.fCount;
	fCapacity = other.fCapacity;
	fBlockSize = other.fBlockSize;
	other.fItems = items;
	other.fCount = count;
	other.fCapacity = capacity;
	other.fBlockSize = blockSize;
}

bool BList::AddItem(void* item)
{
	return AddItem(item, fCount);
}

bool BList::AddItem(void* item, int32 index)
{
	// The INT32_MAX test must come before fCount + 1, which would overflow.
	if (index < 0 || index > fCount || fCount == INT32_MAX || !Reserve(fCount + 1))
		return false;
	// The ranges overlap, hence memmove: inserting at index 1 of 3 items moves two pointers up.
	memmove(fItems + index + 1, fItems + index, (size_t)(fCount - index) * sizeof(void*));
	fItems[index] = item;
	fCount++;
	return true;
}

void* BList::RemoveItem(int32 index)
{
	if (index < 0 || index >= fCount)
		return NULL;
	void* item = fItems[index];
	memmove(fItems + index, fItems + index + 1, (size_t)(fCount - index - 1) * sizeof(void*));
	fCount--;
	return item;
}

void BList::MakeEmpty()
{
	// The capacity stays, so refilling up to it allocates nothing.
	fCount = 0;
}

void* BList::ItemAt(int32 index) const
{
	if (index < 0 || index >= fCount)
		return NULL;
	return fItems[index];
}

int32 BList::CountItems() const
{
	return fCount;
}

void** BList::Items() const
{
	return fItems;
}
