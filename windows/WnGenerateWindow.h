#ifndef WN_GENERATE_WINDOW_H
#define WN_GENERATE_WINDOW_H

#include <Messenger.h>
#include <Rect.h>
#include <Window.h>

#include "WnPasswordGenerator.h"

class BCheckBox;
class BStringView;
class BTextControl;
class BView;

// "Generate Password": a length and the kinds of character. OK makes a password and sends it
// to the target as the string "password" of a GENERATED message that also carries the "row"
// it was asked for; a length out of range or no kind keeps the dialog open and says why. The
// choice is remembered in a small settings file beside the state ("generator"), never in it.
class WnGenerateWindow : public BWindow
{
public:
	enum
	{
		GENERATED = 'genP'
	};

	WnGenerateWindow(BRect frame, BMessenger target, int32 row);
	virtual ~WnGenerateWindow();

	virtual void MessageReceived(BMessage* message);

private:
	// Where the settings are kept.
	static status_t SettingsPath(char* path, size_t size);
	void AddViews();
	float AddLengthField(float top);
	float AddKindBox(float top, const char* name, const char* label, uint32 kind);
	float AddStatusLine(float top);
	void AddButtons(float top);
	void ReadSettings();
	void WriteSettings() const;
	void OkInvoked();
	// The choice in the views; false, with the status line saying why, when it is not one.
	bool ReadChoice();

	BView* fBackground;
	BTextControl* fLength;
	BCheckBox* fKindBoxes[4];
	uint32 fKindOfBox[4];
	int32 fBoxCount;
	BStringView* fStatus;
	BMessenger fTarget;
	int32 fRow;
	WnPasswordGenerator fGenerator;
};

#endif
