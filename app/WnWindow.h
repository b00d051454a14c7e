#ifndef WN_WINDOW_H
#define WN_WINDOW_H

#include <Window.h>

class BMenu;
class BMessage;
class WnStateDocument;
class WnXmlStreamI;

// A window that has its own "Window" element in the state document.
class WnWindowStateI
{
public:
	virtual ~WnWindowStateI() {}
	// Adds its element's content to the document that a save then writes, called with the
	// window locked; it costs what changed since the last save, not what the window holds.
	// B_NO_MEMORY when it could not be added: that document must not replace the state.
	virtual status_t ShareState(WnStateDocument& document) = 0;
	// Reads the element's content; the stream stands just after its start tag, whose name is
	// tag and whose "type" attribute is type.
	virtual int32 ReadState(WnXmlStreamI& stream, const char* tag, const char* type) = 0;
};

// The base of the program's windows: keeps the frame and minimized state as a record relative
// to the screen, so that a window comes back at the same relative place on another resolution.
class WnWindow : public BWindow
{
public:
	WnWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
	         uint32 workspace);
	virtual ~WnWindow();

	// Writes the "frame" element for the current frame; always 0.
	int32 WriteFrame(WnXmlStreamI* stream);
	// The frame element's record for the current frame.
	void FrameRecord(char* record, size_t size);
	// Large enough for four fractions of any float coordinate and the flag.
	static const size_t kFrameRecordSize = 512;
	// Moves, sizes and (un)minimizes the window from a record; -1, with nothing changed, when
	// it holds fewer than four fields.
	int32 ReadFrame(const char* record);

	// The next blank-separated field of a record from *position on, as a new malloc'd string,
	// or NULL when there is none; *position ends just after the field.
	static char* NextNumber(const char* record, uint32 length, uint32* position);
	static bool IsWhiteSpace(char c);

	// An item with the label, the message (which it then owns) and the shortcut, appended to
	// the menu. B_NO_MEMORY, with the menu unchanged and no message leaked, when it cannot be
	// made.
	static status_t AddMenuItem(BMenu* menu, const char* label, BMessage* message, char shortcut);
	static status_t AddMenuItem(BMenu* menu, const char* label, uint32 command, char shortcut);
};

#endif
