// The main window's share of the state file, its answer to a close request, and its end.

#include "WnEntryWindow.h"

#include "WnApplication.h"
#include "WnEntryCollection.h"
#include "WnEntryFilter.h"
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

int32 WnEntryWindow::WriteState(WnXmlStreamI& stream)
{
	// The vectors lend constant texts; only their storage is the vectors' own.
	string_vec keys;
	string_vec values;
	if (keys.Append((char*)"type") != B_OK || values.Append((char*)"WnEntryWindow") != B_OK) {
		keys.MakeEmpty();
		values.MakeEmpty();
		return -1;
	}
	int32 result = stream.WriteStartTag("Window", &keys, &values);
	keys.MakeEmpty();
	values.MakeEmpty();
	if (result <= 0)
		return -1;

	stream.WriteCR();
	stream.PushTab();
	// The frame is only where the window was; a document without all the entries is not one
	// that may replace the stored state.
	WriteFrame(&stream);
	bool whole = fEntries == NULL || fEntries->WriteTo(stream) > 0;
	stream.PopTab();
	stream.WriteTabs();
	return stream.WriteEndTag("Window") > 0 && whole ? 0 : -1;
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
