// The main window's commands: the editor for new and changed entries, and removal.

#include "WnEntryWindow.h"

#include <Application.h>
#include <ListView.h>
#include <Message.h>

#include "WnApplication.h"
#include "WnEntry.h"
#include "WnEntryCollection.h"
#include "WnEntryItem.h"
#include "WnEntryPropertiesWindow.h"

#include <new>

// Posted to this window by a change; handled after what was queued before it.
static const uint32 kEntriesChanged = 'chgE';

void WnEntryWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case B_ABOUT_REQUESTED:
		if (be_app != NULL)
			be_app->PostMessage(B_ABOUT_REQUESTED);
		break;
	case 'addE':
		AddEntry();
		break;
	case 'iEnI':
		EntryInvoked();
		break;
	case 'rmvE':
		RemoveEntry();
		break;
	case 'iEnS':
		EntrySelected();
		break;
	case 'cpyU':
		GoWeb();
		break;
	case 'pstV': {
		const char* value;
		if (message->FindString("value", &value) == B_OK)
			CopyString(value);
		break;
	}
	case 'etry':
		AddEntry(message);
		break;
	case kEntriesChanged:
		EntriesChanged();
		break;
	default:
		WnWindow::MessageReceived(message);
		break;
	}
}

void WnEntryWindow::AddEntry()
{
	BMessage* message = new (std::nothrow) BMessage('newE');
	if (message == NULL)
		return;
	ShowPropertiesWin(message);
	delete message;
}

void WnEntryWindow::EntryInvoked()
{
	WnEntry* entry = CurrentEntry();
	if (entry == NULL)
		return;
	BMessage* message = entry->AsMessage();
	if (message == NULL)
		return;
	ShowPropertiesWin(message);
	delete message;
}

void WnEntryWindow::ShowPropertiesWin(BMessage* message)
{
	if (fPropertiesMessenger.IsValid()) {
		// Locked, the editor cannot go away between finding it and bringing it to the front.
		if (fPropertiesMessenger.LockTarget()) {
			BLooper* looper = NULL;
			fPropertiesMessenger.Target(&looper);
			BWindow* window = dynamic_cast<BWindow*>(looper);
			if (window != NULL) {
				if (message != NULL)
					window->PostMessage(message);
				window->Activate(true);
			}
			if (looper != NULL)
				looper->Unlock();
		}
		return;
	}

	WnEntryPropertiesWindow* window =
	    new (std::nothrow) WnEntryPropertiesWindow(BRect(100, 100, 250, 350), this);
	if (window == NULL)
		return;
	fPropertiesMessenger = BMessenger(window);
	if (message != NULL)
		window->PostMessage(message);
	window->Show();
}

void WnEntryWindow::AddEntry(BMessage* entryMessage)
{
	WnEntry* entry = new (std::nothrow) WnEntry(entryMessage);
	if (entry == NULL)
		return;
	// The message's own copy of the name: the collection may destroy the entry it is given.
	const char* name = NULL;
	if (entry->Name() == NULL || fEntries == NULL ||
	    entryMessage->FindString("name", &name) != B_OK) {
		delete entry;
		return;
	}
	fEntries->AddEntry(entry);
	SynchronizeEntryItems();
	StateChanged();

	WnEntryItem* item = EntryItemNamed(name);
	if (item == NULL || fEntryList == NULL)
		return;
	int32 index = fEntryList->IndexOf(item);
	if (index < 0)
		return;
	if (item->IsSelected())
		EntrySelected();
	else
		fEntryList->Select(index, false); // the list then sends 'iEnS'
}

void WnEntryWindow::RemoveEntry()
{
	if (fEntries == NULL)
		return;
	WnEntryItem* item = CurrentEntryItem();
	if (item == NULL)
		return;
	status_t removed = item->RemoveFrom(fEntries);
	SynchronizeEntryItems();
	EntrySelected();
	if (removed == B_OK)
		StateChanged();
}

void WnEntryWindow::StateChanged()
{
	// Told after the messages already queued here: a burst of changes asks for one save.
	if (fChangePending)
		return;
	fChangePending = PostMessage(kEntriesChanged) == B_OK;
	if (!fChangePending)
		EntriesChanged();
}

void WnEntryWindow::EntriesChanged()
{
	fChangePending = false;
	WnApplication* application = dynamic_cast<WnApplication*>(be_app);
	if (application != NULL)
		application->StateChanged();
}
