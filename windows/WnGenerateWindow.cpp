/*
 * Offers a length and four check boxes, makes a password from them and hands it to another window.
 * One generator object carries the choice both ways: the saved settings go into it before the
 * views are built, the views take their first values from it, and OK writes the views' values back
 * into it. Only a choice that the generator accepts leads to a password. The settings are saved
 * and the window closes after the password has been sent, so a refused or failed OK leaves both
 * the dialog and the file as they were.
 */
#include "WnGenerateWindow.h"

#include <AppDefs.h>
#include <Button.h>
#include <Catalog.h>
#include <CheckBox.h>
#include <File.h>
#include <FindDirectory.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Path.h>
#include <StorageDefs.h>
#include <StringView.h>
#include <TextControl.h>
#include <View.h>

#include "WnDialogButtons.h"

#include <sodium.h>

#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "GenerateWindow"

static const uint32 kOkInvoked = 'gnOk';
static const uint32 kCancelInvoked = 'gnCn';
// Beside the state, in the program's settings folder.
static const char* const kSettingsLeaf = "Hollowfen/Wrennick/generator";
static const size_t kSettingsLimit = 4096;

WnGenerateWindow::WnGenerateWindow(BRect frame, BMessenger target, int32 row)
    : BWindow(frame, B_TRANSLATE("Generate Password"), B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS, B_CURRENT_WORKSPACE),
      fBackground(NULL), fLength(NULL), fBoxCount(0), fStatus(NULL), fTarget(target), fRow(row)
{
	for (int32 i = 0; i < 4; i++) {
		fKindBoxes[i] = NULL;
		fKindOfBox[i] = 0;
	}
	// Must come before AddViews, which fills the length field and sets the boxes from fGenerator;
	// read later, the saved choice would not show.
	ReadSettings();
	fBackground = new (std::nothrow) BView(Bounds(), "bg", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	if (fBackground == NULL)
		return;
	AddChild(fBackground);
	fBackground->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddViews();

	BMessage* escape = new (std::nothrow) BMessage(kCancelInvoked);
	if (escape != NULL)
		AddShortcut(B_ESCAPE, 0, escape);
}

WnGenerateWindow::~WnGenerateWindow() {}

void WnGenerateWindow::AddViews()
{
	// Each helper takes the top of its row and returns the y just below it. From 5 the length
	// field ends at 37, the boxes run from 42 to 122, the status line from 124 to 138, and the
	// buttons start there.
	float y = AddLengthField(5);
	y = AddKindBox(y + 5, "check:lower", B_TRANSLATE("Lower case (a–z)"),
	               WnPasswordGenerator::LOWER);
	y = AddKindBox(y, "check:upper", B_TRANSLATE("Upper case (A–Z)"), WnPasswordGenerator::UPPER);
	y = AddKindBox(y, "check:digits", B_TRANSLATE("Digits (0–9)"), WnPasswordGenerator::DIGITS);
	y = AddKindBox(y, "check:symbols", B_TRANSLATE("Symbols (!#%…)"), WnPasswordGenerator::SYMBOLS);
	y = AddStatusLine(y + 2);
	AddButtons(y);
	if (fLength != NULL)
		fLength->MakeFocus(true);
}

float WnGenerateWindow::AddLengthField(float top)
{
	const char* caption = B_TRANSLATE("Length (8 to 128)");
	BRect captionFrame(5, top, fBackground->StringWidth(caption) + 10, top + 10);
	BStringView* captionView = new (std::nothrow)
	    BStringView(captionFrame, "Length", caption, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
	if (captionView != NULL)
		fBackground->AddChild(captionView);

	char length[16];
	snprintf(length, sizeof(length), "%d", (int)fGenerator.Length());
	BTextControl* field = new (std::nothrow)
	    BTextControl(BRect(4, top + 12, 80, top + 32), "text:length", NULL, length, NULL,
	                 B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	if (field != NULL) {
		// The control has no label of its own, as the caption is a separate view above it. So the
		// divider is 0, and the caption is given again as the accessible name.
		field->SetDivider(0);
		field->SetAccessibleName(caption);
		fBackground->AddChild(field);
	}
	fLength = field;
	return top + 32;
}

float WnGenerateWindow::AddKindBox(float top, const char* name, const char* label, uint32 kind)
{
	// The two box arrays have four places; a further kind gets no view and takes no room.
	if (fBoxCount >= 4)
		return top;
	// As wide as its label: a click beside the label would not reach the box.
	BRect frame(5, top, 5 + fBackground->StringWidth(label) + 30, top + 20);
	BCheckBox* box = new (std::nothrow) BCheckBox(
	    frame, name, label, NULL, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	// The row stays blank but fBoxCount is not raised, so the entries below fBoxCount are never
	// NULL. ReadChoice depends on that when it calls them unchecked.
	if (box == NULL)
		return top + 20;
	box->SetValue((fGenerator.Kinds() & kind) != 0 ? 1 : 0);
	fBackground->AddChild(box);
	fKindBoxes[fBoxCount] = box;
	fKindOfBox[fBoxCount] = kind;
	fBoxCount++;
	return top + 20;
}

float WnGenerateWindow::AddStatusLine(float top)
{
	fStatus =
	    new (std::nothrow) BStringView(BRect(5, top, Bounds().right - 5, top + 14), "text:message",
	                                   "", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	if (fStatus != NULL)
		fBackground->AddChild(fStatus);
	return top + 14;
}

void WnGenerateWindow::AddButtons(float top)
{
	add_dialog_buttons(fBackground, top, "button:OK", B_TRANSLATE("OK"), kOkInvoked,
	                   kCancelInvoked);
}

status_t WnGenerateWindow::SettingsPath(char* path, size_t size)
{
	BPath settings;
	status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, &settings, false, NULL);
	if (status != B_OK)
		return status;
	// snprintf returns the length the whole path needs, so a result of size or more means it was
	// cut. A cut path would name some other file, hence the error.
	int written = snprintf(path, size, "%s/%s", settings.Path(), kSettingsLeaf);
	if (written <= 0 || (size_t)written >= size)
		return B_NAME_TOO_LONG;
	return B_OK;
}

void WnGenerateWindow::ReadSettings()
{
	char path[B_PATH_NAME_LENGTH];
	if (SettingsPath(path, sizeof(path)) != B_OK)
		return;
	BFile file(path, B_READ_ONLY);
	// The buffer is also the size test: a read that fills all 4096 bytes may have stopped inside a
	// longer file, so 4095 bytes is the most that is taken. The text has no closing zero; its
	// length goes along with it.
	char text[kSettingsLimit];
	ssize_t length = file.InitCheck() == B_OK ? file.Read(text, sizeof(text)) : -1;
	// A file of any other size is none of ours: the defaults stand.
	if (length > 0 && (size_t)length < sizeof(text))
		fGenerator.ReadSettings(text, (size_t)length);
}

void WnGenerateWindow::WriteSettings() const
{
	char path[B_PATH_NAME_LENGTH];
	if (SettingsPath(path, sizeof(path)) != B_OK)
		return;
	// The text is made before the file is opened, because opening it erases what it holds. When no
	// text can be made, the earlier settings stay. The string belongs to this method, which frees
	// it.
	char* text = fGenerator.SettingsText();
	if (text == NULL)
		return;
	// Not worth a word when it fails: the next use starts from the defaults.
	BFile file(path, B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
	if (file.InitCheck() == B_OK)
		file.Write(text, strlen(text));
	free(text);
}

// Moves the views' values into fGenerator and lets its Check decide. The generator keeps the
// values even when they are refused; the next OK overwrites them, and WriteSettings is reached
// only after a true result.
bool WnGenerateWindow::ReadChoice()
{
	const char* text = fLength != NULL ? fLength->Text() : "";
	int32 length = 0;
	// Four characters at most keep the sum at 9999 or less, far from overflow. "16" gives 1, then
	// 16. "12a" ends the loop at the letter with digits false, and whatever is in length by then
	// is not used. An empty field or a sign is refused too.
	bool digits = text[0] != '\0' && strlen(text) <= 4;
	for (const char* c = text; digits && *c != '\0'; c++) {
		digits = *c >= '0' && *c <= '9';
		length = length * 10 + (*c - '0');
	}
	uint32 kinds = 0;
	for (int32 i = 0; i < fBoxCount; i++) {
		if (fKindBoxes[i]->Value() != 0)
			kinds |= fKindOfBox[i];
	}
	// Anything that is not a number becomes 0, which lies outside 8 to 128, so one check covers
	// both bad text and a bad length.
	fGenerator.SetLength(digits ? length : 0);
	fGenerator.SetKinds(kinds);
	status_t status = fGenerator.Check();
	if (status == B_OK)
		return true;
	if (fStatus != NULL) {
		if (status == B_NO_INIT)
			fStatus->SetText(B_TRANSLATE("Choose at least one kind of character."));
		else
			fStatus->SetText(B_TRANSLATE("The length must be a number from 8 to 128."));
	}
	return false;
}

void WnGenerateWindow::OkInvoked()
{
	if (!ReadChoice())
		return;
	char password[WnPasswordGenerator::kMaxLength + 1];
	if (fGenerator.Generate(password, sizeof(password)) != B_OK) {
		if (fStatus != NULL)
			fStatus->SetText(B_TRANSLATE("No password could be made."));
		return;
	}
	BMessage message(GENERATED);
	// The first failure stays in status and skips the steps after it, so an incomplete message is
	// never sent.
	status_t status = message.AddString("password", password);
	if (status == B_OK)
		status = message.AddInt32("row", fRow);
	if (status == B_OK)
		status = fTarget.SendMessage(&message);
	// Wiped before status is looked at, so the buffer is cleared whether or not the message went
	// out. Unlike a plain memset, sodium_memzero is not dropped by the compiler as a useless
	// write.
	sodium_memzero(password, sizeof(password));
	if (status != B_OK) {
		if (fStatus != NULL)
			fStatus->SetText(B_TRANSLATE("The editor is gone; nothing was put anywhere."));
		return;
	}
	WriteSettings();
	// Posted, so the close is handled as a message of its own after this one is finished.
	PostMessage(B_QUIT_REQUESTED);
}

void WnGenerateWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kOkInvoked:
		OkInvoked();
		break;
	case kCancelInvoked:
		PostMessage(B_QUIT_REQUESTED);
		break;
	default:
		BWindow::MessageReceived(message);
	}
}
