/*
 * Lets a button be its window's default by asking the window, which holds the choice, instead of
 * keeping a flag of its own.
 */
#include <Button.h>

#include <Window.h>

#include "ViewPrivate.h"

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
                 uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
{
	Private()->fKind = display::VIEW_BUTTON;
}

BButton::~BButton()
{
	// The window must not keep pointing at a deleted button.
	if (Window() != NULL && Window()->DefaultButton() == this)
		Window()->SetDefaultButton(NULL);
}

void BButton::DescribeWidget(display::ViewParams& params) const
{
	params.label = Label() != NULL ? Label() : "";
	params.enabled = IsEnabled();
}

void BButton::WidgetCreated()
{
	if (Window() != NULL && Window()->DefaultButton() == this)
		Window()->SetDefaultButton(this);
}

void BButton::MakeDefault(bool flag)
{
	BWindow* window = Window();
	if (window == NULL)
		return;
	// Clearing a button that is not the default leaves the window's present default alone.
	if (flag)
		window->SetDefaultButton(this);
	else if (window->DefaultButton() == this)
		window->SetDefaultButton(NULL);
}

bool BButton::IsDefault() const
{
	return Window() != NULL && Window()->DefaultButton() == this;
}
