/*
 * Holds a secret as a heap copy beside a purpose and two identifier strings. Whichever way a
 * secret comes in, it passes through SetData(), which alone allocates the bytes, and WipeData()
 * alone frees them. A password key adds no state: it stores its string through SetData() and reads
 * the same bytes back as a C string.
 */
#include <Key.h>

#include <stdlib.h>
#include <string.h>

BKey::BKey() : fPurpose(B_KEY_PURPOSE_GENERIC), fData(NULL), fDataLength(0) {}

BKey::BKey(BKeyPurpose purpose, const char* identifier, const char* secondaryIdentifier,
           const uint8* data, size_t length)
    : fPurpose(B_KEY_PURPOSE_GENERIC), fData(NULL), fDataLength(0)
{
	// The status is dropped here; a copy that failed shows only as Data() being NULL.
	SetTo(purpose, identifier, secondaryIdentifier, data, length);
}

BKey::BKey(const BKey& other)
    : fPurpose(other.fPurpose), fIdentifier(other.fIdentifier),
      fSecondaryIdentifier(other.fSecondaryIdentifier), fData(NULL), fDataLength(0)
{
	SetData(other.fData, other.fDataLength);
}

BKey& BKey::operator=(const BKey& other)
{
	if (this != &other)
		SetTo(other.fPurpose, other.Identifier(), other.SecondaryIdentifier(), other.fData,
		      other.fDataLength);
	return *this;
}

BKey::~BKey()
{
	WipeData();
}

BKeyType BKey::Type() const
{
	return B_KEY_TYPE_GENERIC;
}

void BKey::Unset()
{
	SetTo(B_KEY_PURPOSE_GENERIC, NULL);
}

status_t BKey::SetTo(BKeyPurpose purpose, const char* identifier, const char* secondaryIdentifier,
                     const uint8* data, size_t length)
{
	fPurpose = purpose;
	SetIdentifier(identifier);
	SetSecondaryIdentifier(secondaryIdentifier);
	return SetData(data, length);
}

void BKey::SetPurpose(BKeyPurpose purpose)
{
	fPurpose = purpose;
}

BKeyPurpose BKey::Purpose() const
{
	return fPurpose;
}

void BKey::SetIdentifier(const char* identifier)
{
	fIdentifier = identifier != NULL ? identifier : "";
}

const char* BKey::Identifier() const
{
	return fIdentifier.c_str();
}

void BKey::SetSecondaryIdentifier(const char* identifier)
{
	fSecondaryIdentifier = identifier != NULL ? identifier : "";
}

const char* BKey::SecondaryIdentifier() const
{
	return fSecondaryIdentifier.c_str();
}

status_t BKey::SetData(const uint8* data, size_t length)
{
	// The copy is made before the old bytes go, so that a key may be given its own data.
	uint8* copy = NULL;
	if (data != NULL && length > 0) {
		// The extra byte holds the NUL that Password() relies on: "abc" takes 4 bytes while
		// DataLength() says 3, and WipeData() clears all 4.
		copy = (uint8*)malloc(length + 1);
		if (copy == NULL) {
			// The old secret goes even on failure, since SetTo() has already changed the
			// identifiers and it would otherwise stay under the new ones.
			WipeData();
			return B_NO_MEMORY;
		}
		memcpy(copy, data, length);
		copy[length] = '\0';
	}
	WipeData();
	fData = copy;
	// NULL or empty input leaves no buffer at all, so a key given the password "" has NULL Data(),
	// which BKeyStore::AddKey() refuses with B_BAD_VALUE.
	fDataLength = copy != NULL ? length : 0;
	return B_OK;
}

const uint8* BKey::Data() const
{
	return fData;
}

size_t BKey::DataLength() const
{
	return fDataLength;
}

void BKey::WipeData()
{
	if (fData != NULL) {
		// Not optimised away, unlike a memset of memory about to be freed.
		explicit_bzero(fData, fDataLength + 1);
		free(fData);
	}
	fData = NULL;
	fDataLength = 0;
}

BPasswordKey::BPasswordKey() {}

BPasswordKey::BPasswordKey(const char* password, BKeyPurpose purpose, const char* identifier,
                           const char* secondaryIdentifier)
    : BKey(purpose, identifier, secondaryIdentifier)
{
	SetPassword(password);
}

BPasswordKey::~BPasswordKey() {}

BKeyType BPasswordKey::Type() const
{
	return B_KEY_TYPE_PASSWORD;
}

status_t BPasswordKey::SetPassword(const char* password)
{
	return SetData((const uint8*)password, password != NULL ? strlen(password) : 0);
}

const char* BPasswordKey::Password() const
{
	return Data() != NULL ? (const char*)Data() : "";
}
