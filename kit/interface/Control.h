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
	virtual void SetValue(int32 value);
	int32 Value() const;

	virtual status_t Invoke(BMessage* message = NULL);

private:
	char* fLabel;
	bool fEnabled;
	int32 fValue;
};

#endif
