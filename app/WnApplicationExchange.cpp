// The export's file: written by the same atomic write as the state, readable by its owner only.

#include "WnApplication.h"

#include <Catalog.h>
#include <DataIO.h>
#include <Message.h>
#include <Path.h>
#include <StatusText.h>

#include <stdlib.h>

#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "Application"

void WnApplication::ExportFile(BMessage* message)
{
	BMallocIO* data = NULL;
	const char* directory = NULL;
	const char* name = NULL;
	int32 count = 0;
	if (message->FindPointer("data", (void**)&data) != B_OK || data == NULL)
		return;
	message->FindInt32("count", &count);
	status_t status = B_BAD_VALUE;
	BPath folder;
	BPath target;
	if (message->FindString("directory", &directory) == B_OK &&
	    message->FindString("name", &name) == B_OK && (status = folder.SetTo(directory)) == B_OK &&
	    (status = target.SetTo(directory, name)) == B_OK) {
		char* prefix = Format("%s.tmp-", target.Leaf());
		status = prefix == NULL ? B_NO_MEMORY
		                        : WriteTemporaryAndRename(folder, target, prefix, data->Buffer(),
		                                                  data->BufferLength());
		free(prefix);
	}
	delete data;

	const char* where = target.Path() != NULL ? target.Path() : (name != NULL ? name : "");
	if (status == B_OK) {
		Tell(B_TRANSLATE("Export"),
		     Format(B_TRANSLATE("%d entries were exported to %s.\n\nThe file is not protected: "
		                        "anyone who can read it can read every password in it. Remove it "
		                        "once it has been imported."),
		            (int)count, where));
	} else {
		Tell(B_TRANSLATE("Export"),
		     Format(B_TRANSLATE("Nothing was exported: %s could not be written (%s)."), where,
		            strstatus(status)));
	}
}
