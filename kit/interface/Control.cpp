#include <Control.h>

#include <Message.h>
#include <Window.h>

#include "ViewPrivate.h"

#include <cstdlib>
#include <cstring>

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
                   uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags), BInvoker(message, NULL), fLabel(NULL),
      fEnabled(true), fValue(0)
{
	if (label != NULL)
		fLabel = strdup(label);
	Private()->fLabelText = [this] { return fLabel; };
}

BControl::~BControl()
{
	Private()->fLabelText = nullptr;
	free(fLabel);
}

void BControl::SetLabel(const char* label)
{
	free(fLabel);
	fLabel = label != NULL ? strdup(label) : NULL;
	if (Private()->fPeer != NULL)
		display::ViewSetLabel(Private()->fPeer, fLabel != NULL ? fLabel : "");
	Private()->UpdateAccessible();
}

const char* BControl::Label() const
{
	return fLabel;
}

void BControl::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	if (Private()->fPeer != NULL)
		display::ViewSetEnabled(Private()->fPeer, enabled);
}

bool BControl::IsEnabled() const
{
	return fEnabled;
}

void BControl::SetValue(int32 value)
{
	fValue = value;
}

int32 BControl::Value() const
{
	return fValue;
}

status_t BControl::Invoke(BMessage* message)
{
	BMessage* sent = message != NULL ? message : Message();
	if (sent == NULL)
		return B_BAD_VALUE;
	// Without a target of its own, a control talks to its window.
	if (Target(NULL) == NULL && Window() != NULL)
		return Window()->PostMessage(sent);
	return BInvoker::Invoke(sent);
}
