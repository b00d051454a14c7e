#ifndef WN_UNDO_STACK_H
#define WN_UNDO_STACK_H

#include <List.h>
#include <SupportDefs.h>

class BMessage;

// The steps that undo the main window's latest changes to the entries, newest on top. Each step
// is a message the stack owns; past its limit the oldest step is dropped.
class WnUndoStack
{
public:
	explicit WnUndoStack(int32 limit);
	~WnUndoStack();

	// Takes ownership of the step; false, with the step still the caller's, when the stack
	// cannot hold it.
	bool Push(BMessage* step);
	// The newest step, now the caller's; NULL when there is none.
	BMessage* Pop();
	int32 CountSteps() const { return fSteps.CountItems(); }
	bool IsEmpty() const { return fSteps.CountItems() == 0; }

private:
	WnUndoStack(const WnUndoStack&);
	WnUndoStack& operator=(const WnUndoStack&);

	BList fSteps; // of BMessage*, oldest first
	int32 fLimit;
};

#endif
