#ifndef WN_ENTRY_PROPERTIES_WINDOW_H
#define WN_ENTRY_PROPERTIES_WINDOW_H

#include <Messenger.h>
#include <Rect.h>
#include <Window.h>

#include "string_vec.h"

class BMessage;
class BTextControl;
class BView;
class WnEntry;

// The dialog in which one entry is typed in or changed: a name, a URL and five key/value rows.
// It owns nothing of the data; entries come in and go out as entry messages.
class WnEntryPropertiesWindow : public BWindow
{
public:
	WnEntryPropertiesWindow(BRect frame, BWindow* parent);
	virtual ~WnEntryPropertiesWindow();

	virtual void MessageReceived(BMessage* message);
	// The close box: closes at once when nothing was typed, else asks first.
	virtual bool QuitRequested();

private:
	enum
	{
		ROW_COUNT = 5
	};
	enum
	{
		KEY_CHANGED = 'kyCh', // "row": a key field the user changed
		TOGGLE_HIDDEN = 'tgHd',
		GENERATE = 'gnrt' // "row" when asked from a field's menu, else the focused value

	};

	void AddViews();
	float AddFullWidthTextControl(float top, const char* caption, BTextControl** control,
	                              const char* name, const char* text);
	float AddKeyValueLabels(float top);
	float AddKeyValueControls(float top, const char* key, const char* value);
	void AddButtons(float top);
	void AddKeys();

	void ClearControls();
	void ForgetHiddenPairs();
	// Shows text in the field; a text too long to edit there is shown shortened, with a word,
	// the field cannot be edited, and *kept lends the whole text for OK to give back.
	void SetFieldText(BTextControl* control, const char* text, const char** kept);
	// What OK gives back for the field: the text kept for it, or what it holds.
	const char* FieldText(const BTextControl* control, const char* kept) const;
	void ConfigureForNew();
	void ConfigureForEntry(BMessage* entryMessage);
	// A new entry message built from the fields (the caller deletes it), or NULL when the name
	// is empty.
	BMessage* EntryMessage() const;
	void OkInvoked();
	void CancelInvoked();
	// Whether any field holds other text than the dialog was configured with.
	bool FieldsChanged() const;
	bool FieldDiffers(const BTextControl* control, const char* kept, const char* configured) const;
	// Asks whether to drop what was typed; the answer comes back as a message.
	void AskToDiscard();
	void DiscardAnswered(BMessage* answer);
	// Tells the user, in a window of its own, why OK did not close the dialog.
	void Tell(const char* text);

	// Hidden values (WnEntryPropertiesSecrets.cpp): the value of a key that names a secret
	// shows as dots; Ctrl+H shows or hides the focused value.
	void WatchKey(BTextControl* keyControl, int32 row);
	void AddSecretShortcut();
	void HideSecretValue(int32 row);
	void HideSecretValues();
	void ToggleFocusedValue();

	// Generated passwords (WnEntryPropertiesGenerate.cpp): Ctrl+G, or the value field's
	// context menu, opens "Generate Password" for that field; its password lands there.
	void AddGenerateCommands(BTextControl* valueControl, int32 row);
	void OpenGenerator(int32 row);
	void GenerateForFocusedValue();
	void TakeGenerated(BMessage* message);

	BView* fBackground;
	BWindow* fParentWindow;
	BTextControl* fNameControl;
	BTextControl* fUrlControl;
	BTextControl* fKeyControls[ROW_COUNT];
	BTextControl* fValueControls[ROW_COUNT];
	int32 fRowCount;
	// The entry message goes out through a messenger, so that a parent that has closed in the
	// meantime is never touched.
	BMessenger fParentMessenger;
	// Pairs of the configured entry beyond the rows: kept so that OK does not drop them.
	string_vec fHiddenKeys;
	string_vec fHiddenValues;
	// The entry being changed, while the dialog shows it: it holds the whole texts of the
	// fields that were too long to edit, which the kept pointers lend (NULL for the others).
	WnEntry* fEntry;
	const char* fKeptName;
	const char* fKeptUrl;
	const char* fKeptKeys[ROW_COUNT];
	const char* fKeptValues[ROW_COUNT];
	// The question whether to discard what was typed is on screen.
	bool fAsking;
	// OK or Discard decided: the next quit request closes without asking.
	bool fClosing;
};

#endif
