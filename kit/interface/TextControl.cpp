#include <TextControl.h>

#include "ViewPrivate.h"

#include <cstdlib>
#include <cstring>
#include <string>

BTextControl::BTextControl(BRect frame, const char* name, const char* label,
                           const char* initialText, BMessage* message, uint32 resizingMode,
                           uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags), fSetText(NULL), fEditedText(NULL),
      fDivider(0)
{
	KeepText(initialText);
	// The label takes its own width, as on the platform, until the divider is set.
	if (label != NULL && label[0] != '\0')
		fDivider = StringWidth(label) + 6;
	Private()->fKind = display::VIEW_TEXT_CONTROL;
}

BTextControl::~BTextControl()
{
	free(fSetText);
	free(fEditedText);
}

void BTextControl::DescribeWidget(display::ViewParams& params) const
{
	params.label = Label() != NULL ? Label() : "";
	params.text = fSetText != NULL ? fSetText : "";
	params.divider = fDivider;
	params.enabled = IsEnabled();
}

void BTextControl::KeepText(const char* text)
{
	free(fSetText);
	fSetText = text != NULL ? strdup(text) : NULL;
}

void BTextControl::SetText(const char* text)
{
	KeepText(text);
	free(fEditedText);
	fEditedText = NULL;
	if (Private()->fPeer != NULL)
		display::TextSet(Private()->fPeer, fSetText != NULL ? fSetText : "");
}

const char* BTextControl::Text() const
{
	std::string edited;
	if (Private()->fPeer == NULL || !display::TextEdited(Private()->fPeer, &edited))
		return fSetText != NULL ? fSetText : "";
	free(fEditedText);
	fEditedText = strdup(edited.c_str());
	return fEditedText != NULL ? fEditedText : "";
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
