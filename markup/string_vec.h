#ifndef STRING_VEC_H
#define STRING_VEC_H

#include <SupportDefs.h>

// An ordered, growable array of pointers to NUL-terminated strings. The vector owns only its
// array: who fills it with heap strings releases them with FreeVector. Nothing here throws.
// The first few pointers live inside the vector itself, so a tag's attributes or an entry's
// pairs cost no allocation of their own.
class string_vec
{
public:
	string_vec();
	~string_vec();

	int32 Count() const { return fCount; }
	bool IsEmpty() const { return fCount == 0; }
	char* operator[](int32 index) const { return fItems[index]; }

	// B_OK, or B_NO_MEMORY with the vector unchanged.
	status_t Append(char* string)
	{
		if (fCount == fCapacity)
			return GrowAndAppend(string);
		fItems[fCount++] = string;
		return B_OK;
	}
	// Takes the string at index out (it is not freed); later strings move up.
	char* RemoveAt(int32 index);
	// Forgets every pointer without freeing the strings; the array is kept for reuse.
	void MakeEmpty() { fCount = 0; }

private:
	string_vec(const string_vec&);
	string_vec& operator=(const string_vec&);

	status_t GrowAndAppend(char* string);

	enum
	{
		kInline = 4
	};

	char** fItems;
	int32 fCount;
	int32 fCapacity;
	char* fInline[kInline];
};

// The index of the first string equal to key, or -1.
int32 IndexFor(const char* key, string_vec& names);
// Frees every string with free() and empties the vector; its array stays allocated.
void FreeVector(string_vec& names);

#endif
