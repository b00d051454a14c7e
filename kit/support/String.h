#ifndef _B_STRING_H
#define _B_STRING_H

#include <SupportDefs.h>

// A byte string on the C library's heap. String() is never NULL. When memory runs out an
// operation leaves the string as it was.
class BString
{
public:
	BString(const char* string);
	~BString();

	BString& SetTo(const char* string);

	const char* String() const;
	int32 Length() const;

	BString& Append(const char* string);
	BString& operator+=(const char* string) { return Append(string); }

private:
	BString(const BString&);
	BString& operator=(const BString&);

	bool Replace(const char* bytes, int32 length);

	char* fData;
	int32 fLength;
};

#endif
