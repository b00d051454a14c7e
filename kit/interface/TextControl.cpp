/*
 * Keeps two copies of a field's text, the bytes the program set and the edited text last lent out,
 * and chooses between them by asking the display whether the user has edited. DescribeWidget()
 * passes the stored state to a new widget; setters store first and then update a widget that
 * exists. The modification and context menu messages are owned here and go out through Invoke().
 */
#include <TextControl.h>

#include <Message.h>

#include "ViewPrivate.h"

#include <cstdlib>
#include <cstring>
#include <string>

// The control's copies of a field's text may be a passphrase: they are wiped before they go.
static void free_wiped(char* text)
{
	if (text == NULL)
		return;
	// explicit_bzero, since a memset right before free may be optimized away.
	explicit_bzero(text, strlen(text));
	free(text);
}

BTextControl::BTextControl(BRect frame, const char* name, const char* label,
                           const char* initialText, BMessage* message, uint32 resizingMode,
                           uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags), fSetText(NULL), fEditedText(NULL),
      fDivider(0), fModificationMessage(NULL), fContextMessage(NULL), fContextLabel(NULL),
      fTextView(this)
{
	KeepText(initialText);
	// The label takes its own width, as on the platform, until the divider is set.
	if (label != NULL && label[0] != '\0')
		fDivider = StringWidth(label) + 6;
	Private()->fKind = display::VIEW_TEXT_CONTROL;
}

BTextControl::~BTextControl()
{
	free_wiped(fSetText);
	free_wiped(fEditedText);
	delete fModificationMessage;
	delete fContextMessage;
	free(fContextLabel);
}

void BTextControl::SetContextMenuItem(const char* label, BMessage* message)
{
	// Giving the same message again must not delete it, only change the label.
	if (message != fContextMessage)
		delete fContextMessage;
	fContextMessage = message;
	free(fContextLabel);
	fContextLabel = label != NULL && message != NULL ? strdup(label) : NULL;
	if (Private()->fPeer != NULL)
		display::TextSetContextItem(Private()->fPeer, fContextLabel != NULL ? fContextLabel : "");
}

void BTextControl::ContextItemChosen()
{
	if (fContextMessage != NULL)
		Invoke(fContextMessage);
}

void BTextControl::SetModificationMessage(BMessage* message)
{
	if (message == fModificationMessage)
		return;
	delete fModificationMessage;
	fModificationMessage = message;
}

BMessage* BTextControl::ModificationMessage() const
{
	return fModificationMessage;
}

void BTextControl::Modified()
{
	if (fModificationMessage != NULL)
		Invoke(fModificationMessage);
}

void BTextControl::DescribeWidget(display::ViewParams& params) const
{
	params.label = Label() != NULL ? Label() : "";
	params.text = fSetText != NULL ? fSetText : "";
	params.divider = fDivider;
	params.enabled = IsEnabled();
	params.hideTyping = fTextView.IsTypingHidden();
	params.contextItem = fContextLabel != NULL ? fContextLabel : "";
}

void BTextControl::KeepText(const char* text)
{
	free_wiped(fSetText);
	fSetText = text != NULL ? strdup(text) : NULL;
}

void BTextControl::SetText(const char* text)
{
	KeepText(text);
	free_wiped(fEditedText);
	fEditedText = NULL;
	if (Private()->fPeer != NULL)
		display::TextSet(Private()->fPeer, fSetText != NULL ? fSetText : "");
}

const char* BTextControl::Text() const
{
	// Filled by the display when it reports an edit; without a widget or an edit the set bytes are
	// returned unchanged.
	std::string edited;
	if (Private()->fPeer == NULL || !display::TextEdited(Private()->fPeer, &edited))
		return fSetText != NULL ? fSetText : "";
	free_wiped(fEditedText);
	// A copy kept in the control, because the returned pointer must outlive the local string.
	fEditedText = strdup(edited.c_str());
	// The local string held the text too, so it is wiped like the other copies.
	explicit_bzero(&edited[0], edited.size());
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

// The member is mutable so that a const control can hand out a pointer through which it is
// changed.
BTextView* BTextControl::TextView() const
{
	return &fTextView;
}
