#ifndef _KEY_STORE_H
#define _KEY_STORE_H

#include <Key.h>

// The user's key store: the desktop's keyring, reached through the freedesktop Secret Service
// (GNOME Keyring, KWallet...). Keys are kept in the user's default collection, under the name
// of a keyring of the application's choosing (NULL or "" is a keyring too); a key is found by
// its keyring, identifier and secondary identifier.
//
// Every call may block: it talks to another process over the session bus, the bus may first
// start the keyring's daemon, and the desktop may ask the user to unlock the keyring. Call it
// from a looper's own thread (never from the display's), and expect it to take that long.
//
// A system without the Secret Service's library (libsecret), a session without a bus and a bus
// on which no Secret Service runs or can be started have no key store: every call then answers
// B_NO_INIT at once. A service that does not answer is given 5 seconds to show it is there,
// then counts as none; one that answers that, then hangs, holds a call up to D-Bus's 25
// seconds. The bus going away fails the calls on it, not the process.
class BKeyStore
{
public:
	BKeyStore();
	virtual ~BKeyStore();

	// B_OK when a key store answers now; B_NO_INIT when there is none.
	status_t InitCheck() const;

	// Fills key with the key of that identifier in the keyring (any secondary identifier; the
	// first found when there are several). type: B_KEY_TYPE_ANY or B_KEY_TYPE_PASSWORD.
	// B_ENTRY_NOT_FOUND when there is no such key; B_NOT_ALLOWED when the keyring stays
	// locked (the user did not unlock it).
	status_t GetKey(const char* keyring, BKeyType type, const char* identifier, BKey& key);
	// Stores a password key (a BPasswordKey, or a key of that type) with a non-empty identifier
	// and a secret. B_NAME_IN_USE when the keyring already has a key of those identifiers:
	// remove that one first. B_BAD_VALUE for a key that cannot be stored.
	status_t AddKey(const char* keyring, const BKey& key);
	// Removes the key of the key's identifier and secondary identifier from the keyring.
	// B_ENTRY_NOT_FOUND when there is none.
	status_t RemoveKey(const char* keyring, const BKey& key);

private:
	BKeyStore(const BKeyStore&);
	BKeyStore& operator=(const BKeyStore&);
};

#endif
