// The settings folder of WnApplication, and the save of its state file.

#include "WnApplication.h"

#include <Alert.h>
#include <AtomicFile.h>
#include <Catalog.h>
#include <DataIO.h>
#include <Directory.h>
#include <Entry.h>
#include <FindDirectory.h>
#include <Path.h>
#include <StatusText.h>
#include <Window.h>

#include "WnSealKey.h"
#include "WnSealedWriter.h"
#include "WnStateDocument.h"
#include "WnWindow.h"
#include "WnXmlStream.h"

#include <new>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "Application"

static const char* const kCompanyFolder = "Hollowfen";
static const char* const kProgramFolder = "Wrennick";
static const char* const kStateFile = "state";
static const char* const kStateType = "text/plain";
// How often a save takes in someone else's version and tries again before it gives up on a
// file that keeps changing.
static const int kSaveAttempts = 8;

// Locks a window taken from the window list, which may have gone since: Lock() looks the
// window up by its address before it touches it. The sanitizer's type check of the call itself
// would read the object first, so it is left out of this one call.
__attribute__((no_sanitize("vptr"))) static bool LockIfStillOpen(BWindow* window)
{
	return window->Lock();
}

// Where a save's document goes: the new state file, through its buffer, and a copy of the same
// bytes that becomes the base of the next merge once the file is in place. The first failure
// of either sticks, so that a document with a piece missing is never taken for a whole one.
class StateOutput : public BPositionIO
{
public:
	StateOutput(BAtomicFile* file, BMallocIO* copy) : fFile(file), fCopy(copy), fStatus(B_OK) {}

	virtual ssize_t Write(const void* buffer, size_t size)
	{
		if (fStatus != B_OK)
			return fStatus;
		ssize_t written = fFile->Write(buffer, size);
		if (written == (ssize_t)size)
			written = fCopy->Write(buffer, size);
		if (written != (ssize_t)size) {
			fStatus = written < 0 ? (status_t)written : B_NO_MEMORY;
			return fStatus;
		}
		return written;
	}

	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size)
	{
		if (position != Position())
			return B_NOT_ALLOWED;
		return Write(buffer, size);
	}

	virtual ssize_t ReadAt(off_t, void*, size_t) { return B_NOT_ALLOWED; }
	virtual off_t Seek(off_t position, uint32 mode)
	{
		return mode == SEEK_CUR && position == 0 ? Position() : (off_t)B_NOT_ALLOWED;
	}
	virtual off_t Position() const { return fFile->Position(); }

	status_t Status() const { return fStatus; }

private:
	BAtomicFile* fFile;
	BMallocIO* fCopy;
	status_t fStatus;
};

char* WnApplication::Format(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	int length = vsnprintf(NULL, 0, format, args);
	va_end(args);
	if (length < 0)
		return NULL;
	char* text = (char*)malloc(length + 1);
	if (text == NULL)
		return NULL;
	va_start(args, format);
	vsnprintf(text, length + 1, format, args);
	va_end(args);
	return text;
}

bool WnApplication::Tell(const char* title, char* text)
{
	if (text == NULL)
		return false;
	BAlert* alert = new (std::nothrow)
	    BAlert(title, text, B_TRANSLATE("OK"), NULL, NULL, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	free(text);
	if (alert == NULL)
		return false;
	return alert->Go(NULL) == B_OK;
}

// Creates the directory name inside dir unless it holds one already.
static status_t MakeFolder(BDirectory& dir, const char* name)
{
	if (dir.Contains(name, B_DIRECTORY_NODE))
		return B_OK;
	// Something else of that name is in the way; creating would only say that it exists.
	if (dir.Contains(name, B_ANY_NODE))
		return B_NOT_A_DIRECTORY;
	return dir.CreateDirectory(name, NULL);
}

status_t WnApplication::StateFilePath(BPath* path)
{
	status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, path, false, NULL);
	if (status == B_OK)
		status = path->Append(kCompanyFolder);
	if (status == B_OK)
		status = path->Append(kProgramFolder);
	if (status == B_OK)
		status = path->Append(kStateFile);
	return status;
}

status_t WnApplication::SettingsFolder(BPath* folder)
{
	BPath settings;
	status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, &settings, false, NULL);
	if (status != B_OK)
		return status;
	BDirectory settingsDir(settings.Path());
	if ((status = settingsDir.InitCheck()) != B_OK ||
	    (status = MakeFolder(settingsDir, kCompanyFolder)) != B_OK)
		return status;

	BPath company(settings.Path(), kCompanyFolder);
	if ((status = company.InitCheck()) != B_OK)
		return status;
	BDirectory companyDir(company.Path());
	if ((status = companyDir.InitCheck()) != B_OK ||
	    (status = MakeFolder(companyDir, kProgramFolder)) != B_OK)
		return status;

	return folder->SetTo(company.Path(), kProgramFolder);
}

status_t WnApplication::SettingsPath(const char* fileName, BPath* path)
{
	BPath settings;
	status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, &settings, false, NULL);
	if (status != B_OK)
		return status;

	char* full = Format("%s/%s/%s/%s", settings.Path(), kCompanyFolder, kProgramFolder, fileName);
	if (full == NULL)
		return B_NO_MEMORY;
	status = path->SetTo(full, NULL, false);
	free(full);
	return status;
}

status_t WnApplication::SaveState()
{
	// A sealed state not read yet (or locked) has nothing in memory to save, and its file
	// stays as it is.
	if (!fStateRead)
		return B_OK;
	if (fKeepFile || fOutsideUnreadable)
		return B_NOT_ALLOWED;

	status_t status = B_ERROR;
	for (int attempt = 0; attempt < kSaveAttempts; attempt++) {
		// Taken now: a change from here on is not in this document and asks for another save.
		bool changed = fChanged.exchange(false);
		// Each window is locked only while it hands over its part; the document is written,
		// and the file and the disk dealt with, with every window free again. What the windows
		// shared is let go before anything merges into them.
		{
			WnStateDocument document;
			status = ShareWindows(document);
			if (status == B_OK)
				status = ReplaceStateFile(document);
		}
		if (status != B_OK && changed)
			fChanged = true;
		if (status == B_OK) {
			fToldFailure = B_OK;
			RemoveCopiesTaken();
			WatchState();
			return B_OK;
		}
		if (status != kChangedOutside)
			return status;
		// Someone else's version is there: it is taken in, and the merged list saved.
		bool merged = false;
		status_t taken = TakeInOutsideVersion(&merged);
		if (taken != B_OK && taken != kChangedOutside)
			return fOutsideUnreadable ? (status_t)B_NOT_ALLOWED : taken;
	}
	return status;
}

// Each window that stores its state hands over its part, locked for that moment only.
status_t WnApplication::ShareWindows(WnStateDocument& document)
{
	for (int32 i = 0;; i++) {
		BWindow* window = WindowAt(i);
		if (window == NULL)
			break;
		// A window that cannot be locked is gone or closing (an editor deletes itself on its own
		// thread right after OK): it is passed over, and nothing of it is touched.
		if (!LockIfStillOpen(window))
			continue;
		WnWindowStateI* stateWindow = dynamic_cast<WnWindowStateI*>(window);
		status_t status = stateWindow != NULL ? stateWindow->ShareState(document) : B_OK;
		window->Unlock();
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

// Writes the document to a file of its own beside the state file (or the file that "state"
// links to), puts it on the disk, and only then renames it over the state file. The folder's
// lock is held from the first step to the last, so two saves never cross, and a temporary file
// found while it is held was left by a save that was killed.
status_t WnApplication::ReplaceStateFile(const WnStateDocument& document)
{
	BPath folder;
	status_t status = SettingsFolder(&folder);
	if (status != B_OK)
		return status;
	BPath statePath(folder.Path(), kStateFile);
	BEntry state(statePath.Path(), true);
	BPath target;
	BPath targetFolder;
	if ((status = state.InitCheck()) != B_OK || (status = state.GetPath(&target)) != B_OK ||
	    (status = target.GetParent(&targetFolder)) != B_OK)
		return status;
	char* prefix = Format("%s.tmp-", target.Leaf());
	if (prefix == NULL)
		return B_NO_MEMORY;

	BDirectory dir(targetFolder.Path());
	if ((status = dir.InitCheck()) == B_OK && (status = dir.Lock()) == B_OK) {
		RemoveLeftOvers(dir, prefix);
		// Never over a version this program has not seen.
		status = CheckUnchanged(target);
		if (status == B_OK)
			status = WriteStateFile(targetFolder, target, prefix, document);
		dir.Unlock();
	}
	free(prefix);
	// The rename itself on the disk; the data already is. The state file is the new one
	// whatever this answers, so it cannot make the save fail.
	if (status == B_OK)
		dir.Sync();
	return status;
}

// Removes the temporary files that killed saves left in the locked folder.
void WnApplication::RemoveLeftOvers(BDirectory& dir, const char* prefix)
{
	size_t length = strlen(prefix);
	BEntry entry;
	while (dir.GetNextEntry(&entry) == B_OK) {
		BPath path;
		if (entry.GetPath(&path) == B_OK && strncmp(path.Leaf(), prefix, length) == 0 &&
		    entry.IsFile())
			entry.Remove();
	}
}

// Streams the document into a new file beside target (sealed with the key when there is one)
// and renames it over target. The bytes written are kept too: once the file is in place they
// are the base of the next merge, and until then the base is still the version on the disk.
status_t WnApplication::WriteStateFile(const BPath& folder, const BPath& target, const char* prefix,
                                       const WnStateDocument& document)
{
	BAtomicFile file;
	status_t status = file.SetTo(folder.Path(), prefix, kStateType);
	if (status != B_OK)
		return status;
	BMallocIO* written = new (std::nothrow) BMallocIO();
	if (written == NULL)
		return B_NO_MEMORY;
	StateOutput output(&file, written);
	if (fKey == NULL) {
		status = WriteDocument(document, &output);
	} else {
		// Only sealed chunks reach the output; the plain text never lies whole anywhere.
		WnSealedWriter sealed(*fKey, &output);
		status = sealed.InitCheck();
		if (status == B_OK)
			status = WriteDocument(document, &sealed);
		if (status == B_OK)
			status = sealed.Finish();
	}
	if (output.Status() != B_OK)
		status = output.Status();
	if (status == B_OK)
		status = file.Commit(target.Path(), true);
	if (status != B_OK) {
		delete written;
		return status;
	}
	SetBase(written);
	return B_OK;
}

// The document through a markup stream over io; B_OK when all of it was written.
status_t WnApplication::WriteDocument(const WnStateDocument& document, BPositionIO* io)
{
	WnXmlStream stream(io);
	if (stream.InitCheck() != B_OK)
		return B_NO_MEMORY;
	return document.Write(stream) ? (status_t)B_OK : (status_t)B_IO_ERROR;
}

char* WnApplication::FailureText(status_t status)
{
	BPath path;
	const char* where =
	    SettingsPath(kStateFile, &path) == B_OK ? path.Path() : B_TRANSLATE("the state file");
	if (status == B_NOT_ALLOWED && fOutsideUnreadable)
		return Format(B_TRANSLATE("%s was changed by another program and cannot be read now"),
		              where);
	if (status == kChangedOutside)
		return Format(B_TRANSLATE("%s keeps being changed by another program"), where);
	if (status == B_NOT_ALLOWED && fKeepFile) {
		return Format(B_TRANSLATE("%s is left as it is: %s"), where,
		              fKeepReason != NULL ? fKeepReason : B_TRANSLATE("it was not read in whole"));
	}
	return Format(B_TRANSLATE("%s could not be written (%s)"), where, strstatus(status));
}
