#include <TextControl.h>

#include "ViewPrivate.h"

#include <cstdlib>
#include <cstring>
#include <string>

BTextControl::BTextControl(BRect frame, const char* name, const char* label,
                           const char* initialText, BMessage* message, uint32 resizingMode,
                           uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags),
      fText(strdup(initialText != NULL ? initialText : "")), fDivider(0)
{
	// The label takes its own width, as on the platform, until the divider is set.
	if (label != NULL && label[0] != '\0')
		fDivider = StringWidth(label) + 6;
	Private()->fKind = display::VIEW_TEXT_CONTROL;
	Private()->fDescribe = [this](display::ViewParams& params) {
		params.label = Label() != NULL ? Label() : "";
		params.text = fText != NULL ? fText : "";
		params.divider = fDivider;
		params.enabled = IsEnabled();
	};
	Private()->fDetaching = [this] {
		// The text lives in the widget; keep it when the widget goes.
		Text();
	};
}

BTextControl::~BTextControl()
{
	Private()->fDetaching = nullptr;
	free(fText);
}

void BTextControl::SetText(const char* text)
{
	free(fText);
	fText = strdup(text != NULL ? text : "");
	if (Private()->fPeer != NULL)
		display::TextSet(Private()->fPeer, fText != NULL ? fText : "");
}

const char* BTextControl::Text() const
{
	if (Private()->fPeer != NULL) {
		std::string text = display::TextGet(Private()->fPeer, fText != NULL ? fText : "");
		char* copy = strdup(text.c_str());
		if (copy != NULL) {
			free(fText);
			fText = copy;
		}
	}
	return fText != NULL ? fText : "";
}

void BTextControl::SetDivider(float position)
{
	fDivider = position;
	if (Private()->fPeer != NULL)
		display::TextSetDivider(Private()->fPeer, position);
}

float BTextControl::Divider() const
{
	return fDivider;
}
