#ifndef _INTERFACE_DEFS_H
#define _INTERFACE_DEFS_H

#include <SupportDefs.h>

struct rgb_color
{
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;
};

enum color_which
{
	B_PANEL_BACKGROUND_COLOR = 1,
	B_PANEL_TEXT_COLOR,
	B_DOCUMENT_BACKGROUND_COLOR,
	B_CONTROL_BACKGROUND_COLOR,
};

rgb_color ui_color(color_which which);
// Microseconds since the user last typed, clicked or moved the mouse in one of the
// application's windows (0 until its display is open).
bigtime_t idle_time();

// Resizing modes: the edges of its parent whose distance a view keeps when the parent is
// resized. A mode naming neither left nor right follows the left; neither top nor bottom, the top.
enum
{
	B_FOLLOW_NONE = 0,
	B_FOLLOW_LEFT = 0x01,
	B_FOLLOW_RIGHT = 0x02,
	B_FOLLOW_TOP = 0x04,
	B_FOLLOW_BOTTOM = 0x08,
	B_FOLLOW_LEFT_RIGHT = B_FOLLOW_LEFT | B_FOLLOW_RIGHT,
	B_FOLLOW_TOP_BOTTOM = B_FOLLOW_TOP | B_FOLLOW_BOTTOM,
	B_FOLLOW_ALL_SIDES = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM,
	B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,
};

// View flags.
enum
{
	B_WILL_DRAW = 0x0001,
	B_FRAME_EVENTS = 0x0002,
	B_NAVIGABLE = 0x0004,
	B_NAVIGABLE_JUMP = 0x0008,
	B_FULL_UPDATE_ON_RESIZE = 0x0010,
	B_PULSE_NEEDED = 0x0020,
};

enum border_style
{
	B_PLAIN_BORDER,
	B_FANCY_BORDER,
	B_NO_BORDER,
};

enum truncation_mode
{
	B_TRUNCATE_END = 0,
	B_TRUNCATE_BEGINNING,
	B_TRUNCATE_MIDDLE,
};

enum list_view_type
{
	B_SINGLE_SELECTION_LIST,
	B_MULTIPLE_SELECTION_LIST,
};

enum menu_layout
{
	B_ITEMS_IN_ROW,
	B_ITEMS_IN_COLUMN,
};

enum window_look
{
	B_TITLED_WINDOW_LOOK = 1,
	B_DOCUMENT_WINDOW_LOOK,
	B_MODAL_WINDOW_LOOK,
	B_FLOATING_WINDOW_LOOK,
	B_BORDERED_WINDOW_LOOK,
	B_NO_BORDER_WINDOW_LOOK,
};

enum window_feel
{
	B_NORMAL_WINDOW_FEEL = 0,
	B_MODAL_APP_WINDOW_FEEL,
	B_FLOATING_APP_WINDOW_FEEL,
};

// Window flags.
enum
{
	B_NOT_MOVABLE = 0x0001,
	B_NOT_CLOSABLE = 0x0002,
	B_NOT_ZOOMABLE = 0x0004,
	B_NOT_MINIMIZABLE = 0x0008,
	B_NOT_RESIZABLE = 0x0010,
	B_NOT_H_RESIZABLE = 0x0020,
	B_NOT_V_RESIZABLE = 0x0040,
	B_WILL_ACCEPT_FIRST_CLICK = 0x0080,
	B_ASYNCHRONOUS_CONTROLS = 0x0100,
	B_QUIT_ON_WINDOW_CLOSE = 0x0200,
};

#define B_CURRENT_WORKSPACE 0
#define B_ALL_WORKSPACES 0xffffffff

// Modifier keys of a shortcut. The command key is Ctrl.
enum
{
	B_SHIFT_KEY = 0x0001,
	B_COMMAND_KEY = 0x0002,
	B_CONTROL_KEY = 0x0004,
	B_OPTION_KEY = 0x0008,
};

// Characters of keys that have no printable one.
enum
{
	B_ENTER = 0x0a,
	B_ESCAPE = 0x1b,
	B_UP_ARROW = 0x1e,
	B_DOWN_ARROW = 0x1f,
	B_DELETE = 0x7f,
};

#endif
