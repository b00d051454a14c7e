#include "WnUndoStack.h"

#include <Message.h>

#include <stdlib.h>
#include <string.h>

WnUndoStack::WnUndoStack(int32 limit)
    : fSteps(NULL), fCount(0), fCapacity(0), fLimit(limit > 0 ? limit : 1)
{
}

WnUndoStack::~WnUndoStack()
{
	for (int32 i = 0; i < fCount; i++)
		delete fSteps[i];
	free(fSteps);
}

bool WnUndoStack::Push(BMessage* step)
{
	if (step == NULL)
		return false;
	if (fCount == fLimit) {
		delete fSteps[0];
		memmove(fSteps, fSteps + 1, (fCount - 1) * sizeof(BMessage*));
		fCount--;
	}
	if (fCount == fCapacity) {
		int32 capacity = fCapacity == 0 ? 8 : fCapacity * 2;
		if (capacity > fLimit)
			capacity = fLimit;
		BMessage** steps = (BMessage**)realloc(fSteps, capacity * sizeof(BMessage*));
		if (steps == NULL)
			return false;
		fSteps = steps;
		fCapacity = capacity;
	}
	fSteps[fCount++] = step;
	return true;
}

BMessage* WnUndoStack::Pop()
{
	if (fCount == 0)
		return NULL;
	return fSteps[--fCount];
}
