/*
 * Stores a window's frame as text fractions of the screen, restores it from them, and appends
 * items to menus. WriteFrame gets its record from FrameRecord, which divides each edge by the
 * screen's extent; ReadFrame splits a record with NextNumber and multiplies by the extent of the
 * current screen. Both sides must keep one field order: left, top, right, bottom, minimized flag.
 */
#include "WnWindow.h"

#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <Screen.h>

#include "WnXmlStream.h"

#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

WnWindow::WnWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                   uint32 workspace)
    : BWindow(frame, title, look, feel, flags, workspace)
{
}

WnWindow::~WnWindow() {}

void WnWindow::FrameRecord(char* record, size_t size)
{
	BRect screen = BScreen(this).Frame();
	BRect frame = Frame();
	// BRect edges are inclusive, so this is one less than the pixel count; ReadFrame must scale by
	// the same measure. On a screen from 0 to 1919, a left edge of 479.75 is stored as 0.25.
	double width = screen.right - screen.left;
	double height = screen.bottom - screen.top;
	snprintf(record, size, "%3.8f %3.8f %3.8f %3.8f %d", frame.left / width, frame.top / height,
	         frame.right / width, frame.bottom / height, IsMinimized() ? 1 : 0);
}

int32 WnWindow::WriteFrame(WnXmlStreamI* stream)
{
	char record[kFrameRecordSize];
	FrameRecord(record, sizeof(record));
	stream->WriteStartTag("frame", NULL, NULL);
	stream->Write(record, strlen(record));
	stream->WriteEndTag("frame");
	return 0;
}

int32 WnWindow::ReadFrame(const char* record)
{
	BRect screen = BScreen(this).Frame();
	double width = screen.right - screen.left;
	double height = screen.bottom - screen.top;
	uint32 length = strlen(record);
	uint32 position = 0;

	double scale[4] = {width, height, width, height};
	float edge[4];
	for (int i = 0; i < 4; i++) {
		char* field = NextNumber(record, length, &position);
		if (field == NULL)
			return -1;
		edge[i] = (float)(strtod(field, NULL) * scale[i]);
		free(field);
	}

	// The flag is optional: a record of just four fields restores the window unminimized.
	bool minimized = false;
	char* flag = NextNumber(record, length, &position);
	if (flag != NULL) {
		minimized = strtol(flag, NULL, 10) == 1;
		free(flag);
	}

	Minimize(minimized);
	MoveTo(edge[0], edge[1]);
	ResizeTo(edge[2] - edge[0], edge[3] - edge[1]);
	return 0;
}

char* WnWindow::NextNumber(const char* record, uint32 length, uint32* position)
{
	uint32 start = *position;
	while (start < length && IsWhiteSpace(record[start]))
		start++;
	// Only blanks were left; *position stays where it was.
	if (start >= length)
		return NULL;

	uint32 end = start;
	while (end < length && !IsWhiteSpace(record[end]))
		end++;

	// One extra byte for the terminator; the caller releases the field with free().
	char* field = (char*)malloc(end - start + 1);
	if (field == NULL)
		return NULL;
	memcpy(field, record + start, end - start);
	field[end - start] = '\0';
	*position = end;
	return field;
}

bool WnWindow::IsWhiteSpace(char c)
{
	return c == ' ' || c == '\t' || c == '\r';
}

status_t WnWindow::AddMenuItem(BMenu* menu, const char* label, BMessage* message, char shortcut)
{
	BMenuItem* item = new (std::nothrow) BMenuItem(label, message, shortcut, 0);
	if (item == NULL) {
		delete message;
		return B_NO_MEMORY;
	}
	// The item owns the message: deleting it deletes both.
	if (!menu->AddItem(item)) {
		delete item;
		return B_NO_MEMORY;
	}
	return B_OK;
}

status_t WnWindow::AddMenuItem(BMenu* menu, const char* label, uint32 command, char shortcut)
{
	BMessage* message = new (std::nothrow) BMessage(command);
	if (message == NULL)
		return B_NO_MEMORY;
	// No cleanup here on failure, since the other overload has already deleted the message.
	return AddMenuItem(menu, label, message, shortcut);
}
