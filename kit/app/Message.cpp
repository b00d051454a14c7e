/*
 * Keeps a message's data as a list of named fields, each with one type and its items as raw bytes.
 * The typed Add methods reduce their value to bytes and pass it to AddData, which finds or creates
 * the field. The Find methods go through FindItem, which gives out a pointer into the stored
 * bytes; those for fixed-size values check the size before they copy the value out. Running out of
 * memory while copying a message or adding to it ends in a status, not an exception.
 */
#include <Message.h>

#include <Entry.h>

#include <stdlib.h>
#include <new>
#include <string.h>
#include <string>
#include <vector>

namespace {

struct Field
{
	std::string name;
	type_code type;
	// Each item's bytes, followed by one extra zero byte so that strings are terminated.
	std::vector<std::vector<char>> items;
};

} // namespace

class BMessagePrivate
{
public:
	std::vector<Field> fields;

	// A linear search, which keeps the fields in the order they were first added. The pointer is
	// good only until fields grows or shrinks.
	Field* Find(const char* name)
	{
		for (Field& field : fields) {
			if (field.name == name)
				return &field;
		}
		return NULL;
	}

	const Field* Find(const char* name) const
	{
		return const_cast<BMessagePrivate*>(this)->Find(name);
	}
};

BMessage::BMessage() : what(0), fPrivate(new (std::nothrow) BMessagePrivate) {}

BMessage::BMessage(uint32 what) : what(what), fPrivate(new (std::nothrow) BMessagePrivate) {}

BMessage::BMessage(const BMessage& other) : what(other.what), fPrivate(NULL)
{
	// A source without storage gives a copy without storage, so its failed InitCheck() carries
	// over.
	if (other.fPrivate == NULL)
		return;
	// The fields' own storage comes from the standard containers, which throw: caught here,
	// so the failure is the copy's InitCheck() rather than an exception in the caller.
	try {
		fPrivate = new (std::nothrow) BMessagePrivate(*other.fPrivate);
	} catch (const std::bad_alloc&) {
		fPrivate = NULL;
	}
}

status_t BMessage::InitCheck() const
{
	return fPrivate != NULL ? (status_t)B_OK : (status_t)B_NO_MEMORY;
}

BMessage::~BMessage()
{
	delete fPrivate;
}

// Counts names, not items: a field with three strings adds one.
int32 BMessage::CountNames(type_code type) const
{
	if (fPrivate == NULL)
		return 0;
	int32 count = 0;
	for (const Field& field : fPrivate->fields) {
		if (type == B_ANY_TYPE || field.type == type)
			count++;
	}
	return count;
}

// Drops the fields but leaves what as it is.
status_t BMessage::MakeEmpty()
{
	if (fPrivate != NULL)
		fPrivate->fields.clear();
	return B_OK;
}

status_t BMessage::AddString(const char* name, const char* string)
{
	if (string == NULL)
		return B_BAD_VALUE;
	// The terminator is stored as part of the item: "abc" goes in as 4 bytes, and FindData reports
	// 4.
	return AddData(name, B_STRING_TYPE, string, (ssize_t)strlen(string) + 1);
}

// A ref travels as its folder's path and its name, each NUL-terminated.
status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
	if (ref == NULL || ref->directory == NULL || ref->name == NULL)
		return B_BAD_VALUE;
	size_t folder = strlen(ref->directory) + 1;
	size_t leaf = strlen(ref->name) + 1;
	char* bytes = (char*)malloc(folder + leaf);
	if (bytes == NULL)
		return B_NO_MEMORY;
	memcpy(bytes, ref->directory, folder);
	memcpy(bytes + folder, ref->name, leaf);
	// For the folder "/tmp" and the name "a" the item is 5 + 2 = 7 bytes. AddData makes its own
	// copy, so the buffer can be freed whatever the status.
	status_t status = AddData(name, B_REF_TYPE, bytes, (ssize_t)(folder + leaf), false);
	free(bytes);
	return status;
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
	return FindRef(name, 0, ref);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	const void* data;
	ssize_t size;
	status_t status = FindItem(name, B_REF_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	const char* folder = static_cast<const char*>(data);
	// Bounded by size, since AddData accepts any bytes under B_REF_TYPE and the folder may have no
	// terminator.
	size_t folderLength = strnlen(folder, size);
	// Something must follow the folder's terminator. With "/tmp" and "a", 4 + 1 is less than 7 and
	// the name starts at offset 5; an item of "/tmp" alone has size 5 and is refused. A name
	// without its own terminator still ends at the extra zero byte.
	if (ref == NULL || folderLength + 1 >= (size_t)size)
		return B_BAD_VALUE;
	return ref->set(folder, folder + folderLength + 1);
}

status_t BMessage::AddPointer(const char* name, const void* pointer)
{
	return AddData(name, B_POINTER_TYPE, &pointer, sizeof(pointer));
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
	return AddData(name, B_INT32_TYPE, &value, sizeof(value));
}

status_t BMessage::AddInt64(const char* name, int64 value)
{
	return AddData(name, B_INT64_TYPE, &value, sizeof(value));
}

status_t BMessage::AddBool(const char* name, bool value)
{
	uint8 byte = value ? 1 : 0;
	return AddData(name, B_BOOL_TYPE, &byte, sizeof(byte));
}

// All the Add methods end here. The last two parameters are ignored: items of one field may differ
// in size, and each records its own.
status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
                           bool, int32)
{
	// B_ANY_TYPE is a wildcard in searches, so no field may have it as its type. Empty data is
	// allowed, even with a NULL pointer.
	if (name == NULL || numBytes < 0 || (data == NULL && numBytes > 0) || type == B_ANY_TYPE)
		return B_BAD_VALUE;
	if (fPrivate == NULL)
		return B_NO_MEMORY;
	Field* field = fPrivate->Find(name);
	// The first item added under a name fixes the field's type; later items must match it.
	if (field != NULL && field->type != type)
		return B_BAD_TYPE;
	try {
		std::vector<char> item(static_cast<const char*>(data),
		                       static_cast<const char*>(data) + numBytes);
		item.push_back('\0');
		if (field == NULL) {
			fPrivate->fields.push_back(Field{name, type, {}});
			field = &fPrivate->fields.back();
			// Without this rollback a failure here would leave a field with no items, which
			// CountNames would count and which would tie the name to a type.
			try {
				field->items.push_back(std::move(item));
			} catch (const std::bad_alloc&) {
				fPrivate->fields.pop_back();
				throw;
			}
		} else {
			field->items.push_back(std::move(item));
		}
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

status_t BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
	const void* data;
	ssize_t size;
	status_t status = FindItem(name, B_STRING_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	if (string != NULL)
		*string = static_cast<const char*>(data);
	return B_OK;
}

status_t BMessage::FindInt32(const char* name, int32* value) const
{
	const void* data;
	ssize_t size;
	status_t status = FindItem(name, B_INT32_TYPE, 0, &data, &size);
	if (status != B_OK)
		return status;
	// AddData can store an item of this type with any length, so the size is checked before a
	// fixed number of bytes is copied.
	if (size != sizeof(int32))
		return B_BAD_VALUE;
	if (value != NULL)
		memcpy(value, data, sizeof(int32));
	return B_OK;
}

status_t BMessage::FindInt64(const char* name, int64* value) const
{
	const void* data;
	ssize_t size;
	status_t status = FindItem(name, B_INT64_TYPE, 0, &data, &size);
	if (status != B_OK)
		return status;
	if (size != sizeof(int64))
		return B_BAD_VALUE;
	if (value != NULL)
		memcpy(value, data, sizeof(int64));
	return B_OK;
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
	const void* data;
	ssize_t size;
	status_t status = FindItem(name, B_BOOL_TYPE, 0, &data, &size);
	if (status != B_OK)
		return status;
	if (size != 1)
		return B_BAD_VALUE;
	// Any byte other than zero reads as true, not only the 1 that AddBool stores.
	if (value != NULL)
		*value = *(const uint8*)data != 0;
	return B_OK;
}

status_t BMessage::FindPointer(const char* name, void** pointer) const
{
	const void* data = NULL;
	ssize_t size = 0;
	status_t status = FindItem(name, B_POINTER_TYPE, 0, &data, &size);
	if (status != B_OK)
		return status;
	if (size != (ssize_t)sizeof(void*))
		return B_BAD_TYPE;
	memcpy(pointer, data, sizeof(void*));
	return B_OK;
}

// Gives the first item only; B_ANY_TYPE accepts whatever type the field has.
status_t BMessage::FindData(const char* name, type_code type, const void** data,
                            ssize_t* numBytes) const
{
	return FindItem(name, type, 0, data, numBytes);
}

status_t BMessage::FindItem(const char* name, type_code type, int32 index, const void** data,
                            ssize_t* numBytes) const
{
	if (name == NULL)
		return B_BAD_VALUE;
	// A message without storage answers like one without the field.
	const Field* field = fPrivate != NULL ? fPrivate->Find(name) : NULL;
	if (field == NULL)
		return B_NAME_NOT_FOUND;
	if (type != B_ANY_TYPE && field->type != type)
		return B_BAD_TYPE;
	if (index < 0 || (size_t)index >= field->items.size())
		return B_BAD_INDEX;
	const std::vector<char>& item = field->items[index];
	if (data != NULL)
		*data = item.data();
	// Leaves out the extra zero byte: an int32 is kept as 5 bytes and reported as 4, an empty item
	// as 0.
	if (numBytes != NULL)
		*numBytes = (ssize_t)item.size() - 1;
	return B_OK;
}
