#ifndef WN_SECRET_KEY_H
#define WN_SECRET_KEY_H

// Which keys name a secret, whose value the editor shows as dots: a key that holds one of the
// words password, passwd, pass, pin, secret, otp, totp, token or key, in any case and anywhere
// in it ("PIN code", "API-Key").
class WnSecretKey
{
public:
	static bool NamesSecret(const char* key);
};

#endif
