/*
 * Keeps one secret key in a sodium_malloc block whose pages are closed except during a write or
 * between Reveal and Conceal. Derive and Import fill it between BeginWrite and EndWrite, which
 * also settle whether the key is valid. Readers go through Reveal and Conceal, whose locked count
 * lets several overlap; nothing here keeps a write from overlapping a read.
 */
#include "WnSealKey.h"

#include "sodium_ready.h"

#include <string.h>

static_assert(WnSealKey::kSize == crypto_secretstream_xchacha20poly1305_KEYBYTES, "key size");
static_assert(WnSealKey::kSaltSize == crypto_pwhash_SALTBYTES, "salt size");
static_assert(sizeof(((WnSealParameters*)0)->salt) == crypto_pwhash_SALTBYTES, "salt size");
static_assert(WnSealKey::kMinOpsLimit == crypto_pwhash_OPSLIMIT_INTERACTIVE, "interactive ops");
static_assert(WnSealKey::kMinMemLimit == crypto_pwhash_MEMLIMIT_INTERACTIVE, "interactive memory");
static_assert(WnSealKey::kDefaultOpsLimit == crypto_pwhash_OPSLIMIT_MODERATE, "moderate ops");
static_assert(WnSealKey::kDefaultMemLimit == crypto_pwhash_MEMLIMIT_MODERATE, "moderate memory");
// Keeps the cast of memLimit to size_t in Derive lossless for any value InBounds accepts.
static_assert(WnSealKey::kMaxMemLimit <= crypto_pwhash_MEMLIMIT_MAX, "memory limit");

WnSealKey::WnSealKey() : fKey(NULL), fValid(false), fRevealLock("seal key"), fRevealed(0)
{
	memset(&fParameters, 0, sizeof(fParameters));
}

WnSealKey::~WnSealKey()
{
	// sodium_free wipes the block before it lets it go.
	if (fKey != NULL)
		sodium_free(fKey);
}

// The fields are filled before the bounds are checked, so parameters is overwritten even when the
// limits are refused.
status_t WnSealKey::NewParameters(WnSealParameters* parameters, uint64 opsLimit, uint64 memLimit)
{
	if (parameters == NULL)
		return B_BAD_VALUE;
	if (!sodium_ready())
		return B_ERROR;
	parameters->opsLimit = opsLimit;
	parameters->memLimit = memLimit;
	randombytes_buf(parameters->salt, sizeof(parameters->salt));
	return InBounds(*parameters) ? (status_t)B_OK : (status_t)B_BAD_VALUE;
}

bool WnSealKey::InBounds(const WnSealParameters& parameters)
{
	return parameters.opsLimit >= kMinOpsLimit && parameters.opsLimit <= kMaxOpsLimit &&
	       parameters.memLimit >= kMinMemLimit && parameters.memLimit <= kMaxMemLimit;
}

status_t WnSealKey::Derive(const void* passphrase, size_t length,
                           const WnSealParameters& parameters)
{
	// Refused arguments return before BeginWrite, so the key held until now survives. A null
	// passphrase is accepted only with length 0.
	if ((passphrase == NULL && length > 0) || !InBounds(parameters))
		return B_BAD_VALUE;
	if (!BeginWrite())
		return B_NO_MEMORY;
	// Argon2's own memory (memLimit) is the part that can fail.
	bool valid = crypto_pwhash(fKey, kSize, static_cast<const char*>(passphrase), length,
	                           parameters.salt, parameters.opsLimit, (size_t)parameters.memLimit,
	                           crypto_pwhash_ALG_ARGON2ID13) == 0;
	if (valid)
		fParameters = parameters;
	// A failed derivation costs the former key too: BeginWrite made it invalid, and EndWrite wipes
	// the block and the parameters.
	EndWrite(valid);
	return valid ? (status_t)B_OK : (status_t)B_NO_MEMORY;
}

status_t WnSealKey::Import(const void* key, size_t length, const WnSealParameters& parameters)
{
	if (key == NULL || length != kSize || !InBounds(parameters))
		return B_BAD_VALUE;
	if (!BeginWrite())
		return B_NO_MEMORY;
	memcpy(fKey, key, kSize);
	fParameters = parameters;
	EndWrite(true);
	return B_OK;
}

status_t WnSealKey::Export(void* key, size_t size) const
{
	if (key == NULL || size < kSize)
		return B_BAD_VALUE;
	if (!fValid)
		return B_NO_INIT;
	memcpy(key, Reveal(), kSize);
	Conceal();
	return B_OK;
}

status_t WnSealKey::InitCheck() const
{
	return fValid ? (status_t)B_OK : (status_t)B_NO_INIT;
}

bool WnSealKey::Matches(const WnSealParameters& parameters) const
{
	return fValid && parameters.opsLimit == fParameters.opsLimit &&
	       parameters.memLimit == fParameters.memLimit &&
	       sodium_memcmp(parameters.salt, fParameters.salt, sizeof(parameters.salt)) == 0;
}

const uint8* WnSealKey::Reveal() const
{
	if (!fValid)
		return NULL;
	// Only the first reader in and the last one out change the page protection. With two
	// overlapping, fRevealed goes 0, 1, 2, 1, 0; the pages open at the first step and close at the
	// last.
	fRevealLock.Lock();
	if (fRevealed++ == 0)
		sodium_mprotect_readonly(fKey);
	fRevealLock.Unlock();
	return fKey;
}

void WnSealKey::Conceal() const
{
	if (!fValid)
		return;
	fRevealLock.Lock();
	if (--fRevealed == 0)
		sodium_mprotect_noaccess(fKey);
	fRevealLock.Unlock();
}

bool WnSealKey::BeginWrite()
{
	if (!sodium_ready())
		return false;
	if (fKey == NULL) {
		fKey = static_cast<uint8*>(sodium_malloc(kSize));
		if (fKey == NULL)
			return false;
	} else {
		// A fresh block from sodium_malloc is writable already; this one was closed by an earlier
		// EndWrite.
		sodium_mprotect_readwrite(fKey);
	}
	fValid = false;
	return true;
}

void WnSealKey::EndWrite(bool valid)
{
	if (!valid) {
		// Must come before the pages are closed, or the wipe would fault.
		sodium_memzero(fKey, kSize);
		memset(&fParameters, 0, sizeof(fParameters));
	}
	fValid = valid;
	sodium_mprotect_noaccess(fKey);
}
