/*
 * Remembers whether typing is hidden, for a widget made later, and passes a change on to the
 * control's current widget.
 */
#include <TextView.h>

#include <TextControl.h>

#include "ViewPrivate.h"

BTextView::BTextView(BTextControl* control) : fControl(control), fTypingHidden(false) {}

void BTextView::HideTyping(bool enabled)
{
	fTypingHidden = enabled;
	if (fControl->Private()->fPeer != NULL)
		display::TextSetHidden(fControl->Private()->fPeer, enabled);
}

bool BTextView::IsTypingHidden() const
{
	return fTypingHidden;
}
