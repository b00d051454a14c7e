// Construction, layout and the selection display of the main window.

#include "WnEntryWindow.h"

#include "WnApplication.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Button.h>
#include <Clipboard.h>
#include <InterfaceDefs.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Roster.h>
#include <ScrollView.h>
#include <String.h>
#include <StringView.h>
#include <View.h>

#include "WnEntry.h"
#include "WnEntryCollection.h"
#include "WnMinimumSize.h"

#include <math.h>
#include <new>
#include <stdlib.h>
#include <string.h>

#include <Catalog.h>

#undef B_TRANSLATION_CONTEXT
// Catalog lookups use this context together with the text. WnEntryWindowCodes.cpp defines the same
// one, so both files draw on one set of translations. With another context here, existing
// translations would no longer be found.
#define B_TRANSLATION_CONTEXT "EntryWindow"

// The constructor creates the URL button under this name and SetVisibleProperties finds it again
// by it, so both must use the same string.
static const char* const URL_BUTTON_NAME = "button:copyurl";
static const float button_y = 24.0;
// The height of the captions over and under the list.
static const float kLabelHeight = 10;
// Set by the constructor: the width of every paste button (that of the URL button) and the top
// of the first one.
static float paste_button_W = 0;
static float paste_button_T = 0;

static const char* const kWebType = "application/x-vnd.Be.URL.http";
// Changes this far back can be undone.
static const int32 kUndoLimit = 100;

// What a paste button does, said where the pointer rests on it and to a screen reader.
static void DescribePasteButton(BButton* button, const char* key)
{
	// The key goes in uncut here, while SetButtonLabel may shorten it on the button itself. It is
	// appended to the translated words, so a translation has to read well with the key at its end.
	BString description(B_TRANSLATE("Copy the value of "));
	description += key;
	button->SetToolTip(description.String());
}

// The order matters. The background has to exist before the list, buttons and labels, which are
// added to it without a check. EntrySelected looks buttons up by name and so follows their
// creation, and ApplySizeLimits comes last because it measures the views present and uses the
// paste button's place. Without memory for the background the constructor stops early and
// fBackground stays NULL, which EntrySelected and ApplySizeLimits test for.
WnEntryWindow::WnEntryWindow(BRect frame)
    : WnWindow(frame, "WnEntryWindow", B_DOCUMENT_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
               B_NOT_ZOOMABLE | B_WILL_ACCEPT_FIRST_CLICK, B_CURRENT_WORKSPACE),
      fBackground(NULL), fEntries(NULL), fEntryList(NULL), fEntryString(NULL),
      fFindControl(NULL), fFilter(NULL), fStatus(NULL),
      fChangePending(false), fEntryMenu(NULL), fCopyMenu(NULL), fFileMenu(NULL),
      fUndoSteps(kUndoLimit), fClearRunner(NULL), fClearTicks(0), fClearTick(0), fCopiedKey(NULL),
      fImportPanel(NULL), fExportPanel(NULL)
{
	fEntries = new (std::nothrow) WnEntryCollection();
	SetTitle("Wrennick");

	BRect bounds = Bounds();
	// The menu bar takes rows 0 to 16 and the message layer starts at bottom - 13, so the
	// background fills exactly what lies between them.
	fBackground = new (std::nothrow) BView(BRect(0, 17, bounds.right, bounds.bottom - 14), "bg",
	                                       B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	if (fBackground == NULL)
		return;

	AddMainMenu();
	AddChild(fBackground);
	fBackground->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));

	// Positions inside the background are worked out from the window's height. With bounds.bottom
	// at 400 the list ends at 309, the count runs from 330 to 340 and the buttons from 345 to 369,
	// which is the background's own bottom edge (386 - 17). Changing one of these offsets means
	// checking the others.
	BPoint listCorner = AddEntryList();
	BPoint buttonsCorner = AddButtonLayer(BPoint(5, listCorner.y + 5));
	AddMessageLayer();

	// Each step hands its bottom edge to the next: this label ends at 15, the URL button runs from
	// 13 to 37, the second label from 47 to 57, and so the first paste button starts at 57.
	float y = AddLabel(BPoint(192, 5), B_TRANSLATE("Go to website"));
	paste_button_W = bounds.right - 5 - 192;
	BPoint urlCorner = AddButton(BPoint(192, y - 2), 'cpyU', URL_BUTTON_NAME, B_TRANSLATE("URL"),
	                             bounds.right - 5, B_FOLLOW_RIGHT | B_FOLLOW_TOP);
	paste_button_T = AddLabel(BPoint(192, urlCorner.y + 10), B_TRANSLATE("Copy to paste buffer"));

	// With no row selected yet, this disables "Change" and "Remove" and gives the URL button its
	// "No URL" text.
	EntrySelected();
	UpdateFileMenu();
	(void)buttonsCorner;
	ApplySizeLimits();
}

// Menus that cannot be made or attached are freed and leave their field NULL, and the update
// methods return at once on such a field. So a shortage of memory costs a menu but leaves no
// pointer to a deleted one.
void WnEntryWindow::AddMainMenu()
{
	BRect bounds = Bounds();
	BMenuBar* menuBar = new (std::nothrow)
	    BMenuBar(BRect(bounds.left, bounds.top, bounds.right + 1, bounds.top + 16), NULL,
	             B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, false);
	if (menuBar == NULL)
		return;

	BMenu* fileMenu = new (std::nothrow) BMenu(B_TRANSLATE("File"), B_ITEMS_IN_COLUMN);
	if (fileMenu != NULL) {
		AddMenuItem(fileMenu, B_TRANSLATE("About"), B_ABOUT_REQUESTED, 'A');
		fileMenu->AddSeparatorItem();
		// The protection commands arrive at this window first, and MessageReceived posts them on
		// to be_app. A shortcut of 0 gives the item no key.
		AddMenuItem(fileMenu, B_TRANSLATE("Protect with Passphrase…"), WnApplication::kAskProtect,
		            0);
		AddMenuItem(fileMenu, B_TRANSLATE("Change Passphrase…"), WnApplication::kAskChange, 0);
		AddMenuItem(fileMenu, B_TRANSLATE("Remove Protection…"), WnApplication::kAskRemove, 0);
		AddMenuItem(fileMenu, B_TRANSLATE("Forget on this computer"), WnApplication::kAskForget, 0);
		AddMenuItem(fileMenu, B_TRANSLATE("Lock"), WnApplication::kLock, 'L');
		fileMenu->AddSeparatorItem();
		AddExchangeItems(fileMenu);
		AddMenuItem(fileMenu, B_TRANSLATE("Quit"), B_QUIT_REQUESTED, 'Q');
		// The item owns its menu: deleting it deletes both.
		BMenuItem* fileItem = new (std::nothrow) BMenuItem(fileMenu, NULL);
		if (fileItem == NULL)
			delete fileMenu;
		else if (!menuBar->AddItem(fileItem))
			delete fileItem;
		else
			fFileMenu = fileMenu;
	}
	AddEntryMenu(menuBar);
	AddChild(menuBar);
	// Makes this the bar whose shortcuts the window's key presses are matched against.
	SetKeyMenuBar(menuBar);
}

void WnEntryWindow::AddEntryMenu(BMenuBar* menuBar)
{
	// The buttons' commands with their keys, so that both can be found.
	BMenu* menu = new (std::nothrow) BMenu(B_TRANSLATE("Entry"), B_ITEMS_IN_COLUMN);
	if (menu == NULL)
		return;
	// The codes are those of the buttons, so menu and button end in the same case of
	// MessageReceived.
	AddMenuItem(menu, B_TRANSLATE("Add"), 'addE', 'N');
	AddMenuItem(menu, B_TRANSLATE("Change"), 'iEnI', 'E');
	AddMenuItem(menu, B_TRANSLATE("Remove"), 'rmvE', B_DELETE);
	menu->AddSeparatorItem();
	// One item per pair of the selected entry, made as entries are selected.
	BMenu* copyMenu = new (std::nothrow) BMenu(B_TRANSLATE("Copy"), B_ITEMS_IN_COLUMN);
	// The "Copy" submenu may be missing while the rest of the menu works: UpdateEntryMenu tests
	// fCopyMenu separately.
	if (copyMenu != NULL && !menu->AddItem(copyMenu)) {
		delete copyMenu;
		copyMenu = NULL;
	}
	AddMenuItem(menu, B_TRANSLATE("Open URL"), 'cpyU', 'U');
	menu->AddSeparatorItem();
	AddMenuItem(menu, B_TRANSLATE("Find Entry"), FIND_ENTRY, 'F');
	AddMenuItem(menu, B_TRANSLATE("Undo"), UNDO, 'Z');

	BMenuItem* item = new (std::nothrow) BMenuItem(menu, NULL);
	if (item == NULL) {
		delete menu;
		return;
	}
	if (!menuBar->AddItem(item)) {
		delete item;
		return;
	}
	// Set only now that the bar owns the menu. The failures above delete the menu along with its
	// submenu, and fields set earlier would point at freed memory.
	fEntryMenu = menu;
	fCopyMenu = copyMenu;
}

BPoint WnEntryWindow::AddEntryList()
{
	BRect bounds = Bounds();
	// Returned when there is no list, so that the constructor can still place the buttons near the
	// bottom of the window.
	BPoint failed(172, bounds.bottom - 67);

	float listTop = AddFindField(kLabelHeight + 6) + 5;
	BRect listFrame(5, listTop, 172, bounds.bottom - 80 - kLabelHeight - 1);
	BListView* list = new (std::nothrow)
	    BListView(listFrame, "EntryList", B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL_SIDES,
	              B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
	if (list == NULL)
		return failed;
	BScrollView* scroll = new (std::nothrow)
	    BScrollView("ScrollEntryList", list, B_FOLLOW_ALL_SIDES, 0, true, true, B_FANCY_BORDER);
	// The scroll view takes over the list once it is made; until then the list has no owner and
	// must be deleted here.
	if (scroll == NULL) {
		delete list;
		return failed;
	}
	scroll->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	fBackground->AddChild(scroll);
	fEntryList = list;
	// The caption above names it for a screen reader.
	list->SetAccessibleName(B_TRANSLATE("Entries"));
	// A change of selection leads to EntrySelected. Invoking a row sends the code of the "Change"
	// button and so opens the editor. The list owns both messages.
	list->SetSelectionMessage(new (std::nothrow) BMessage('iEnS'));
	list->SetInvocationMessage(new (std::nothrow) BMessage('iEnI'));

	AddScrollPlug(listFrame);
	AddEntryCaption();
	// The 15 clears the horizontal scroll bar and border, which lie outside the list's own frame;
	// the 6 is the gap above the count.
	return AddEntryCount(listFrame.bottom + 15 + 6);
}

void WnEntryWindow::AddScrollPlug(BRect listFrame)
{
	// Covers the square where the two scroll bars meet.
	BView* plug = new (std::nothrow) BView(BRect(listFrame.right + 2, listFrame.bottom + 2,
	                                             listFrame.right + 15, listFrame.bottom + 15),
	                                       "entry plug", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, 0);
	if (plug != NULL) {
		plug->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		fBackground->AddChild(plug);
	}
}

// The caption and the count span the list's column and follow its width, so that they never
// reach under the right-hand side of a narrow window.
void WnEntryWindow::AddEntryCaption()
{
	BStringView* title = new (std::nothrow)
	    BStringView(BRect(5, 5, 172, 5 + kLabelHeight), "Entries", B_TRANSLATE("Entries"),
	                B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	if (title != NULL) {
		title->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		fBackground->AddChild(title);
	}
}

BPoint WnEntryWindow::AddEntryCount(float top)
{
	fEntryString = new (std::nothrow)
	    BStringView(BRect(5, top, 172, top + kLabelHeight), "Entry string",
	                B_TRANSLATE("0 entries"), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW);
	if (fEntryString != NULL) {
		fEntryString->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		fBackground->AddChild(fEntryString);
	}
	return BPoint(172, top + kLabelHeight);
}

BPoint WnEntryWindow::AddButtonLayer(BPoint leftTop)
{
	float change = fBackground->StringWidth(B_TRANSLATE("Change"));
	float remove = fBackground->StringWidth(B_TRANSLATE("Remove"));
	// All three buttons get the width of the wider of these two labels plus 20. With widths 30 and
	// 32 that is 52, and from x = 5 the buttons span 5 to 57, 62 to 114 and 119 to 171. "Add" is
	// not measured, so a translation of it has to fit in that width.
	float width = (remove > change ? remove : change) + 20;
	uint32 mode = B_FOLLOW_LEFT | B_FOLLOW_BOTTOM;

	BPoint add =
	    AddButton(leftTop, 'addE', "button:AddEntry", B_TRANSLATE("Add"), leftTop.x + width, mode);
	BPoint changed = AddButton(BPoint(add.x + 5, leftTop.y), 'iEnI', "button:ChangeEntry",
	                           B_TRANSLATE("Change"), add.x + 5 + width, mode);
	return AddButton(BPoint(changed.x + 5, leftTop.y), 'rmvE', "button:RemoveEntry",
	                 B_TRANSLATE("Remove"), changed.x + 5 + width, mode);
}

// Returns the button's bottom right corner, from which callers place the next one, or leftTop
// unchanged when nothing was made. A right of -1 asks for a width that fits the label plus 10.
BPoint WnEntryWindow::AddButton(BPoint leftTop, unsigned long code, const char* name,
                                const char* label, float right, unsigned long resizingMode)
{
	BMessage* message = new (std::nothrow) BMessage(code);
	if (message == NULL)
		return leftTop;
	if (right == -1)
		right = leftTop.x + fBackground->StringWidth(label) + 10;

	BRect frame(leftTop.x, leftTop.y, right, leftTop.y + button_y);
	BButton* button = new (std::nothrow)
	    BButton(frame, name, label, message, resizingMode, B_WILL_DRAW | B_NAVIGABLE);
	// The button owns the message from its construction on, so the message is deleted by hand only
	// when there is no button.
	if (button == NULL) {
		delete message;
		return leftTop;
	}
	// Added after construction because the button's address is not known earlier. This reaches the
	// button because it keeps this very message object.
	message->AddPointer("button", button);
	fBackground->AddChild(button);
	return BPoint(right, leftTop.y + button_y);
}

float WnEntryWindow::AddLabel(BPoint leftTop, const char* text)
{
	BRect frame(leftTop.x, leftTop.y, leftTop.x + fBackground->StringWidth(text) + 5,
	            leftTop.y + 10);
	BStringView* label = new (std::nothrow)
	    BStringView(frame, "label", text, B_FOLLOW_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	if (label != NULL)
		fBackground->AddChild(label);
	// The bottom edge is returned even when the label could not be made, so what is placed below
	// it does not move.
	return leftTop.y + 10;
}

void WnEntryWindow::AddMessageLayer()
{
	BRect bounds = Bounds();
	// Leaves the bottom-right corner to the window's resize control.
	BView* plug = new (std::nothrow)
	    BView(BRect(bounds.left, bounds.bottom - 13, bounds.right - 14, bounds.bottom + 1), "plug",
	          B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW);
	if (plug == NULL)
		return;
	plug->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(plug);

	// The status line: what the last command did, where the user can see it went through.
	BRect plugBounds = plug->Bounds();
	fStatus = new (std::nothrow) BStringView(BRect(5, 1, plugBounds.right, 12), "status", "",
	                                         B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	if (fStatus != NULL) {
		fStatus->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		plug->AddChild(fStatus);
	}
}

// Brings buttons, URL, paste buttons and menu in line with the selected row. It runs on the list's
// 'iEnS' and is also called directly where an entry changes under a selection that stays, since
// the list then reports nothing.
void WnEntryWindow::EntrySelected()
{
	SetEntryString();
	if (fBackground == NULL)
		return;

	// CurrentSelection gives a negative number when no row is selected. "Change" and "Remove" go
	// by the row, while the URL and the pairs go by the entry found for it.
	bool selection = fEntryList != NULL && fEntryList->CurrentSelection(0) >= 0;
	const char* names[] = {"button:RemoveEntry", "button:ChangeEntry"};
	for (const char* name : names) {
		BButton* button = dynamic_cast<BButton*>(fBackground->FindView(name));
		if (button != NULL)
			button->SetEnabled(selection);
	}
	WnEntry* entry = CurrentEntry();
	SetVisibleProperties(entry);
	UpdateEntryMenu(entry, selection);
}

void WnEntryWindow::UpdateEntryMenu(WnEntry* entry, bool selection)
{
	if (fEntryMenu == NULL)
		return;
	const uint32 selectionCommands[] = {'iEnI', 'rmvE'};
	for (uint32 command : selectionCommands) {
		if (BMenuItem* item = fEntryMenu->FindItem(command))
			item->SetEnabled(selection);
	}
	if (BMenuItem* item = fEntryMenu->FindItem('cpyU'))
		item->SetEnabled(entry != NULL && entry->Url() != NULL);
	UpdateUndoItem();
	if (fCopyMenu == NULL)
		return;

	// Items are reused by position, as the paste buttons are: the n-th keeps Ctrl+n.
	int32 index = 0;
	const char* key;
	const char* value;
	// KeyValueAt ends the loop by failing at the first index past the last pair. Without an entry
	// the loop does not run, and the surplus loop below empties the menu.
	while (entry != NULL && entry->KeyValueAt(index, &key, &value) == B_OK) {
		if (BMenuItem* item = fCopyMenu->ItemAt(index)) {
			// A new label is enough: the item's message holds the index alone, and CopyPair looks
			// the value up in the entry selected at that time.
			item->SetLabel(key);
		} else {
			BMessage* message = new (std::nothrow) BMessage(COPY_PAIR);
			if (message == NULL || message->AddInt32("index", index) != B_OK) {
				delete message;
				break;
			}
			// Indexes 0 to 8 get the keys '1' to '9'; from the tenth pair on there is no shortcut.
			char shortcut = index < 9 ? (char)('1' + index) : 0;
			if (AddMenuItem(fCopyMenu, key, message, shortcut) != B_OK)
				break;
		}
		index++;
	}
	// The index stays put because later items move up with each removal. Going from four pairs to
	// two, it removes at 2 twice, then gets NULL and stops.
	while (BMenuItem* surplus = fCopyMenu->RemoveItem(index))
		delete surplus;
	fCopyMenu->SetEnabled(fCopyMenu->CountItems() > 0);
}

void WnEntryWindow::UpdateUndoItem()
{
	if (fEntryMenu == NULL)
		return;
	// Has to run after each push or pop of an undo step, or the item would not match the stack.
	if (BMenuItem* item = fEntryMenu->FindItem(UNDO))
		item->SetEnabled(!fUndoSteps.IsEmpty());
}

// Expects fBackground to be set, which EntrySelected checks. Paste buttons are reused by position
// and hidden when surplus: with three made and an entry of two pairs, the first two are refilled
// and the third is hidden until an entry needs it again.
void WnEntryWindow::SetVisibleProperties(WnEntry* entry)
{
	BButton* urlButton = dynamic_cast<BButton*>(fBackground->FindView(URL_BUTTON_NAME));
	if (urlButton != NULL) {
		if (entry != NULL && entry->Url() != NULL) {
			SetButtonLabel(urlButton, entry->Url());
			urlButton->SetEnabled(true);
		} else {
			urlButton->SetLabel(B_TRANSLATE("No URL"));
			urlButton->SetEnabled(false);
		}
	}

	int32 index = 0;
	const char* key;
	const char* value;
	while (entry != NULL && entry->KeyValueAt(index, &key, &value) == B_OK) {
		if (index < fPasteButtons.CountItems())
			SetPasteButton(static_cast<BButton*>(fPasteButtons.ItemAt(index)), key, value);
		else
			AddPasteButton(index, key, value);
		index++;
	}
	for (; index < fPasteButtons.CountItems(); index++) {
		BButton* button = static_cast<BButton*>(fPasteButtons.ItemAt(index));
		// Hide calls add up, so hiding a hidden button again would make one later Show too few to
		// bring it back.
		if (!button->IsHidden())
			button->Hide();
	}
}

void WnEntryWindow::SetPasteButton(BButton* button, const char* key, const char* value)
{
	SetButtonLabel(button, key);
	DescribePasteButton(button, key);
	// Unlike the items of the "Copy" menu, a paste button carries the value itself, so it needs a
	// new message whenever the selected entry or its values change.
	BMessage* message = new (std::nothrow) BMessage('pstV');
	if (message != NULL) {
		message->AddString("value", value);
		message->AddString("key", key);
	}
	button->SetMessage(message);
	// SetMessage drops the previous message even when the new one is NULL. The button is then
	// disabled, so it cannot copy a value of the entry shown before.
	button->SetEnabled(button->Message() != NULL);
	if (button->IsHidden())
		button->Show();
}

void WnEntryWindow::AddPasteButton(unsigned long index, const char* key, const char* value)
{
	BMessage* message = new (std::nothrow) BMessage('pstV');
	if (message == NULL)
		return;
	message->AddString("value", value);
	message->AddString("key", key);

	// The window's width now, so that the button lines up with the URL button also after a
	// resize.
	float right = Bounds().right;
	// Buttons are 24 high with a gap of 5, hence 29 from one top to the next: with the first at
	// 57, the second is at 86 and the third at 115.
	float top = paste_button_T + (button_y + 5) * index;
	BRect frame(right - 5 - paste_button_W, top, right - 5, top + button_y);
	BButton* button =
	    new (std::nothrow) BButton(frame, "button:value", key, message,
	                               B_FOLLOW_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	if (button == NULL) {
		delete message;
		return;
	}
	SetButtonLabel(button, key);
	DescribePasteButton(button, key);
	// Entered in the list before it joins the view tree, so that on failure it can simply be
	// deleted, its message with it. A button shown but not listed could be neither refilled nor
	// hidden later.
	if (!fPasteButtons.AddItem(button)) {
		delete button;
		return;
	}
	fBackground->AddChild(button);
}

// Needs paste_button_W and paste_button_T, so the constructor must have set them first.
void WnEntryWindow::ApplySizeLimits()
{
	if (fBackground == NULL)
		return;
	WnMinimumSize size;
	// The first paste button's place, as AddPasteButton makes it, is kept free.
	float right = fBackground->Bounds().right;
	size.Reserve(
	    fBackground,
	    BRect(right - 5 - paste_button_W, paste_button_T, right - 5, paste_button_T + button_y),
	    B_FOLLOW_RIGHT | B_FOLLOW_TOP);
	// What the status line says is cut where the window ends.
	size.Ignore(fStatus);
	BPoint least = size.OfWindow(this);
	// Whole pixels, so that the window at its least size has exactly these bounds.
	SetSizeLimits(ceilf(least.x), 100000, ceilf(least.y), 100000);
}

void WnEntryWindow::SetButtonLabel(BButton* button, const char* text)
{
	if (button == NULL || text == NULL)
		return;
	BString label(text);
	BRect bounds = button->Bounds();
	// Shortens the text in place to the button's width less 8: a button 203 wide leaves 195 for
	// it. The label may therefore be incomplete, which is why copying and GoWeb take the full
	// strings from the message or the entry.
	button->TruncateString(&label, B_TRUNCATE_END, bounds.right - bounds.left - 8);
	button->SetLabel(label.String());
}

// The clipboard has to be locked from Clear to Commit, and Commit is what makes the new content
// available to other programs. The result is that of Commit, and the lock is released also when
// there is no data message.
bool WnEntryWindow::CopyString(const char* text) const
{
	if (text == NULL || be_clipboard == NULL || !be_clipboard->Lock())
		return false;
	be_clipboard->Clear();
	BMessage* data = be_clipboard->Data();
	bool copied = false;
	if (data != NULL) {
		// The length is that of the text without its terminating zero byte.
		data->AddData("text/plain", B_MIME_TYPE, text, strlen(text), true, 1);
		copied = be_clipboard->Commit() == B_OK;
	}
	be_clipboard->Unlock();
	return copied;
}

void WnEntryWindow::GoWeb() const
{
	// Reads the entry selected now instead of taking a URL from the message, so button and menu
	// item act alike and nothing happens without a URL.
	WnEntry* entry = CurrentEntry();
	if (entry == NULL || entry->Url() == NULL || be_roster == NULL)
		return;
	if (entry->Url()[0] == '-') {
		// A browser reads an argument that begins with "-" as one of its options, whatever
		// follows: such a URL could start the browser with any option it names.
		BAlert* alert = new (std::nothrow) BAlert(
		    B_TRANSLATE("URL not opened"),
		    B_TRANSLATE("This URL begins with \"-\", so the web browser would take it for one of "
		                "its options rather than an address. Change the entry's URL to begin with "
		                "its scheme, for example \"https://\"."),
		    B_TRANSLATE("OK"), NULL, NULL, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
		if (alert != NULL) {
			alert->SetShortcut(0, B_ESCAPE);
			// Go with an invoker argument returns at once, here with no one to notify, so the
			// window goes on handling messages while the alert is open.
			alert->Go(NULL);
		}
		return;
	}
	// The URL as stored, as the one argument; the launch's result is not looked at.
	char* args[] = {const_cast<char*>(entry->Url()), NULL};
	// The roster picks the program by MIME type, so the URL opens in whichever application the
	// system has set for web addresses.
	be_roster->Launch(kWebType, 1, args, NULL);
}

void WnEntryWindow::UpdateFileMenu()
{
	if (fFileMenu == NULL)
		return;
	WnApplication* application = dynamic_cast<WnApplication*>(be_app);
	// Any other kind of application object counts as not sealed, which leaves "Protect" as the one
	// enabled item of the five. The constructor calls this once, and PROTECTION_CHANGED calls it
	// after each change.
	bool sealed = application != NULL && application->IsSealed();
	BMenuItem* item;
	if ((item = fFileMenu->FindItem(WnApplication::kAskProtect)) != NULL)
		item->SetEnabled(!sealed);
	if ((item = fFileMenu->FindItem(WnApplication::kAskChange)) != NULL)
		item->SetEnabled(sealed);
	if ((item = fFileMenu->FindItem(WnApplication::kAskRemove)) != NULL)
		item->SetEnabled(sealed);
	if ((item = fFileMenu->FindItem(WnApplication::kAskForget)) != NULL)
		item->SetEnabled(sealed);
	if ((item = fFileMenu->FindItem(WnApplication::kLock)) != NULL)
		item->SetEnabled(sealed);
}

// Fails quietly when the editor is already gone. Otherwise the editor stays locked from here until
// it quits, so it cannot disappear in between.
void WnEntryWindow::CloseEditor()
{
	if (!fPropertiesMessenger.LockTarget())
		return;
	BLooper* looper = NULL;
	fPropertiesMessenger.Target(&looper);
	// Cleared so that the next ShowPropertiesWin finds no valid editor and makes a new one.
	fPropertiesMessenger = BMessenger();
	BWindow* window = dynamic_cast<BWindow*>(looper);
	// Quit must be called with the window locked and destroys it together with its lock, so Unlock
	// belongs only to the branch where the looper lives on.
	if (window != NULL)
		window->Quit();
	else if (looper != NULL)
		looper->Unlock();
}
