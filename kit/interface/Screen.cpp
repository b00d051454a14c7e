#include <Screen.h>

#include <Window.h>

#include "Display.h"
#include "DisplayHook.h"

BScreen::BScreen() : fFrame(display::ScreenFrame(NULL)), fValid(display::IsOpen()) {}

BScreen::BScreen(const BWindow* window)
    : fFrame(display::ScreenFrame(display::PeerOf(window))), fValid(display::IsOpen())
{
}

BScreen::~BScreen() {}

bool BScreen::IsValid() const
{
	return fValid;
}

BRect BScreen::Frame() const
{
	return fFrame;
}
