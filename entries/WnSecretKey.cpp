#include "WnSecretKey.h"

#include "WnEntryFilter.h"

static const char* const kWords[] = {"password", "passwd", "pass",  "pin", "secret",
                                     "otp",      "totp",   "token", "key"};

bool WnSecretKey::NamesSecret(const char* key)
{
	if (key == NULL || key[0] == '\0')
		return false;
	// Folded as the find field folds, so that "PASSWORD" and "Password" are alike.
	WnEntryFilter filter;
	for (const char* word : kWords) {
		// Without memory to look, hiding the value is the safe side.
		if (filter.SetText(word) != B_OK)
			return true;
		if (filter.HoldsText(key))
			return true;
	}
	return false;
}
