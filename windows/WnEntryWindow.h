#ifndef WN_ENTRY_WINDOW_H
#define WN_ENTRY_WINDOW_H

#include <List.h>
#include <Messenger.h>
#include <Point.h>

#include "WnUndoStack.h"
#include "WnWindow.h"

class BButton;
class BListView;
class BMenu;
class BMenuBar;
class BStringView;
class BView;
class WnEntry;
class WnEntryCollection;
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
		UNDO = 'undo',
		// An undo step that removes the entry "name" again (it was new).
		UNDO_ADDED = 'unAd',
		// The state was protected or its protection removed: the File menu follows.
		PROTECTION_CHANGED = 'prCh',
	};

	WnEntryWindow(BRect frame);
	virtual ~WnEntryWindow();

	virtual void MessageReceived(BMessage* message);
	// Turns closing this window into quitting the program.
	virtual bool QuitRequested();

	virtual status_t ShareState(WnStateDocument& document);
	virtual int32 ReadState(WnXmlStreamI& stream, const char* tag, const char* type);

	// Layout, used by the constructor.
	void AddMainMenu();
	void AddEntryMenu(BMenuBar* menuBar);
	BPoint AddEntryList();
	BPoint AddButtonLayer(BPoint leftTop);
	BPoint AddButton(BPoint leftTop, unsigned long code, const char* name, const char* label,
	                 float right, unsigned long resizingMode);
	float AddLabel(BPoint leftTop, const char* text);
	void AddMessageLayer();

	// Commands.
	void AddEntry();
	void EntryInvoked();
	void ShowPropertiesWin(BMessage* message);
	void AddEntry(BMessage* entryMessage);
	void RemoveEntry();
	void CopyPair(int32 index) const;
	void FindEntry();
	// Puts the entries back as they were before the latest change not yet undone.
	void Undo();
	// Takes in another version of the entries, through merge: three ways against base, or two
	// ways (base NULL) so that nothing of either side disappears. The rows and the selection
	// display follow; the selection stays on its entry.
	status_t MergeEntries(WnEntryMerge& merge, const WnEntryCollection* base,
	                      const WnEntryCollection& theirs, const char* marker);
	// Asks the application to save, after a change to the entries.
	void StateChanged();
	void EntriesChanged();

	// The selection display.
	void EntrySelected();
	void SetVisibleProperties(WnEntry* entry);
	void SetPasteButton(BButton* button, const char* key, const char* value);
	void AddPasteButton(unsigned long index, const char* key, const char* value);
	void SetButtonLabel(BButton* button, const char* text);
	void CopyString(const char* text) const;
	void GoWeb() const;
	// Enables the "Entry" menu's items as the buttons are, and lists the pairs under "Copy".
	void UpdateEntryMenu(WnEntry* entry, bool selection);
	void UpdateUndoItem();
	// Enables the protection's items as they apply to the state now.
	void UpdateFileMenu();
	// Closes the entry editor, if open, without a word: what it held is dropped.
	void CloseEditor();

	// The list rows and the count text.
	void SynchronizeEntryItems();
	void DeleteEntryItems();
	void SetEntryString();
	WnEntryItem* EntryItemNamed(const char* name) const;
	WnEntryItem* CurrentEntryItem() const;
	WnEntry* CurrentEntry() const;

private:
	// The step that would undo adding or changing the entry of that name; NULL when it cannot
	// be made.
	BMessage* UndoStepFor(const char* name);
	// False, with the step gone, when it cannot be kept.
	bool RememberUndo(BMessage* step);
	// Selects the row of that name alone, or brings the display up to date when it is the
	// selected row already.
	void SelectEntryNamed(const char* name);

	BView* fBackground;
	WnEntryCollection* fEntries;
	BMessenger fPropertiesMessenger;
	// The paste buttons (BButton*) made so far, in pair order. Only the list is the window's
	// own: the buttons belong to the view tree.
	BList fPasteButtons;
	BListView* fEntryList;
	BStringView* fEntryString;
	// The status line under the window's content; it says that a value was copied.
	BStringView* fStatus;
	// A change was made and the application is not told yet.
	bool fChangePending;
	BMenu* fEntryMenu;
	BMenu* fCopyMenu;
	BMenu* fFileMenu;
	WnUndoStack fUndoSteps;
};

#endif
