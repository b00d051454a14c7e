#ifndef WN_ENTRY_WINDOW_H
#define WN_ENTRY_WINDOW_H

#include <List.h>
#include <Messenger.h>
#include <Point.h>

#include "WnUndoStack.h"
#include "WnWindow.h"

class BButton;
class BFilePanel;
class BListView;
class BMenu;
class BMenuBar;
class BMessageRunner;
class BStringView;
class BTextControl;
class BView;
class WnEntry;
class WnEntryCollection;
class WnEntryFilter;
class WnEntryItem;
class WnEntryMerge;

// The main window: the entry list on the left with "Add", "Change" and "Remove" under it, and
// on the right the URL button and one paste button per key/value pair of the selected entry.
// It owns the program's only entry collection.
class WnEntryWindow : public WnWindow, public WnWindowStateI
{
public:
	// Commands of the "Entry" menu beside those of the buttons.
	enum
	{
		COPY_PAIR = 'cpyP', // "index": the pair whose value is copied
		FIND_ENTRY = 'fndE',
		// The find field: its text changed, Down and Up through the matches, Escape.
		FIND_CHANGED = 'fndC',
		FIND_NEXT = 'fndN',
		FIND_PREVIOUS = 'fndP',
		FIND_CLEAR = 'fndX',
		UNDO = 'undo',
		// An undo step that removes the entry "name" again (it was new).
		UNDO_ADDED = 'unAd',
		// The state was protected or its protection removed: the File menu follows.
		PROTECTION_CHANGED = 'prCh',
		// A second of the countdown to the clipboard's clear went by.
		CLEAR_TICK = 'clTk',
		// Import and export (WnEntryWindowExchange.cpp).
		IMPORT = 'impF',
		// "refs": the file chosen to import, as the open panel sends it.
		IMPORT_CHOSEN = 'impC',
		EXPORT = 'expF',
		// An undo step that removes every entry "name" an import brought in.
		UNDO_IMPORTED = 'unIm',
	};

	WnEntryWindow(BRect frame);
	virtual ~WnEntryWindow();

	virtual void MessageReceived(BMessage* message);
	// Turns closing this window into quitting the program.
	virtual bool QuitRequested();

	virtual status_t ShareState(WnStateDocument& document);
	virtual int32 ReadState(WnXmlStreamI& stream, const char* tag, const char* type);

	// Takes in another version of the entries, through merge: three ways against base, or two
	// ways (base NULL) so that nothing of either side disappears. The rows and the selection
	// display follow; the selection stays on its entry.
	status_t MergeEntries(WnEntryMerge& merge, const WnEntryCollection* base,
	                      const WnEntryCollection& theirs, const char* marker);
	// Closes the entry editor, if open, without a word: what it held is dropped.
	void CloseEditor();

private:
	// Layout, used by the constructor.
	void AddMainMenu();
	void AddEntryMenu(BMenuBar* menuBar);
	BPoint AddEntryList();
	void AddScrollPlug(BRect listFrame);
	void AddEntryCaption();
	// The count under the list, from top; its bottom right.
	BPoint AddEntryCount(float top);
	BPoint AddButtonLayer(BPoint leftTop);
	BPoint AddButton(BPoint leftTop, unsigned long code, const char* name, const char* label,
	                 float right, unsigned long resizingMode);
	float AddLabel(BPoint leftTop, const char* text);
	void AddMessageLayer();
	// The least size is what the views present need, with room for the first paste button.
	void ApplySizeLimits();
	// A stored frame the window cannot be used at (smaller than its least size, off the
	// screen, not a number, larger than the screen) is brought to one it can.
	void KeepFrameUsable();

	// Commands.
	void AddEntry();
	void EntryInvoked();
	void ShowPropertiesWin(BMessage* message);
	void AddEntry(BMessage* entryMessage);
	void RemoveEntry();
	void CopyPair(int32 index);
	void FindEntry();

	// The find field above the list (WnEntryWindowFind.cpp): the rows show only the entries
	// it finds.
	float AddFindField(float top);
	void FindTextChanged();
	void FindClear();
	// An entry the user just saved is shown, the find text cleared when it hides the entry.
	void RevealEntryNamed(const char* name);
	// Moves the selection by one row, down (1) or up (-1).
	void FindStep(int32 step);
	bool IsShown(WnEntry* entry);
	// Keeps only the rows whose entries the filter still finds: typing on looks only there.
	void NarrowEntryItems();
	// Row i shows the i-th of the entries; rows beyond them go, missing ones are added at once.
	void ShowEntryItems(WnEntry** entries, int32 count);
	// Puts the entries back as they were before the latest change not yet undone.
	void Undo();
	// Asks the application to save, after a change to the entries.
	void StateChanged();
	void EntriesChanged();

	// The selection display.
	void EntrySelected();
	void SetVisibleProperties(WnEntry* entry);
	void SetPasteButton(BButton* button, const char* key, const char* value);
	void AddPasteButton(unsigned long index, const char* key, const char* value);
	void SetButtonLabel(BButton* button, const char* text);
	// True when the text went onto the clipboard.
	bool CopyString(const char* text) const;
	// Copies the value and says so in the status line, counting down to the clipboard's clear.
	void CopyValue(const char* key, const char* value);
	void ClearCountdownTick();
	// In the status line of an empty list: how to add an entry.
	void UpdateEmptyHint();
	// The current code of a one-time code URI, told with how long it holds.
	void CopyOneTimeCode(const char* uri);
	void GoWeb() const;
	// Enables the "Entry" menu's items as the buttons are, and lists the pairs under "Copy".
	void UpdateEntryMenu(WnEntry* entry, bool selection);
	void UpdateUndoItem();
	// Enables the protection's items as they apply to the state now.
	void UpdateFileMenu();

	// The list rows and the count text. Rows show the entries in their order: only the rows of
	// entries added or removed since are made or taken out, the others stay as they are.
	void SynchronizeEntryItems();
	// The same after the one entry of that name was added, replaced or removed: only its row
	// is touched, at the cost of a lookup.
	void SynchronizeEntryItem(const char* name);
	void DeleteEntryItems();
	// Takes out, and deletes, every row from row on.
	void RemoveRowsFrom(int32 row);
	void SetEntryString();
	WnEntryItem* EntryItemNamed(const char* name) const;
	WnEntryItem* CurrentEntryItem() const;
	WnEntry* CurrentEntry() const;

	// The step that would undo adding or changing the entry of that name; NULL when it cannot
	// be made.
	BMessage* UndoStepFor(const char* name);
	// False, with the step gone, when it cannot be kept.
	bool RememberUndo(BMessage* step);
	// Selects the row of that name alone, or brings the display up to date when it is the
	// selected row already.
	void SelectEntryNamed(const char* name);
	// The position of the row of that name, or -1.
	int32 EntryItemIndex(const char* name) const;
	// The position at which a row of that name is or would be, among rows in name order.
	int32 EntryItemPlace(const char* name) const;

	// Import and export (WnEntryWindowExchange.cpp).
	// Takes in the logins of another password manager's or browser's CSV export, all or
	// nothing, as one undo step, and tells the user what came in or why nothing did.
	status_t ImportFile(const char* path);
	void AddExchangeItems(BMenu* fileMenu);
	bool HandleExchange(BMessage* message);
	void AskImport();
	void AskExport();
	void ExportConfirmed(BMessage* message);
	void ExportChosen(BMessage* message);
	status_t MergeImported(WnEntryMerge& merge, WnEntryCollection& imported, const char* marker);
	void UndoImport(BMessage* step);
	void CloseExchangePanels();

	BView* fBackground;
	WnEntryCollection* fEntries;
	BMessenger fPropertiesMessenger;
	// The paste buttons (BButton*) made so far, in pair order. Only the list is the window's
	// own: the buttons belong to the view tree.
	BList fPasteButtons;
	BListView* fEntryList;
	BStringView* fEntryString;
	BTextControl* fFindControl;
	// What the find field finds; NULL or empty: every entry.
	WnEntryFilter* fFilter;
	// The status line under the window's content; it says that a value was copied.
	BStringView* fStatus;
	// A change was made and the application is not told yet.
	bool fChangePending;
	BMenu* fEntryMenu;
	BMenu* fCopyMenu;
	BMenu* fFileMenu;
	WnUndoStack fUndoSteps;
	// The status line's countdown to the clipboard's clear: the runner's ticks still to come,
	// and what was copied.
	BMessageRunner* fClearRunner;
	int32 fClearTicks;
	bigtime_t fClearTick;
	char* fCopiedKey;
	BFilePanel* fImportPanel;
	BFilePanel* fExportPanel;
};

#endif
