/*
 * Keeps the settings of a file panel and hands them to the display layer under the id taken at
 * construction. The setters replace copies that the panel owns, and Show() gathers them into
 * parameters plus a callback that turns the user's answer into a message for the target. A setting
 * changed after Show() reaches the window only through another Show().
 */
#include <FilePanel.h>

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>
#include <Path.h>

#include "Display.h"

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

// fMessage and fDirectory start as NULL because the setters called in the body release the old
// value first.
BFilePanel::BFilePanel(file_panel_mode mode, BMessenger* target, const entry_ref* directory,
                       uint32 nodeFlavors, bool allowMultipleSelection, BMessage* message,
                       void* /*refFilter*/, bool modal, bool hideWhenDone)
    : fMode(mode), fTarget(target != NULL ? *target : be_app_messenger), fMessage(NULL),
      fDirectory(NULL), fSaveText(NULL),
      fFlavors(nodeFlavors != 0 ? nodeFlavors : (uint32)B_FILE_NODE),
      fMultiple(allowMultipleSelection), fModal(modal), fHideWhenDone(hideWhenDone),
      fId(display::NewId())
{
	SetMessage(message);
	SetPanelDirectory(directory);
}

BFilePanel::~BFilePanel()
{
	display::FilePanelClose(fId);
	delete fMessage;
	free(fDirectory);
	free(fSaveText);
}

void BFilePanel::SetTarget(BMessenger target)
{
	fTarget = target;
}

void BFilePanel::SetMessage(BMessage* message)
{
	delete fMessage;
	fMessage = message != NULL ? new (std::nothrow) BMessage(*message) : NULL;
}

void BFilePanel::SetPanelDirectory(const entry_ref* directory)
{
	if (directory == NULL) {
		// The cast picks the const char* overload; a bare NULL could not choose between the two.
		SetPanelDirectory((const char*)NULL);
		return;
	}
	BPath path(directory);
	SetPanelDirectory(path.Path());
}

void BFilePanel::SetPanelDirectory(const char* directory)
{
	free(fDirectory);
	fDirectory = directory != NULL ? strdup(directory) : NULL;
}

void BFilePanel::SetSaveText(const char* text)
{
	free(fSaveText);
	fSaveText = text != NULL ? strdup(text) : NULL;
}

bool BFilePanel::IsShowing() const
{
	return display::FilePanelShowing(fId);
}

void BFilePanel::Hide()
{
	display::FilePanelClose(fId);
}

// Splits an absolute path into its folder and its leaf.
static bool split_path(const std::string& path, std::string* folder, std::string* leaf)
{
	size_t slash = path.find_last_of('/');
	// Refuses a path without a leaf: "/tmp/a" gives "/tmp" and "a", "/a" gives "/" and "a", while
	// "/" and "/tmp/" fail.
	if (slash == std::string::npos || slash + 1 >= path.size())
		return false;
	*folder = slash == 0 ? "/" : path.substr(0, slash);
	*leaf = path.substr(slash + 1);
	return true;
}

void BFilePanel::Show()
{
	display::FilePanelParams params;
	params.save = fMode == B_SAVE_PANEL;
	params.folders = (fFlavors & B_DIRECTORY_NODE) != 0 && (fFlavors & B_FILE_NODE) == 0;
	params.multiple = fMultiple;
	params.modal = fModal;
	params.hideWhenDone = fHideWhenDone;
	params.directory = fDirectory != NULL ? fDirectory : "";
	params.saveText = fSaveText != NULL ? fSaveText : "";

	// What the answer sends: the panel may be gone by then.
	uint32 defaultWhat = params.save ? B_SAVE_REQUESTED : B_REFS_RECEIVED;
	// Later SetMessage() or SetTarget() calls do not change this answer, and copies of the
	// callback share the one message.
	std::shared_ptr<BMessage> message =
	    std::make_shared<BMessage>(fMessage != NULL ? *fMessage : BMessage(defaultWhat));
	BMessenger target = fTarget;
	bool save = params.save;
	display::FilePanelShow(
	    fId, params, [message, target, save](bool chosen, const std::vector<std::string>& paths) {
		    if (!chosen) {
			    BMessage cancel(B_CANCEL);
			    cancel.AddInt32("old_what", (int32)message->what);
			    target.SendMessage(&cancel);
			    return;
		    }
		    // Refs go into a fresh copy, so the shared message stays unchanged for another answer.
		    BMessage reply(*message);
		    std::string folder, leaf;
		    for (const std::string& path : paths) {
			    if (!split_path(path, &folder, &leaf))
				    continue;
			    entry_ref ref(folder.c_str(), leaf.c_str());
			    if (save) {
				    entry_ref directory;
				    std::string parent, name;
				    // The folder's own ref needs its parent: "/home/docs" becomes "/home" and
				    // "docs", but "/" cannot be split and becomes "/" and ".".
				    if (split_path(folder, &parent, &name))
					    directory.set(parent.c_str(), name.c_str());
				    else
					    directory.set("/", ".");
				    reply.AddRef("directory", &directory);
				    reply.AddString("name", leaf.c_str());
				    // A save has one destination, the first path that splits.
				    break;
			    }
			    reply.AddRef("refs", &ref);
		    }
		    target.SendMessage(&reply);
	    });
}
