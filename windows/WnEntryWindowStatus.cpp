// The main window's status line: what a copy did, counting down to the clipboard's clear, and
// how to begin while the list is empty.

#include "WnEntryWindow.h"
#include "WnOneTimeCode.h"

#include <Catalog.h>
#include <Clipboard.h>
#include <ListView.h>
#include <Message.h>
#include <MessageRunner.h>
#include <StringView.h>

#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "EntryWindow"

// The countdown says the seconds left, one tick a second (shorter when the kit's clear is).
static const int32 kClearTicks = 30;

// "Copied password; clears in 30 s", with the seconds left, rounded up: never 0 before the clear.
static void show_countdown(BStringView* status, const char* key, bigtime_t left)
{
	if (status == NULL)
		return;
	int seconds = (int)((left + 999999) / 1000000);
	char text[256];
	if (key != NULL)
		snprintf(text, sizeof(text), B_TRANSLATE("Copied %s; clears in %d s"), key, seconds);
	else
		snprintf(text, sizeof(text), B_TRANSLATE("Copied; clears in %d s"), seconds);
	status->SetText(text);
}

void WnEntryWindow::CopyValue(const char* key, const char* value)
{
	if (WnOneTimeCode::IsCodeUri(value)) {
		// The code's own line says how long it holds; no earlier countdown talks over it.
		delete fClearRunner;
		fClearRunner = NULL;
		fClearTicks = 0;
		CopyOneTimeCode(value);
		return;
	}
	if (!CopyString(value))
		return;
	// A new copy starts the countdown again: the clear comes that long after the latest one.
	delete fClearRunner;
	fClearRunner = NULL;
	free(fCopiedKey);
	fCopiedKey = key != NULL ? strdup(key) : NULL;
	fClearTick = BClipboard::SecretLife() / kClearTicks;
	fClearTicks = kClearTicks;
	if (fClearTick > 0) {
		BMessage tick(CLEAR_TICK);
		fClearRunner =
		    new (std::nothrow) BMessageRunner(BMessenger(this), &tick, fClearTick, kClearTicks);
		if (fClearRunner != NULL && fClearRunner->InitCheck() != B_OK) {
			delete fClearRunner;
			fClearRunner = NULL;
		}
	}
	show_countdown(fStatus, fCopiedKey, fClearTick * fClearTicks);
}

void WnEntryWindow::ClearCountdownTick()
{
	if (fClearTicks <= 0)
		return;
	fClearTicks--;
	if (fClearTicks > 0) {
		show_countdown(fStatus, fCopiedKey, fClearTick * fClearTicks);
		return;
	}
	// The kit clears it at this moment too; whichever comes first, the value is gone after.
	if (be_clipboard != NULL)
		be_clipboard->ForgetSecret();
	delete fClearRunner;
	fClearRunner = NULL;
	free(fCopiedKey);
	fCopiedKey = NULL;
	if (fStatus != NULL)
		fStatus->SetText(B_TRANSLATE("Clipboard cleared"));
}

void WnEntryWindow::UpdateEmptyHint()
{
	if (fStatus == NULL || fEntryList == NULL)
		return;
	const char* hint = B_TRANSLATE("No entries yet: Ctrl+N (Entry > Add) adds one, File > Import… brings them in.");
	bool empty = fEntryList->CountItems() == 0;
	const char* shown = fStatus->Text();
	bool showsHint = shown != NULL && strcmp(shown, hint) == 0;
	if (empty && !showsHint && fClearTicks <= 0)
		fStatus->SetText(hint);
	else if (!empty && showsHint)
		fStatus->SetText("");
}
