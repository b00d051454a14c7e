// The export's file: a new owner-only file that appears whole, as the state does.

#include "WnApplication.h"

#include <AtomicFile.h>
#include <Catalog.h>
#include <DataIO.h>
#include <Message.h>
#include <Path.h>
#include <StatusText.h>

#include <stdlib.h>

#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "Application"

// Once the data pointer is found, the buffer is deleted on success and failure alike. Each later
// step runs only while status is B_OK, and the final status picks the message shown.
void WnApplication::ExportFile(BMessage* message)
{
	BMallocIO* data = NULL;
	const char* directory = NULL;
	const char* name = NULL;
	int32 count = 0;
	if (message->FindPointer("data", (void**)&data) != B_OK || data == NULL)
		return;
	message->FindInt32("count", &count);
	// Stays as the result when the message lacks "directory" or "name", so that case is told as a
	// failure.
	status_t status = B_BAD_VALUE;
	BPath folder;
	BPath target;
	if (message->FindString("directory", &directory) == B_OK &&
	    message->FindString("name", &name) == B_OK && (status = folder.SetTo(directory)) == B_OK &&
	    (status = target.SetTo(directory, name)) == B_OK) {
		// For logins.csv the prefix is "logins.csv.tmp-"; the final name is taken only at Commit.
		char* prefix = Format("%s.tmp-", target.Leaf());
		BAtomicFile file;
		status =
		    prefix == NULL ? (status_t)B_NO_MEMORY : file.SetTo(folder.Path(), prefix, "text/csv");
		free(prefix);
		size_t length = data->BufferLength();
		// An empty buffer skips the write and still commits an empty file. A short write without a
		// stored error becomes B_IO_ERROR, which keeps a partial export from being committed.
		if (status == B_OK && length > 0 && file.Write(data->Buffer(), length) != (ssize_t)length)
			status = file.InitCheck() != B_OK ? file.InitCheck() : (status_t)B_IO_ERROR;
		if (status == B_OK)
			status = file.Commit(target.Path());
	}
	delete data;

	// Without a usable target path, the message falls back to the bare name, or to an empty
	// string.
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
