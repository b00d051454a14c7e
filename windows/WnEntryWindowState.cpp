// The main window's share of the state file, its answer to a close request, and its end.

#include "WnEntryWindow.h"

#include "WnApplication.h"
#include "WnEntryCollection.h"
#include "WnEntrySnapshot.h"
#include "WnStateDocument.h"
#include "WnStateReader.h"
#include "WnXmlStream.h"

#include <new>
#include <stdlib.h>
#include <string.h>

WnEntryWindow::~WnEntryWindow()
{
	DeleteEntryItems();
	delete fEntries;
	fEntries = NULL;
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
	}
	return 0;
}
