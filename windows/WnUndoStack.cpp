#include "WnUndoStack.h"

#include <Message.h>

WnUndoStack::WnUndoStack(int32 limit) : fLimit(limit > 0 ? limit : 1) {}

WnUndoStack::~WnUndoStack()
{
	for (int32 i = 0; i < fSteps.CountItems(); i++)
		delete static_cast<BMessage*>(fSteps.ItemAt(i));
}

bool WnUndoStack::Push(BMessage* step)
{
	if (step == NULL)
		return false;
	// A full stack already has room for the step that replaces its oldest one.
	if (fSteps.CountItems() == fLimit)
		delete static_cast<BMessage*>(fSteps.RemoveItem(0));
	return fSteps.AddItem(step);
}

BMessage* WnUndoStack::Pop()
{
	return static_cast<BMessage*>(fSteps.RemoveItem(fSteps.CountItems() - 1));
}
