#ifndef _MESSAGE_H
#define _MESSAGE_H

#include <SupportDefs.h>

class BMessagePrivate;
struct entry_ref;

// A keyed container: a 32-bit code and named fields, each field an ordered list of items of
// one type. Added data is copied. Messages are copied when posted; the sender keeps its own.
class BMessage
{
public:
	uint32 what;

	BMessage();
	explicit BMessage(uint32 what);
	// A copy that could not be made whole is empty and says so in InitCheck().
	BMessage(const BMessage& other);
	virtual ~BMessage();

	// B_OK, or B_NO_MEMORY for a message that could not be made (or copied): it holds no
	// field and takes none.
	status_t InitCheck() const;

	// The number of fields holding items of the type (B_ANY_TYPE: every field).
	int32 CountNames(type_code type) const;
	status_t MakeEmpty();

	status_t AddString(const char* name, const char* string);
	status_t AddPointer(const char* name, const void* pointer);
	status_t AddInt32(const char* name, int32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddBool(const char* name, bool value);
	status_t AddRef(const char* name, const entry_ref* ref);
	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
	                 bool isFixedSize = true, int32 count = 1);

	// B_OK with the item, B_NAME_NOT_FOUND without such a field, B_BAD_TYPE when the field holds
	// another type, B_BAD_INDEX past its last item. Returned pointers are the message's own and
	// stay valid until the message is changed or destroyed.
	status_t FindString(const char* name, const char** string) const;
	status_t FindString(const char* name, int32 index, const char** string) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindRef(const char* name, entry_ref* ref) const;
	status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
	status_t FindPointer(const char* name, void** pointer) const;
	status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;

private:
	BMessage& operator=(const BMessage& other);

	status_t FindItem(const char* name, type_code type, int32 index, const void** data,
	                  ssize_t* numBytes) const;

	BMessagePrivate* fPrivate;
};

#endif
