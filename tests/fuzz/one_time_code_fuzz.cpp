// One-time code URIs from anywhere: a URI is taken exactly when no reason is given against it,
// and a taken one gives codes of its digits that hold from 1 to its period seconds.

#include "FuzzCheck.h"
#include "WnOneTimeCode.h"

#include <initializer_list>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	char* uri = (char*)malloc(size + 1);
	if (uri == NULL)
		return 0;
	memcpy(uri, data, size);
	uri[size] = '\0';
	WnOneTimeCode code;
	status_t status = code.SetTo(uri);
	FUZZ_CHECK((status == B_OK) == (code.Why() == WnOneTimeCode::NO_PROBLEM));
	if (status == B_OK) {
		FUZZ_CHECK(code.Digits() == 6 || code.Digits() == 8);
		FUZZ_CHECK(code.Period() >= 1 && code.Period() <= WnOneTimeCode::kMaxPeriod);
		for (int64 when : {(int64)0, (int64)59, (int64)1111111109, (int64)20000000000LL}) {
			char digits[9];
			int32 left = 0;
			FUZZ_CHECK(code.CodeAt(when, digits, sizeof(digits), &left) == B_OK);
			FUZZ_CHECK(strlen(digits) == (size_t)code.Digits());
			FUZZ_CHECK(strspn(digits, "0123456789") == (size_t)code.Digits());
			FUZZ_CHECK(left >= 1 && left <= code.Period());
		}
	} else {
		char digits[9];
		FUZZ_CHECK(code.CodeAt(59, digits, sizeof(digits), NULL) == B_NO_INIT);
	}
	free(uri);
	return 0;
}
