#ifndef _LIST_H
#define _LIST_H

#include <SupportDefs.h>

// An ordered list of pointers. It owns none of them. Every call that grows the list reports a
// failed allocation by returning false, with the list as it was.
class BList
{
public:
	// The list grows by blocks of that many items.
	BList(int32 blockSize = 20);
	virtual ~BList();

	// Appends the item; false when the list cannot grow.
	bool AddItem(void* item);
	// Inserts the item at index (0 to CountItems()); false when index is out of range or the
	// list cannot grow.
	bool AddItem(void* item, int32 index);
	// Takes out the item at index and returns it; NULL when there is none.
	void* RemoveItem(int32 index);
	// Empties the list; the items are not touched.
	void MakeEmpty();

	void* ItemAt(int32 index) const;
	int32 CountItems() const;
	// The items in order, CountItems() of them; NULL while the list has never held any.
	void** Items() const;
	// Exchanges the items, and the storage that holds them, with other's; allocates nothing.
	void Swap(BList& other);

private:
	BList(const BList&);
	BList& operator=(const BList&);

	bool Reserve(int32 count);

	void** fItems;
	int32 fCount;
	int32 fCapacity;
	int32 fBlockSize;
};

#endif
