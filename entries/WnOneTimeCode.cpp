/*
 * Turns an otpauth URI into a decoded secret with its settings, and computes codes from them.
 * SetTo checks the prefix, splits the query into name=value parts and passes each to
 * ReadParameter, which undoes the escapes and stores the result; the secret goes on to
 * DecodeSecret and liboath. The first problem stops the reading and clears the object again.
 * CodeAt therefore gives a code only after a successful SetTo, and it changes nothing in the
 * object.
 */
#include "WnOneTimeCode.h"

#include <liboath/oath.h>
#include <sodium.h>

#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char kPrefix[] = "otpauth://totp/";
static const size_t kPrefixLength = sizeof(kPrefix) - 1;
static const char kScheme[] = "otpauth:";
static const size_t kSchemeLength = sizeof(kScheme) - 1;

// Bits of WnOneTimeCode::ReadParameter's "seen": each parameter counts once.
enum
{
	SEEN_SECRET = 1,
	SEEN_DIGITS = 2,
	SEEN_PERIOD = 4,
	SEEN_ALGORITHM = 8
};

static char ascii_lower(char c)
{
	return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// Compares ASCII letters in any case, as URI schemes and the algorithm's names are compared.
static bool same_ascii(const char* text, size_t length, const char* word)
{
	if (strlen(word) != length)
		return false;
	for (size_t i = 0; i < length; i++) {
		if (ascii_lower(text[i]) != ascii_lower(word[i]))
			return false;
	}
	return true;
}

static int hex_value(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	c = ascii_lower(c);
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	return -1;
}

// Undoes the URI's percent escapes into out (length + 1 bytes); false on a broken escape.
static bool unescape(const char* text, size_t length, char* out, size_t* outLength)
{
	// The result is never longer than the input, since an escape turns three characters into one:
	// "%41" becomes 4 * 16 + 1 = 65, the letter A. An escape needs both digits inside length, so
	// "%4" at the end is refused.
	size_t n = 0;
	for (size_t i = 0; i < length; i++) {
		if (text[i] != '%') {
			out[n++] = text[i];
			continue;
		}
		if (i + 2 >= length)
			return false;
		int high = hex_value(text[i + 1]);
		int low = hex_value(text[i + 2]);
		if (high < 0 || low < 0)
			return false;
		out[n++] = (char)(high * 16 + low);
		i += 2;
	}
	out[n] = '\0';
	*outLength = n;
	return true;
}

// A whole number from 1 to limit written in decimal digits only; 0 when it is not one.
static int32 small_number(const char* text, size_t length, int32 limit)
{
	// Nine digits make at most 999999999, which fits an int32, so the sum below cannot overflow.
	// Leading zeros are accepted: "060" gives 60.
	if (length == 0 || length > 9)
		return 0;
	int32 number = 0;
	for (size_t i = 0; i < length; i++) {
		if (text[i] < '0' || text[i] > '9')
			return 0;
		number = number * 10 + (text[i] - '0');
	}
	return number >= 1 && number <= limit ? number : 0;
}

// liboath keeps a count of its users; one for the whole program is enough.
static bool oath_ready()
{
	// A function's static is set once, even with several threads calling, so oath_init runs a
	// single time and its result is kept, a failure too.
	static const bool ready = oath_init() == OATH_OK;
	return ready;
}

WnOneTimeCode::WnOneTimeCode()
    : fSecret(NULL), fSecretLength(0), fDigits(6), fPeriod(30), fAlgorithm(SHA1),
      fProblem(NO_SECRET)
{
}

WnOneTimeCode::~WnOneTimeCode()
{
	Clear();
}

void WnOneTimeCode::Clear()
{
	// The bytes are wiped before free, as the allocator may hand the memory out again with its
	// content intact.
	if (fSecret != NULL) {
		sodium_memzero(fSecret, fSecretLength);
		free(fSecret);
	}
	fSecret = NULL;
	fSecretLength = 0;
	fDigits = 6;
	fPeriod = 30;
	fAlgorithm = SHA1;
}

bool WnOneTimeCode::IsCodeUri(const char* value)
{
	return value != NULL && strlen(value) >= kSchemeLength &&
	       same_ascii(value, kSchemeLength, kScheme);
}

status_t WnOneTimeCode::SetTo(const char* uri)
{
	// Besides dropping an earlier secret, this restores 6 digits, 30 seconds and SHA1, which then
	// hold for each parameter the URI leaves out.
	Clear();
	fProblem = NO_PROBLEM;
	// The length is checked first because same_ascii compares kPrefixLength characters and would
	// otherwise read past the end of a shorter text.
	if (uri == NULL || strlen(uri) < kPrefixLength || !same_ascii(uri, kPrefixLength, kPrefix)) {
		fProblem = NOT_TOTP_URI;
		return B_BAD_VALUE;
	}
	const char* query = strchr(uri + kPrefixLength, '?');
	uint32 seen = 0;
	if (query != NULL) {
		const char* part = query + 1;
		while (fProblem == NO_PROBLEM && *part != '\0') {
			// A part ends at "&", at "#" or at the end of the text. For "digits=8&period=60" the
			// first part is 8 long with "=" at 6, so the name has 6 characters and the value 8 - 7
			// = 1. A part without "=" is skipped.
			size_t partLength = strcspn(part, "&#");
			const char* equals = (const char*)memchr(part, '=', partLength);
			if (equals != NULL) {
				fProblem = ReadParameter(part, equals - part, equals + 1,
				                         partLength - (equals + 1 - part), &seen);
			}
			part += partLength;
			if (*part == '#')
				break;
			if (*part == '&')
				part++;
		}
	}
	if (fProblem == NO_PROBLEM && fSecret == NULL)
		fProblem = NO_SECRET;
	if (fProblem == NO_PROBLEM)
		return B_OK;
	Problem problem = fProblem;
	Clear();
	fProblem = problem;
	return problem == NO_MEMORY ? B_NO_MEMORY : B_BAD_VALUE;
}

WnOneTimeCode::Problem WnOneTimeCode::ReadParameter(const char* name, size_t nameLength,
                                                    const char* value, size_t valueLength,
                                                    uint32* seen)
{
	uint32 bit = 0;
	if (same_ascii(name, nameLength, "secret"))
		bit = SEEN_SECRET;
	else if (same_ascii(name, nameLength, "digits"))
		bit = SEEN_DIGITS;
	else if (same_ascii(name, nameLength, "period"))
		bit = SEEN_PERIOD;
	else if (same_ascii(name, nameLength, "algorithm"))
		bit = SEEN_ALGORITHM;
	else
		return NO_PROBLEM; // issuer, image and the like say nothing about the code
	// Only the four known names reach this check, so an unknown parameter may be repeated. The bit
	// is set before the value is looked at.
	if ((*seen & bit) != 0)
		return REPEATED_PARAMETER;
	*seen |= bit;

	// One byte more than the value, for the NUL that unescape adds; with it the allocation is not
	// empty for an empty value either.
	char* text = (char*)malloc(valueLength + 1);
	if (text == NULL)
		return NO_MEMORY;
	size_t length = 0;
	Problem problem = NO_PROBLEM;
	if (!unescape(value, valueLength, text, &length)) {
		problem = BAD_ESCAPE;
	} else if (bit == SEEN_SECRET) {
		problem = DecodeSecret(text, length);
	} else if (bit == SEEN_DIGITS) {
		// The limit of 8 still lets 1 to 5 and 7 through, hence the second check. A refused number
		// does land in fDigits, but SetTo resets it through Clear when it sees the problem.
		int32 digits = small_number(text, length, 8);
		if (digits != 6 && digits != 8)
			problem = BAD_DIGITS;
		fDigits = digits;
	} else if (bit == SEEN_PERIOD) {
		fPeriod = small_number(text, length, kMaxPeriod);
		if (fPeriod == 0)
			problem = BAD_PERIOD;
	} else if (same_ascii(text, length, "SHA1")) {
		fAlgorithm = SHA1;
	} else if (same_ascii(text, length, "SHA256")) {
		fAlgorithm = SHA256;
	} else if (same_ascii(text, length, "SHA512")) {
		fAlgorithm = SHA512;
	} else {
		problem = BAD_ALGORITHM;
	}
	// The text may be the secret in base32, so the whole buffer is wiped, on the failing paths
	// too.
	sodium_memzero(text, valueLength + 1);
	free(text);
	return problem;
}

WnOneTimeCode::Problem WnOneTimeCode::DecodeSecret(const char* text, size_t length)
{
	// Blanks and "=" padding carry nothing; without anything else there is no secret.
	if (strspn(text, " =") == length)
		return NO_SECRET;
	// Reported as a shortage and not as a bad secret, since the URI is not to blame when the
	// library cannot start.
	if (!oath_ready())
		return NO_MEMORY;
	char* secret = NULL;
	size_t secretLength = 0;
	int result = oath_base32_decode(text, length, &secret, &secretLength);
	if (result == OATH_MALLOC_ERROR)
		return NO_MEMORY;
	if (result != OATH_OK || secret == NULL || secretLength == 0) {
		if (secret != NULL) {
			sodium_memzero(secret, secretLength);
			free(secret);
		}
		return result != OATH_OK ? SECRET_NOT_BASE32 : NO_SECRET;
	}
	// The object takes over liboath's buffer, and Clear frees it. No earlier secret can be lost
	// here: SetTo cleared it, and a second secret parameter is refused before it gets this far.
	fSecret = secret;
	fSecretLength = secretLength;
	return NO_PROBLEM;
}

status_t WnOneTimeCode::CodeAt(int64 unixTime, char* code, size_t size, int32* secondsLeft) const
{
	if (fSecret == NULL)
		return B_NO_INIT;
	if (code == NULL || size < (size_t)fDigits + 1 || unixTime < 0)
		return B_BAD_VALUE;
	if (!oath_ready())
		return B_NO_MEMORY;
	int flags = 0;
	if (fAlgorithm == SHA256)
		flags = OATH_TOTP_HMAC_SHA256;
	else if (fAlgorithm == SHA512)
		flags = OATH_TOTP_HMAC_SHA512;
	char out[16];
	int result = oath_totp_generate2(fSecret, fSecretLength, (time_t)unixTime, fPeriod, 0, fDigits,
	                                 flags, out);
	if (result != OATH_OK) {
		sodium_memzero(out, sizeof(out));
		return B_ERROR;
	}
	// The code is built in a local buffer and copied with its NUL only on success, so a failure
	// leaves the caller's buffer as it was.
	memcpy(code, out, fDigits + 1);
	sodium_memzero(out, sizeof(out));
	// With a period of 30, time 59 gives 30 - 29 = 1 second and time 60 gives the full 30; the
	// result is never 0.
	if (secondsLeft != NULL)
		*secondsLeft = fPeriod - (int32)(unixTime % fPeriod);
	return B_OK;
}
