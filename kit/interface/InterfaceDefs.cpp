#include <InterfaceDefs.h>

rgb_color ui_color(color_which which)
{
	switch (which) {
	case B_PANEL_BACKGROUND_COLOR:
		return {216, 216, 216, 255};
	case B_PANEL_TEXT_COLOR:
		return {0, 0, 0, 255};
	case B_DOCUMENT_BACKGROUND_COLOR:
		return {255, 255, 255, 255};
	case B_CONTROL_BACKGROUND_COLOR:
		return {245, 245, 245, 255};
	}
	return {216, 216, 216, 255};
}
