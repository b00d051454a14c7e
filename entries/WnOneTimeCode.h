#ifndef WN_ONE_TIME_CODE_H
#define WN_ONE_TIME_CODE_H

#include <SupportDefs.h>

#include <stddef.h>

// A time-based one-time code (TOTP) as a site hands it over in its QR code: an
// "otpauth://totp/LABEL?secret=BASE32&digits=6&period=30&algorithm=SHA1" URI. SetTo reads the
// URI; CodeAt computes the code for a moment. Nothing of the URI is changed or kept beyond
// the decoded secret, which is wiped when the object goes.
class WnOneTimeCode
{
public:
	enum Algorithm
	{
		SHA1,
		SHA256,
		SHA512
	};

	// Why a URI gives no code.
	enum Problem
	{
		NO_PROBLEM,
		NOT_TOTP_URI,       // not "otpauth://totp/..." (a counter-based "hotp" one included)
		NO_SECRET,          // no secret parameter, or an empty one
		SECRET_NOT_BASE32,  // the secret has a character outside base32
		BAD_DIGITS,         // digits other than 6 or 8
		BAD_PERIOD,         // period not a whole number of seconds from 1 to kMaxPeriod
		BAD_ALGORITHM,      // an algorithm other than SHA1, SHA256 and SHA512
		REPEATED_PARAMETER, // one of the above given twice: which one counts is unclear
		BAD_ESCAPE,         // a "%" not followed by two hexadecimal digits
		NO_MEMORY
	};

	static constexpr int32 kMaxPeriod = 3600;

	WnOneTimeCode();
	~WnOneTimeCode();

	// True when value is meant as a one-time code URI (its scheme is "otpauth:", in any
	// case), whether or not the rest of it is good: such a value is never copied itself.
	static bool IsCodeUri(const char* value);

	// B_OK, or B_BAD_VALUE (B_NO_MEMORY) with Why() saying what is wrong; the object then
	// holds no secret.
	status_t SetTo(const char* uri);
	Problem Why() const { return fProblem; }

	// The code for the moment unixTime (seconds since 1970) as digits and a NUL in code, which
	// holds at least Digits() + 1 bytes; *secondsLeft (when not NULL) says how long it holds.
	status_t CodeAt(int64 unixTime, char* code, size_t size, int32* secondsLeft) const;

	int32 Digits() const { return fDigits; }
	int32 Period() const { return fPeriod; }
	Algorithm HashAlgorithm() const { return fAlgorithm; }

private:
	WnOneTimeCode(const WnOneTimeCode&);
	WnOneTimeCode& operator=(const WnOneTimeCode&);

	void Clear();
	Problem ReadParameter(const char* name, size_t nameLength, const char* value,
	                      size_t valueLength, uint32* seen);
	Problem DecodeSecret(const char* text, size_t length);

	char* fSecret;
	size_t fSecretLength;
	int32 fDigits;
	int32 fPeriod;
	Algorithm fAlgorithm;
	Problem fProblem;
};

#endif
