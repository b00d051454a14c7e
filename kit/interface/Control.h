#ifndef _CONTROL_H
#define _CONTROL_H

#include <Invoker.h>
#include <View.h>

// A view the user acts on: a label, an enabled state, and a message sent when invoked.
class BControl : public BView, public BInvoker
{
public:
	BControl(BRect frame, const char* name, const char* label, BMessage* message,
	         uint32 resizingMode, uint32 flags);
	virtual ~BControl();

	virtual void SetLabel(const char* label);
	const char* Label() const;
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;

private:
	// Without a target of its own, the control sends to its window.
	virtual void AttachedToWindow();
	virtual const char* AccessibleLabel() const;

	char* fLabel;
	bool fEnabled;
};

#endif
