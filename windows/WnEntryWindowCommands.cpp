// The main window's commands: the editor for new and changed entries, removal, the keyboard's
// own commands and undo.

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
		const char* key;
		if (message->FindString("key", &key) != B_OK)
			key = NULL;
		if (message->FindString("value", &value) == B_OK)
			CopyValue(key, value);
		break;
	}
	case CLEAR_TICK:
		ClearCountdownTick();
		break;
	case 'etry':
		AddEntry(message);
		break;
	case COPY_PAIR: {
		int32 index;
		if (message->FindInt32("index", &index) == B_OK)
			CopyPair(index);
		break;
	}
	case FIND_ENTRY:
		FindEntry();
		break;
	case FIND_CHANGED:
		FindTextChanged();
		break;
	case FIND_NEXT:
	case FIND_PREVIOUS:
		FindStep(message->what == FIND_NEXT ? 1 : -1);
		break;
	case FIND_CLEAR:
		FindClear();
		break;
	case WnApplication::kAskProtect:
	case WnApplication::kAskChange:
	case WnApplication::kAskRemove:
	case WnApplication::kLock:
	case WnApplication::kAskForget:
		if (be_app != NULL)
			be_app->PostMessage(message->what);
		break;
	case PROTECTION_CHANGED:
		UpdateFileMenu();
		break;
	case UNDO:
		Undo();
		break;
	case kEntriesChanged:
		EntriesChanged();
		break;
	default:
		if (!HandleExchange(message))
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
	    new (std::nothrow) WnEntryPropertiesWindow(BRect(100, 100, 420, 350), this);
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
	// Without room for the step the change is still made: the editor that held it has closed.
	RememberUndo(UndoStepFor(name));
	fEntries->AddEntry(entry);
	SynchronizeEntryItem(name);
	StateChanged();
	RevealEntryNamed(name);
	SelectEntryNamed(name);
}

void WnEntryWindow::SelectEntryNamed(const char* name)
{
	int32 index = EntryItemIndex(name);
	if (index < 0)
		return;
	WnEntryItem* item = dynamic_cast<WnEntryItem*>(fEntryList->ItemAt(index));
	if (item == NULL)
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
	// Removal asks nothing: undo is what brings the entry back, so without its step the entry
	// stays.
	WnEntry* entry = CurrentEntry();
	bool remembered = false;
	if (entry != NULL) {
		remembered = RememberUndo(entry->AsMessage());
		if (!remembered)
			return;
	}
	status_t removed = item->RemoveFrom(fEntries);
	if (removed != B_OK && remembered)
		delete fUndoSteps.Pop();
	SynchronizeEntryItem(item->Text());
	EntrySelected();
	if (removed == B_OK)
		StateChanged();
}

void WnEntryWindow::CopyPair(int32 index)
{
	WnEntry* entry = CurrentEntry();
	const char* key;
	const char* value;
	if (entry == NULL || index < 0 || entry->KeyValueAt(index, &key, &value) != B_OK)
		return;
	CopyValue(key, value);
}

BMessage* WnEntryWindow::UndoStepFor(const char* name)
{
	WnEntry* old = NULL;
	unsigned long index;
	if (fEntries->EntryNamed(name, &old, &index) == B_OK)
		return old->AsMessage();
	BMessage* step = new (std::nothrow) BMessage(UNDO_ADDED);
	if (step != NULL && step->AddString("name", name) != B_OK) {
		delete step;
		return NULL;
	}
	return step;
}

bool WnEntryWindow::RememberUndo(BMessage* step)
{
	if (step == NULL)
		return false;
	if (!fUndoSteps.Push(step)) {
		delete step;
		return false;
	}
	UpdateUndoItem();
	return true;
}

void WnEntryWindow::Undo()
{
	if (fEntries == NULL)
		return;
	BMessage* step = fUndoSteps.Pop();
	if (step == NULL)
		return;
	const char* name = NULL;
	if (step->FindString("name", &name) != B_OK) {
		delete step;
		UpdateUndoItem();
		return;
	}
	if (step->what == UNDO_IMPORTED) {
		UndoImport(step);
	} else if (step->what == UNDO_ADDED) {
		status_t removed = fEntries->RemoveEntry(name);
		SynchronizeEntryItem(name);
		EntrySelected();
		if (removed == B_OK)
			StateChanged();
	} else {
		WnEntry* entry = new (std::nothrow) WnEntry(step);
		if (entry == NULL) {
			// Kept for the next try: it was on the stack a moment ago, so it fits.
			if (!fUndoSteps.Push(step))
				delete step;
			return;
		}
		fEntries->AddEntry(entry);
		SynchronizeEntryItem(name);
		StateChanged();
		SelectEntryNamed(name);
	}
	delete step;
	UpdateUndoItem();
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
