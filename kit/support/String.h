#ifndef _B_STRING_H
#define _B_STRING_H

#include <SupportDefs.h>

// A byte string on the C library's heap. String() is never NULL. When memory runs out an
// operation leaves the string as it was.
class BString
{
public:
	BString();
	BString(const char* string);
	BString(const BString& other);
	~BString();

	BString& operator=(const BString& other);
	BString& operator=(const char* string);

	BString& SetTo(const char* string);
	// At most length bytes of string, fewer when it ends sooner.
	BString& SetTo(const char* string, int32 length);

	const char* String() const;
	int32 Length() const;

	bool operator==(const char* string) const;
	bool operator!=(const char* string) const { return !(*this == string); }

	BString& Truncate(int32 newLength);
	BString& Append(const char* string);
	BString& operator+=(const char* string) { return Append(string); }

private:
	bool Replace(const char* bytes, int32 length);

	char* fData;
	int32 fLength;
};

#endif
