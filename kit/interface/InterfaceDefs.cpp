#include <InterfaceDefs.h>

#include "Display.h"

// Answered from the desktop's palette while the display is open; before that, and without a
// display, the platform's own light colours.
rgb_color ui_color(color_which which)
{
	rgb_color color;
	switch (which) {
	case B_PANEL_BACKGROUND_COLOR:
		color = {216, 216, 216, 255};
		break;
	case B_PANEL_TEXT_COLOR:
		color = {0, 0, 0, 255};
		break;
	case B_DOCUMENT_BACKGROUND_COLOR:
		color = {255, 255, 255, 255};
		break;
	case B_CONTROL_BACKGROUND_COLOR:
		color = {245, 245, 245, 255};
		break;
	default:
		color = {216, 216, 216, 255};
		break;
	}
	display::PaletteColor(which, &color);
	return color;
}

bigtime_t idle_time()
{
	return display::IdleTime();
}
