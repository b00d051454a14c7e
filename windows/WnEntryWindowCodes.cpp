// The main window's one-time codes: a value that is an otpauth URI copies the code of the
// moment instead, and the status line says how long it holds, or why there is none.

#include "WnEntryWindow.h"

#include <Catalog.h>
#include <String.h>
#include <StringView.h>

#include "WnOneTimeCode.h"

#include <ctime>
#include <stdio.h>

#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "EntryWindow"

// What the status line says of a URI that gives no code.
static const char* problem_text(WnOneTimeCode::Problem problem)
{
	switch (problem) {
	case WnOneTimeCode::NOT_TOTP_URI:
		return B_TRANSLATE("No code copied: only time-based (otpauth://totp/) codes are made");
	case WnOneTimeCode::NO_SECRET:
		return B_TRANSLATE("No code copied: the code's URI has no secret");
	case WnOneTimeCode::SECRET_NOT_BASE32:
		return B_TRANSLATE("No code copied: the secret is not base32 (A to Z, 2 to 7)");
	case WnOneTimeCode::BAD_DIGITS:
		return B_TRANSLATE("No code copied: digits must be 6 or 8");
	case WnOneTimeCode::BAD_PERIOD:
		return B_TRANSLATE("No code copied: the period must be 1 to 3600 seconds");
	case WnOneTimeCode::BAD_ALGORITHM:
		return B_TRANSLATE("No code copied: the algorithm must be SHA1, SHA256 or SHA512");
	case WnOneTimeCode::REPEATED_PARAMETER:
		return B_TRANSLATE("No code copied: a parameter of the URI is given twice");
	case WnOneTimeCode::BAD_ESCAPE:
		return B_TRANSLATE("No code copied: the URI has a broken %-escape");
	case WnOneTimeCode::NO_MEMORY:
		return B_TRANSLATE("No code copied: out of memory");
	case WnOneTimeCode::NO_PROBLEM:
		break;
	}
	return B_TRANSLATE("No code copied");
}

void WnEntryWindow::CopyOneTimeCode(const char* uri)
{
	WnOneTimeCode code;
	char digits[16];
	int32 left = 0;
	if (code.SetTo(uri) != B_OK) {
		if (fStatus != NULL)
			fStatus->SetText(problem_text(code.Why()));
		return;
	}
	if (code.CodeAt((int64)std::time(NULL), digits, sizeof(digits), &left) != B_OK) {
		if (fStatus != NULL)
			fStatus->SetText(B_TRANSLATE("No code copied"));
		return;
	}
	CopyString(digits);
	if (fStatus == NULL)
		return;
	// The copy itself said it was made; this says for how long the code is any good.
	char text[160];
	snprintf(text, sizeof(text), B_TRANSLATE("Code copied; valid for %d s more"), (int)left);
	fStatus->SetText(text);
}
