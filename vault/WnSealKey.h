#ifndef WN_SEAL_KEY_H
#define WN_SEAL_KEY_H

#include <Locker.h>
#include <SupportDefs.h>

// How a key is derived from a passphrase (Argon2id): what a sealed state's header records, so
// that the same passphrase gives the same key again.
struct WnSealParameters
{
	uint64 opsLimit;
	uint64 memLimit; // bytes
	uint8 salt[16];
};

// The key that seals and opens a state: 32 bytes in guarded memory of their own (libsodium's:
// fenced by pages that cannot be touched, kept out of swap where the system lets it), unreadable
// except while a seal or an open uses them, wiped when the key goes. Made from a passphrase, or
// taken back from the bytes Export gave (the desktop keyring keeps those, never the passphrase),
// always with the parameters it was derived under. One key may serve several threads at once.
class WnSealKey
{
public:
	static constexpr size_t kSize = 32;
	static constexpr size_t kSaltSize = 16;
	// libsodium's moderate limits: about 0.4 s on the machine this was measured on.
	static constexpr uint64 kDefaultOpsLimit = 3;
	static constexpr uint64 kDefaultMemLimit = 256 * 1024 * 1024;
	// What a header may ask for: never below libsodium's interactive limits, never so much that
	// a file could exhaust the memory or hold the program for more than seconds.
	static constexpr uint64 kMinOpsLimit = 2;
	static constexpr uint64 kMaxOpsLimit = 16;
	static constexpr uint64 kMinMemLimit = 64 * 1024 * 1024;
	static constexpr uint64 kMaxMemLimit = 1024 * 1024 * 1024;

	WnSealKey();
	~WnSealKey();

	// Parameters for a new protection or a new passphrase: the limits given and a fresh random
	// salt. B_BAD_VALUE for limits out of bounds.
	static status_t NewParameters(WnSealParameters* parameters, uint64 opsLimit = kDefaultOpsLimit,
	                              uint64 memLimit = kDefaultMemLimit);
	static bool InBounds(const WnSealParameters& parameters);

	// The passphrase is any bytes, and stays the caller's to wipe. B_BAD_VALUE for parameters
	// out of bounds, B_NO_MEMORY when the derivation or the key's memory could not be had. Like
	// Import, not while the key is in use.
	status_t Derive(const void* passphrase, size_t length, const WnSealParameters& parameters);
	// A key exported before, with the parameters of the header it opens.
	status_t Import(const void* key, size_t length, const WnSealParameters& parameters);
	// The key's kSize bytes, for the keyring; the copy is the caller's to wipe.
	status_t Export(void* key, size_t size) const;

	// B_NO_INIT until a key was derived or imported.
	status_t InitCheck() const;
	const WnSealParameters& Parameters() const { return fParameters; }
	// Whether the key was derived under these parameters, as a header records them.
	bool Matches(const WnSealParameters& parameters) const;

	// The key's bytes, readable until the matching Conceal.
	const uint8* Reveal() const;
	void Conceal() const;

private:
	WnSealKey(const WnSealKey&);
	WnSealKey& operator=(const WnSealKey&);

	// Makes the guarded block writable, allocating it the first time; false without memory.
	bool BeginWrite();
	// Ends a write: a key that is not valid is wiped. Either way the block becomes unreadable.
	void EndWrite(bool valid);

	uint8* fKey;
	bool fValid;
	WnSealParameters fParameters;
	// How many callers see the key now; it is readable while there is any.
	mutable BLocker fRevealLock;
	mutable int32 fRevealed;
};

#endif
