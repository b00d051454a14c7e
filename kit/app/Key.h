#ifndef _KEY_H
#define _KEY_H

#include <SupportDefs.h>

#include <string>

// What a key is for; the key store keeps it with the key and gives it back.
enum BKeyPurpose
{
	B_KEY_PURPOSE_ANY,
	B_KEY_PURPOSE_GENERIC,
	B_KEY_PURPOSE_KEYRING,
	B_KEY_PURPOSE_WEB,
	B_KEY_PURPOSE_NETWORK,
	B_KEY_PURPOSE_VOLUME,
};

// What a key holds. The key store here keeps password keys only.
enum BKeyType
{
	B_KEY_TYPE_ANY,
	B_KEY_TYPE_GENERIC,
	B_KEY_TYPE_PASSWORD,
	B_KEY_TYPE_CERTIFICATE,
};

// A secret and what finds it again: an identifier (required by the key store) and an optional
// secondary identifier, both plain text chosen by the application. The secret's bytes are the
// key's own copy; it is wiped when it is replaced and when the key goes.
class BKey
{
public:
	BKey();
	BKey(BKeyPurpose purpose, const char* identifier, const char* secondaryIdentifier = NULL,
	     const uint8* data = NULL, size_t length = 0);
	BKey(const BKey& other);
	BKey& operator=(const BKey& other);
	virtual ~BKey();

	virtual BKeyType Type() const;

	// Back to an empty generic-purpose key without identifiers or data.
	void Unset();
	// B_NO_MEMORY when the data cannot be copied; the key then holds no data.
	status_t SetTo(BKeyPurpose purpose, const char* identifier,
	               const char* secondaryIdentifier = NULL, const uint8* data = NULL,
	               size_t length = 0);

	void SetPurpose(BKeyPurpose purpose);
	BKeyPurpose Purpose() const;
	// NULL is the same as "". Never NULL.
	void SetIdentifier(const char* identifier);
	const char* Identifier() const;
	void SetSecondaryIdentifier(const char* identifier);
	const char* SecondaryIdentifier() const;

	// A copy of the bytes; B_NO_MEMORY (and no data) when it cannot be made.
	status_t SetData(const uint8* data, size_t length);
	// The key's bytes, followed by a NUL that is not counted; NULL when it holds none.
	const uint8* Data() const;
	size_t DataLength() const;

private:
	void WipeData();

	BKeyPurpose fPurpose;
	std::string fIdentifier;
	std::string fSecondaryIdentifier;
	uint8* fData;
	size_t fDataLength;
};

// A key whose secret is a password: a C string, stored without its terminating NUL.
class BPasswordKey : public BKey
{
public:
	BPasswordKey();
	BPasswordKey(const char* password, BKeyPurpose purpose, const char* identifier,
	             const char* secondaryIdentifier = NULL);
	virtual ~BPasswordKey();

	virtual BKeyType Type() const;

	// NULL is the same as "". B_NO_MEMORY when it cannot be copied.
	status_t SetPassword(const char* password);
	// Never NULL; "" when the key holds none.
	const char* Password() const;
};

#endif
