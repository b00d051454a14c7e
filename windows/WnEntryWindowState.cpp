// The main window's share of the state file, its answer to a close request, and its end.

#include "WnEntryWindow.h"

#include "WnApplication.h"
#include "WnEntryCollection.h"
#include "WnEntryFilter.h"
#include "WnEntrySnapshot.h"
#include "WnStateDocument.h"
#include "WnStateReader.h"
#include "WnXmlStream.h"

#include <MessageRunner.h>
#include <Screen.h>

#include <math.h>
#include <new>
#include <stdlib.h>
#include <string.h>

WnEntryWindow::~WnEntryWindow()
{
	delete fClearRunner;
	free(fCopiedKey);
	CloseExchangePanels();
	DeleteEntryItems();
	delete fEntries;
	fEntries = NULL;
	delete fFilter;
	fFilter = NULL;
	fPropertiesMessenger = BMessenger();
}

bool WnEntryWindow::QuitRequested()
{
	// While no quit is under way, closing this window asks the application to quit; the
	// application saves the state and then asks again.
	WnApplication* application = dynamic_cast<WnApplication*>(be_app);
	if (application != NULL && !application->IsQuitting()) {
		application->PostMessage(B_QUIT_REQUESTED);
		return false;
	}
	return true;
}

status_t WnEntryWindow::ShareState(WnStateDocument& document)
{
	// The frame is only where the window was; the entries are shared, not copied, so that the
	// window is held for a moment however many it has.
	char frame[kFrameRecordSize];
	FrameRecord(frame, sizeof(frame));
	WnEntrySnapshot* entries = NULL;
	if (fEntries != NULL && (entries = fEntries->Share()) == NULL)
		return B_NO_MEMORY;
	return document.AddMainWindow(frame, entries);
}

int32 WnEntryWindow::ReadState(WnXmlStreamI& stream, const char* /*tag*/, const char* /*type*/)
{
	char* frame = NULL;
	WnStateReader::ReadWindow(stream, &frame, &fEntries);
	if (fEntries != NULL)
		SynchronizeEntryItems();
	// Applied only once the whole element is read.
	if (frame != NULL) {
		ReadFrame(frame);
		free(frame);
		KeepFrameUsable();
	}
	return 0;
}

static float clamped(float value, float low, float high)
{
	if (value > high)
		value = high;
	return value < low ? low : value;
}

void WnEntryWindow::KeepFrameUsable()
{
	float minWidth, maxWidth, minHeight, maxHeight;
	GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
	BRect screen = BScreen(this).Frame();
	BRect frame = Frame();
	float width = frame.Width();
	float height = frame.Height();

	bool numbers = isfinite(frame.left) && isfinite(frame.top) && isfinite(width) &&
	               isfinite(height) && width >= 0 && height >= 0;
	bool seen = numbers && frame.right >= screen.left && frame.left <= screen.right &&
	            frame.bottom >= screen.top && frame.top <= screen.bottom;
	if (!seen) {
		// Nothing of it can be used: the least size, where a new window opens.
		width = minWidth;
		height = minHeight;
		frame.left = screen.left + 80;
		frame.top = screen.top + 80;
	}
	// No smaller than its views need (a frame saved at another scale), no larger than the
	// screen, and wholly on it.
	width = clamped(width, minWidth, screen.Width() > minWidth ? screen.Width() : minWidth);
	height = clamped(height, minHeight, screen.Height() > minHeight ? screen.Height() : minHeight);
	float left = clamped(frame.left, screen.left, screen.right - width);
	float top = clamped(frame.top, screen.top, screen.bottom - height);
	if (left < screen.left)
		left = screen.left;
	if (top < screen.top)
		top = screen.top;
	if (left == frame.left && top == frame.top && width == frame.Width() &&
	    height == frame.Height())
		return;
	MoveTo(left, top);
	ResizeTo(width, height);
}
