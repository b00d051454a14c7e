// Reading the state file at start, and keeping a copy of one that was not taken in whole, for
// WnApplication.

#include "WnApplication.h"

#include <Alert.h>
#include <AtomicFile.h>
#include <Catalog.h>
#include <DataIO.h>
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Path.h>
#include <StatusText.h>

#include "WnEntryWindow.h"
#include "WnReadReport.h"
#include "WnSealKey.h"
#include "WnSealedState.h"
#include "WnStateReader.h"
#include "WnWindow.h"

#include <ctime>
#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "Application"

static const char* const kStateFile = "state";
static const size_t kCopyBlock = 64 * 1024;
// How often start-up reads a file again that changed while it was read.
static const int kReadAttempts = 20;

namespace {

// Each main window's element of the state makes a main window that reads it.
class WindowMaker : public WnStateReader::Target
{
public:
	explicit WindowMaker(WnApplication* application) : fApplication(application) {}

	virtual void ReadMainWindow(WnXmlStreamI& stream, string_vec& keys, string_vec& values)
	{
		fApplication->ReadWindowState(stream, keys, values);
	}

private:
	WnApplication* fApplication;
};

// Whether the two files hold the same size bytes, read in halves of block.
bool SameBytes(BFile* a, BFile* b, off_t size, char* block)
{
	char* other = block + kCopyBlock;
	for (off_t at = 0; at < size;) {
		size_t step = size - at < (off_t)kCopyBlock ? (size_t)(size - at) : kCopyBlock;
		if (a->ReadAt(at, block, step) != (ssize_t)step ||
		    b->ReadAt(at, other, step) != (ssize_t)step || memcmp(block, other, step) != 0)
			return false;
		at += step;
	}
	return true;
}

} // namespace

status_t WnApplication::ReadState()
{
	BPath folder;
	BPath path;
	status_t status = SettingsFolder(&folder);
	if (status == B_OK)
		status = SettingsPath(kStateFile, &path);
	// Without a settings folder no state can be there, and no save can be made. Memory that
	// runs short says nothing of the file, which a later save could then replace unread.
	if (status != B_OK && status != B_NO_MEMORY)
		return B_OK;
	if (status == B_OK)
		RemoveKilledSaves(path);
	// A link is read where it points, as a save writes there. A file that may or may not be
	// there counts as one that cannot be read.
	BEntry entry;
	if (status == B_OK)
		status = entry.SetTo(path.Path(), true);
	if (status == B_OK) {
		if (!entry.Exists())
			return B_OK;
		if (entry.IsSymLink())
			status = B_ENTRY_NOT_FOUND; // a link to nothing: what it names is gone
		else if (entry.IsDirectory())
			status = B_IS_A_DIRECTORY;
		else if (!entry.IsFile())
			status = B_BAD_TYPE; // a pipe, a socket or a device: never waited on
	}
	BFile* file = NULL;
	if (status == B_OK) {
		file = new (std::nothrow) BFile(path.Path(), B_READ_ONLY);
		status = file == NULL ? B_NO_MEMORY : file->InitCheck();
	}
	// The file is read once, whole: what is read is what the window shows and what the first
	// merge and the first save take as the version on the disk. A sealed one is opened before
	// anything of it is acted on. A file being written as it is read is read again.
	BMallocIO* base = NULL;
	for (int attempt = 0; status == B_OK || (status == B_BUSY && attempt < kReadAttempts);
	     attempt++) {
		status = ReadWhole(path.Path(), &base);
		if (status == B_OK)
			break;
	}
	if (status != B_OK) {
		delete file;
		if (status == B_NO_MEMORY)
			TellShortage(path);
		else
			CannotRead(path, status);
		return B_OK;
	}
	if (WnSealedState::IsSealed(base->Buffer(), base->BufferLength())) {
		status = ReadSealed(file, path, base);
		delete file;
		return status == B_PERMISSION_DENIED || status == B_NO_INIT ? status : (status_t)B_OK;
	}

	BMemoryIO bytes(base->Buffer(), base->BufferLength());
	WnReadReport report;
	WindowMaker maker(this);
	WnStateReader::Read(&bytes, maker, &report);
	CheckWhatWasRead(file, path, report);
	delete file;
	SetBase(base);
	return B_OK;
}

// Takes bytes. A kept copy of a sealed file is a copy of its sealed bytes, as on the disk.
status_t WnApplication::ReadSealed(BFile* file, const BPath& path, BMallocIO* bytes)
{
	WnSealParameters parameters;
	status_t status =
	    WnSealedState::ReadHeader(bytes->Buffer(), bytes->BufferLength(), &parameters);
	if (status == B_OK && fKey == NULL) {
		// Read once the key is known; the header says how to derive it.
		delete bytes;
		delete fWaitingParameters;
		fWaitingParameters = new (std::nothrow) WnSealParameters(parameters);
		if (fWaitingParameters != NULL)
			return B_NO_INIT;
		TellShortage(path);
		return B_OK;
	}
	WnReadReport report;
	if (status == B_OK)
		status = ReadSealedEntries(bytes, &report);
	if (status == B_PERMISSION_DENIED) {
		delete bytes;
		return status;
	}
	if (status == B_NO_MEMORY) {
		delete bytes;
		TellShortage(path);
		return B_OK;
	}
	if (status != B_OK) {
		delete bytes;
		CannotOpen(path);
		return B_OK;
	}
	CheckWhatWasRead(file, path, report);
	SetBase(bytes);
	return B_OK;
}

void WnApplication::CannotRead(const BPath& path, status_t status)
{
	char* why = Format(B_TRANSLATE("it could not be read (%s)"), strstatus(status));
	KeepStateFile(why);
	free(why);
	Notice(
	    B_TRANSLATE("State file not read"),
	    Format(B_TRANSLATE("Wrennick could not read its state file\n%s\n(%s).\n\nIt starts with no "
	                       "entries and leaves that file as it is: nothing is saved over it."),
	           path.Path() != NULL ? path.Path() : kStateFile, strstatus(status)));
}

void WnApplication::CannotOpen(const BPath& path)
{
	KeepStateFile(B_TRANSLATE("it cannot be opened: damaged, or not a Wrennick state"));
	Notice(B_TRANSLATE("State file not opened"),
	       Format(B_TRANSLATE(
	                  "The state file\n%s\ncannot be opened: damaged, or not a Wrennick state.\n\n"
	                  "Wrennick starts with no entries and leaves that file as it is: nothing is "
	                  "saved over it."),
	              path.Path() != NULL ? path.Path() : kStateFile));
}

// Removes what saves killed before they ended left beside the state (or the file it links
// to), under the folder's lock as a save takes it, so that no save running now loses its file.
// What cannot be done now is done by the next save.
void WnApplication::RemoveKilledSaves(const BPath& path)
{
	BEntry state(path.Path(), true);
	BPath target;
	BPath folder;
	if (state.GetPath(&target) != B_OK || target.GetParent(&folder) != B_OK)
		return;
	char* prefix = Format("%s.tmp-", target.Leaf());
	if (prefix == NULL)
		return;
	BDirectory dir(folder.Path());
	if (dir.InitCheck() == B_OK && dir.Lock() == B_OK) {
		RemoveLeftOvers(dir, prefix);
		dir.Unlock();
	}
	free(prefix);
}

// What the readers could not take decides: a file that lost nothing on reading is left to the
// next save; one that lost something is kept beside under a dated name before any save can
// replace it (unless a copy of the same bytes is there already), or, when that fails, left
// alone for the whole run. Memory that ran short leaves the file alone too, without a copy.
void WnApplication::CheckWhatWasRead(BFile* file, const BPath& path, const WnReadReport& report)
{
	if (report.Shortage()) {
		TellShortage(path);
		return;
	}
	if (!report.Lost())
		return;
	size_t length = report.Describe(NULL, 0);
	char* what = (char*)malloc(length + 1);
	if (what == NULL) {
		TellShortage(path);
		return;
	}
	report.Describe(what, length + 1);

	BPath copy;
	bool kept = false;
	status_t status = FindKeptCopy(file, path, &copy, &kept);
	if (status == B_OK && !kept)
		status = KeepCopy(file, path, &copy);
	if (status == B_NO_MEMORY) {
		free(what);
		TellShortage(path);
		return;
	}
	if (status != B_OK) {
		char* why =
		    Format(B_TRANSLATE("it was not read in whole and no copy of it could be kept (%s)"),
		           strstatus(status));
		KeepStateFile(why);
		free(why);
		Notice(
		    B_TRANSLATE("State file not read in whole"),
		    Format(B_TRANSLATE(
		               "Wrennick could not take in all of its state file\n%s\n(%s)\nand could "
		               "not keep a copy of it (%s).\n\nThe entries that could be read are shown; "
		               "the file is left as it is and nothing is saved over it."),
		           path.Path(), what, strstatus(status)));
		free(what);
		return;
	}
	Notice(
	    B_TRANSLATE("State file kept"),
	    Format(B_TRANSLATE("Part of the state file\n%s\ncould not be taken in: %s.\n\n%s\n%s\nThe "
	                       "entries that could be read are shown."),
	           path.Path(), what,
	           kept ? B_TRANSLATE("A copy of the file as it was is already kept as")
	                : B_TRANSLATE("The file as it was is kept as"),
	           copy.Path()));
	free(what);
}

// Memory ran short while the state was read or checked: that says nothing of the file, which
// is left as it is, without a copy, and no save may replace it with the part that was read.
void WnApplication::TellShortage(const BPath& path)
{
	KeepStateFile(B_TRANSLATE("memory ran out while it was read"));
	Notice(B_TRANSLATE("Out of memory"),
	       Format(B_TRANSLATE(
	                  "Wrennick ran out of memory while it read its state file\n%s\n\nThe file is "
	                  "not known to be damaged and is left as it is: no copy of it is kept, and "
	                  "nothing is saved over it while Wrennick runs, so changes made now are not "
	                  "kept. Quit Wrennick and start it again when more memory is free."),
	              path.Path() != NULL ? path.Path() : kStateFile));
}

// Looks beside the state (beside what a link names) for a kept copy that holds the file's very
// bytes: *found tells, *copy names it. The sizes are compared first, the bytes only of a copy
// of the same size. B_NO_MEMORY when the search could not be made.
status_t WnApplication::FindKeptCopy(BFile* file, const BPath& path, BPath* copy, bool* found)
{
	*found = false;
	BEntry entry(path.Path(), true);
	BPath target;
	BPath folder;
	off_t size;
	status_t status;
	if ((status = entry.GetPath(&target)) != B_OK || (status = target.GetParent(&folder)) != B_OK ||
	    (status = file->GetSize(&size)) != B_OK)
		return status == B_NO_MEMORY ? (status_t)B_NO_MEMORY : (status_t)B_OK;
	char* prefix = Format("%s.kept-", target.Leaf());
	if (prefix == NULL)
		return B_NO_MEMORY;
	size_t prefixLength = strlen(prefix);

	BDirectory dir(folder.Path());
	char* block = NULL;
	status = dir.InitCheck();
	BEntry candidate;
	while (status == B_OK && (status = dir.GetNextEntry(&candidate)) == B_OK) {
		BPath candidatePath;
		if ((status = candidate.GetPath(&candidatePath)) != B_OK)
			break;
		if (strncmp(candidatePath.Leaf(), prefix, prefixLength) != 0 || !candidate.IsFile())
			continue;
		BFile other(candidatePath.Path(), B_READ_ONLY);
		off_t otherSize;
		// One that cannot be read is no copy to rely on.
		if ((status = other.InitCheck()) != B_OK || other.GetSize(&otherSize) != B_OK ||
		    otherSize != size) {
			status = status == B_NO_MEMORY ? (status_t)B_NO_MEMORY : (status_t)B_OK;
			continue;
		}
		if (block == NULL && (block = (char*)malloc(2 * kCopyBlock)) == NULL) {
			status = B_NO_MEMORY;
			break;
		}
		if (SameBytes(file, &other, size, block)) {
			status = copy->SetTo(candidatePath.Path());
			*found = status == B_OK;
			break;
		}
	}
	free(block);
	free(prefix);
	// A folder that cannot be listed just has no copy to find.
	return status == B_NO_MEMORY ? (status_t)B_NO_MEMORY : (status_t)B_OK;
}

// Keeps what start-up has to tell until the main window is on screen, so the alert comes in
// front of it.
void WnApplication::Notice(const char* title, char* text)
{
	free(fNoticeText);
	fNoticeTitle = title;
	fNoticeText = text;
	// Unable to keep the text, the user could not be told: the file stays as it is.
	if (text == NULL)
		KeepStateFile(B_TRANSLATE("what was wrong with it could not be told"));
}

void WnApplication::TellNotice()
{
	if (fNoticeText == NULL)
		return;
	char* text = fNoticeText;
	fNoticeText = NULL;
	// Replacing the file without a word would lose what was not read.
	if (!Tell(fNoticeTitle, text))
		KeepStateFile(B_TRANSLATE("what was wrong with it could not be told"));
}

// Copies the file, as it is on the disk, beside itself (beside what a link names) under a
// name with the date and time, readable by its owner only. The copy is made whole under a
// save's temporary name first, so that a copy cut short is never taken for a kept one, and the
// next save removes what a killed one left.
status_t WnApplication::KeepCopy(BFile* file, const BPath& path, BPath* copy)
{
	BEntry entry(path.Path(), true);
	BPath target;
	BPath folder;
	status_t status;
	if ((status = entry.GetPath(&target)) != B_OK || (status = target.GetParent(&folder)) != B_OK)
		return status;

	char date[64];
	std::time_t now = std::time(NULL);
	std::tm* local = std::localtime(&now);
	if (local == NULL || std::strftime(date, sizeof(date), "%Y-%m-%d-%H%M%S", local) == 0)
		snprintf(date, sizeof(date), "%lld", (long long)now);

	char* prefix = Format("%s.tmp-", target.Leaf());
	if (prefix == NULL)
		return B_NO_MEMORY;
	BAtomicFile out;
	status = out.SetTo(folder.Path(), prefix);
	free(prefix);
	char* block = status == B_OK ? (char*)malloc(kCopyBlock) : NULL;
	if (status == B_OK && block == NULL)
		status = B_NO_MEMORY;
	for (off_t at = 0; status == B_OK;) {
		ssize_t read = file->ReadAt(at, block, kCopyBlock);
		if (read <= 0) {
			if (read < 0)
				status = read;
			break;
		}
		ssize_t written = out.Write(block, read);
		if (written != read)
			status = written < 0 ? (status_t)written : B_IO_ERROR;
		at += read;
	}
	free(block);
	for (int attempt = 1; status == B_OK && attempt <= 100; attempt++) {
		char* leaf = attempt == 1 ? Format("%s.kept-%s", target.Leaf(), date)
		                          : Format("%s.kept-%s-%d", target.Leaf(), date, attempt);
		if (leaf == NULL)
			return B_NO_MEMORY;
		status = copy->SetTo(folder.Path(), leaf);
		free(leaf);
		if (status == B_OK)
			status = out.Commit(copy->Path(), false);
		if (status != B_FILE_EXISTS)
			return status;
		status = B_OK;
	}
	return status == B_OK ? (status_t)B_FILE_EXISTS : status;
}

void WnApplication::KeepStateFile(const char* why)
{
	fKeepFile = true;
	free(fKeepReason);
	fKeepReason = why != NULL ? strdup(why) : NULL;
}

void WnApplication::ReadWindowState(WnXmlStreamI& stream, string_vec& keys, string_vec& values)
{
	int32 index = IndexFor("type", keys);
	if (index < 0 || index >= values.Count() || values[index] == NULL)
		return;
	const char* type = values[index];
	if (strcmp(type, "WnEntryWindow") != 0)
		return;

	WnEntryWindow* window = new (std::nothrow) WnEntryWindow(EntryWindowFrame());
	if (window == NULL) {
		// Its element is not read: no save may replace the file.
		if (stream.ReadReport() != NULL)
			stream.ReadReport()->AddShortage();
		return;
	}
	fEntryWinMessenger = BMessenger(window);
	WnWindowStateI* stateWindow = window;
	stateWindow->ReadState(stream, "Window", type);
	// A sealed state's window waits until the whole file has been found sound.
	if (fHoldingWindows)
		HoldWindow(window);
	else
		window->Show();
}
