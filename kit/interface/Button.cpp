#include <Button.h>

#include <Window.h>

#include "ViewPrivate.h"

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
                 uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
{
	Private()->fKind = display::VIEW_BUTTON;
	Private()->fDescribe = [this](display::ViewParams& params) {
		params.label = Label() != NULL ? Label() : "";
		params.enabled = IsEnabled();
	};
	Private()->fAttached = [this] {
		// Made default before its widget existed.
		if (Window() != NULL && Window()->DefaultButton() == this)
			Window()->SetDefaultButton(this);
	};
}

BButton::~BButton()
{
	if (Window() != NULL && Window()->DefaultButton() == this)
		Window()->SetDefaultButton(NULL);
	Private()->fAttached = nullptr;
}

void BButton::MakeDefault(bool flag)
{
	BWindow* window = Window();
	if (window == NULL)
		return;
	if (flag)
		window->SetDefaultButton(this);
	else if (window->DefaultButton() == this)
		window->SetDefaultButton(NULL);
}

bool BButton::IsDefault() const
{
	return Window() != NULL && Window()->DefaultButton() == this;
}
