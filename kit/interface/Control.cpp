/*
 * Stores a control's label and enabled state so that they can be set before it has a widget, and
 * passes later changes on to the display.
 */
#include <Control.h>

#include <Message.h>
#include <Window.h>

#include "ViewPrivate.h"

#include <cstdlib>
#include <cstring>

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
                   uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags), BInvoker(message, NULL), fLabel(NULL), fEnabled(true)
{
	if (label != NULL)
		fLabel = strdup(label);
}

BControl::~BControl()
{
	free(fLabel);
}

void BControl::AttachedToWindow()
{
	// The constructor gives the invoker no handler, so this is NULL unless the program chose a
	// target before attaching.
	if (Target(NULL) == NULL)
		SetTarget(Window());
}

const char* BControl::AccessibleLabel() const
{
	return fLabel;
}

void BControl::SetLabel(const char* label)
{
	free(fLabel);
	fLabel = label != NULL ? strdup(label) : NULL;
	// A missing label stays NULL for Label() but reaches the widget as an empty string.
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
