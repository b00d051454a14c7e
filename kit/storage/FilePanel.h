#ifndef _FILE_PANEL_H
#define _FILE_PANEL_H

#include <Entry.h>
#include <Messenger.h>
#include <StorageDefs.h>

class BMessage;

enum file_panel_mode
{
	B_OPEN_PANEL,
	B_SAVE_PANEL,
};

// A window for choosing files to open, or a folder and a name to save under. Show() returns at
// once; the choice comes to the target as a message: for an open panel a copy of the panel's
// message (B_REFS_RECEIVED by default) with one ref per entry chosen in "refs"; for a save panel
// (B_SAVE_REQUESTED by default) with the folder in "directory" and the name in "name"; closed
// without a choice, B_CANCEL with "old_what". The panel may be deleted while it is shown: it
// closes, and nothing is sent.
class BFilePanel
{
public:
	// nodeFlavors: which nodes can be chosen to open (B_FILE_NODE when 0; B_DIRECTORY_NODE alone
	// chooses a folder). refFilter is not used here; modal makes the panel block the
	// application's other windows. hideWhenDone: the panel closes once a choice is made.
	BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = NULL,
	           const entry_ref* directory = NULL, uint32 nodeFlavors = 0,
	           bool allowMultipleSelection = true, BMessage* message = NULL, void* refFilter = NULL,
	           bool modal = false, bool hideWhenDone = true);
	virtual ~BFilePanel();

	void Show();
	void Hide();
	bool IsShowing() const;

	void SetTarget(BMessenger target);
	// Takes a copy; NULL goes back to the default code.
	void SetMessage(BMessage* message);
	void SetPanelDirectory(const entry_ref* directory);
	void SetPanelDirectory(const char* directory);
	// The name a save panel proposes.
	void SetSaveText(const char* text);

	file_panel_mode PanelMode() const { return fMode; }

private:
	BFilePanel(const BFilePanel&);
	BFilePanel& operator=(const BFilePanel&);

	file_panel_mode fMode;
	BMessenger fTarget;
	BMessage* fMessage;
	char* fDirectory;
	char* fSaveText;
	uint32 fFlavors;
	bool fMultiple;
	bool fModal;
	bool fHideWhenDone;
	int32 fId;
};

#endif
