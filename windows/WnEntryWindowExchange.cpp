// The main window's import and export: File > "Import…" takes in the logins of another password
// manager's or browser's CSV export, merged as a sync tool's copy is, all or nothing and undone
// in one step; File > "Export…" writes them all, after a warning, in Chrome's layout.

#include "WnEntryWindow.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Catalog.h>
#include <DataIO.h>
#include <Entry.h>
#include <File.h>
#include <FilePanel.h>
#include <Growth.h>
#include <Invoker.h>
#include <ListView.h>
#include <Menu.h>
#include <Message.h>
#include <Path.h>
#include <StatusText.h>
#include <String.h>

#include "WnApplication.h"
#include "WnEntry.h"
#include "WnEntryCollection.h"
#include "WnEntryItem.h"
#include "WnEntryMerge.h"
#include "WnExporter.h"
#include "WnImporter.h"

#include <ctime>
#include <new>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "EntryWindow"

namespace {

// The export panel's answer, and the export warning's.
const uint32 kExportConfirmed = 'expA';
const uint32 kExportChosen = 'expS';
const int32 kExportButton = 1;
// The marked names an import's summary lists at most.
const int32 kNamesTold = 12;

// A text from a format, on the C library's heap; NULL when it cannot be made.
char* format(const char* pattern, ...)
{
	va_list args;
	va_start(args, pattern);
	int length = vsnprintf(NULL, 0, pattern, args);
	va_end(args);
	if (length < 0)
		return NULL;
	char* text = (char*)malloc(length + 1);
	if (text == NULL)
		return NULL;
	va_start(args, pattern);
	vsnprintf(text, length + 1, pattern, args);
	va_end(args);
	return text;
}

// Shows the text, which it takes, in an alert that needs no answer.
void tell(const char* title, char* text)
{
	if (text == NULL)
		return;
	BAlert* alert = new (std::nothrow)
	    BAlert(title, text, B_TRANSLATE("OK"), NULL, NULL, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	free(text);
	if (alert != NULL)
		alert->Go(NULL);
}

const char* problem_text(WnImporter::Problem problem)
{
	switch (problem) {
	case WnImporter::kEmpty:
		return B_TRANSLATE("the file is empty");
	case WnImporter::kUnknownHeader:
		return B_TRANSLATE("this is not the header of a KeePassXC, Bitwarden, Firefox or Chrome "
		                   "export");
	case WnImporter::kWrongWidth:
		return B_TRANSLATE("the row does not have as many fields as the header");
	case WnImporter::kUnterminatedQuote:
		return B_TRANSLATE("a quoted field is never closed; this is not a CSV file");
	case WnImporter::kTextAfterQuote:
		return B_TRANSLATE("a closing quote is followed by other text; this is not a CSV file");
	case WnImporter::kInvalidUtf8:
		return B_TRANSLATE("the text is not UTF-8");
	case WnImporter::kNulByte:
		return B_TRANSLATE("a NUL byte: this is not a text file");
	case WnImporter::kTooLarge:
		return B_TRANSLATE("the file is larger than 64 MB, more than an import takes");
	case WnImporter::kNoMemory:
	case WnImporter::kNone:
	default:
		return B_TRANSLATE("there is not enough memory");
	}
}

// The whole file, up to one byte more than an import takes; *why says what went wrong.
status_t read_file(const char* path, char** data, size_t* length, const char** why)
{
	*data = NULL;
	*length = 0;
	*why = NULL;
	BEntry entry(path, true);
	if (entry.InitCheck() != B_OK || !entry.Exists()) {
		*why = B_TRANSLATE("it does not exist");
		return B_ENTRY_NOT_FOUND;
	}
	if (entry.IsDirectory()) {
		*why = B_TRANSLATE("it is a folder");
		return B_IS_A_DIRECTORY;
	}
	// A FIFO or a device could keep the program waiting for its other end.
	if (!entry.IsFile()) {
		*why = B_TRANSLATE("it is not a regular file");
		return B_BAD_VALUE;
	}
	BFile file(path, B_READ_ONLY);
	status_t status = file.InitCheck();
	if (status == B_PERMISSION_DENIED) {
		*why = B_TRANSLATE("you are not allowed to read it");
		return status;
	}
	if (status == B_OK) {
		size_t capacity = 0;
		const size_t limit = WnImporter::kMaxBytes + 1;
		for (;;) {
			if (*length >= limit)
				break;
			if (*length == capacity &&
			    grow_buffer(data, &capacity, *length + 1, 64 * 1024, limit) != B_OK) {
				status = B_NO_MEMORY;
				break;
			}
			ssize_t got = file.Read(*data + *length, capacity - *length);
			if (got < 0) {
				status = (status_t)got;
				break;
			}
			if (got == 0)
				break;
			*length += got;
		}
	}
	if (status != B_OK) {
		free(*data);
		*data = NULL;
		*length = 0;
		*why = strstatus(status);
	}
	return status;
}

// " (imported, YYYY-MM-DD)", the mark of an imported entry kept beside one of its name.
bool make_marker(char* marker, size_t size)
{
	char date[32];
	std::time_t now = std::time(NULL);
	std::tm* local = std::localtime(&now);
	if (local == NULL || std::strftime(date, sizeof(date), "%Y-%m-%d", local) == 0)
		snprintf(date, sizeof(date), "%lld", (long long)now);
	// Part of the name as stored: the same in every language, as the other version's marker is.
	return snprintf(marker, size, " (imported, %s)", date) < (int)size;
}

} // namespace

void WnEntryWindow::AddExchangeItems(BMenu* fileMenu)
{
	AddMenuItem(fileMenu, B_TRANSLATE("Import…"), IMPORT, 0);
	AddMenuItem(fileMenu, B_TRANSLATE("Export…"), EXPORT, 0);
	fileMenu->AddSeparatorItem();
}

bool WnEntryWindow::HandleExchange(BMessage* message)
{
	switch (message->what) {
	case IMPORT:
		AskImport();
		return true;
	case EXPORT:
		AskExport();
		return true;
	case IMPORT_CHOSEN: {
		entry_ref ref;
		if (message->FindRef("refs", &ref) == B_OK) {
			BPath path(&ref);
			if (path.InitCheck() == B_OK)
				ImportFile(path.Path());
		}
		return true;
	}
	case kExportConfirmed:
		ExportConfirmed(message);
		return true;
	case kExportChosen:
		ExportChosen(message);
		return true;
	case B_CANCEL:
		return true;
	default:
		return false;
	}
}

void WnEntryWindow::CloseExchangePanels()
{
	delete fImportPanel;
	fImportPanel = NULL;
	delete fExportPanel;
	fExportPanel = NULL;
}

void WnEntryWindow::AskImport()
{
	if (fImportPanel == NULL) {
		BMessenger target(this);
		BMessage message(IMPORT_CHOSEN);
		fImportPanel = new (std::nothrow)
		    BFilePanel(B_OPEN_PANEL, &target, NULL, B_FILE_NODE, false, &message);
		if (fImportPanel == NULL)
			return;
	}
	fImportPanel->Show();
}

status_t WnEntryWindow::ImportFile(const char* path)
{
	if (fEntries == NULL)
		return B_NO_INIT;
	char* data = NULL;
	size_t length = 0;
	const char* why = NULL;
	status_t status = read_file(path, &data, &length, &why);
	if (status != B_OK) {
		tell(B_TRANSLATE("Import"),
		     format(B_TRANSLATE("Nothing was imported: %s cannot be read, %s."), path, why));
		return status;
	}

	WnEntryCollection imported;
	WnImporter importer;
	status = importer.Import(data, length, &imported);
	free(data);
	if (status != B_OK) {
		tell(B_TRANSLATE("Import"),
		     format(B_TRANSLATE("Nothing was imported from %s.\n\nLine %d: %s."), path,
		            (int)importer.ProblemLine(), problem_text(importer.GetProblem())));
		return status;
	}

	// The step names what the import brings in: names new to the list, and then the marked
	// names of entries kept beside one of theirs. It is kept before the list changes, so that
	// an import is never made without the step that takes it back.
	BMessage* step = new (std::nothrow) BMessage(UNDO_IMPORTED);
	bool ok = step != NULL;
	for (unsigned long i = 0; ok && imported.EntryAt(i) != NULL; i++) {
		WnEntry* held;
		unsigned long index;
		const char* name = imported.EntryAt(i)->Name();
		if (fEntries->EntryNamed(name, &held, &index) != B_OK)
			ok = step->AddString("name", name) == B_OK;
	}
	char marker[64];
	WnEntryMerge merge;
	if (ok && make_marker(marker, sizeof(marker)))
		status = MergeImported(merge, imported, marker);
	else
		status = B_NO_MEMORY;
	for (int32 i = 1; status == B_OK && i < merge.CountConflicts(); i += 2) {
		if (step->AddString("name", merge.ConflictAt(i)) != B_OK) {
			// Without its whole step the import is taken back at once.
			UndoImport(step);
			status = B_NO_MEMORY;
		}
	}
	const char* first = NULL;
	if (status == B_OK && step->FindString("name", &first) == B_OK) {
		if (RememberUndo(step)) {
			step = NULL;
		} else {
			UndoImport(step);
			status = B_NO_MEMORY;
		}
	}
	delete step;
	if (status != B_OK) {
		tell(
		    B_TRANSLATE("Import"),
		    format(B_TRANSLATE("Nothing was imported from %s: there is not enough memory."), path));
		return status;
	}
	if (merge.CountChanges() > 0)
		StateChanged();

	int32 rows = importer.CountRows();
	int32 marked = merge.CountConflicts() / 2;
	int32 added = merge.CountChanges() - marked;
	BString text("");
	char* counts = format(B_TRANSLATE("%d entries read from %s (%s): %d new, %d already there."),
	                      (int)rows, path, WnImportFormat::KindName(importer.Kind()), (int)added,
	                      (int)(rows - merge.CountChanges()));
	if (counts != NULL)
		text += counts;
	free(counts);
	if (marked > 0) {
		char* kept = format(B_TRANSLATE("\n\n%d differ from the entry of their name and were "
		                                "kept beside it:"),
		                    (int)marked);
		if (kept != NULL)
			text += kept;
		free(kept);
		for (int32 i = 1; i < merge.CountConflicts() && i < 2 * kNamesTold; i += 2) {
			text += "\n";
			text += merge.ConflictAt(i);
		}
		if (marked > kNamesTold) {
			char* more = format(B_TRANSLATE("\n…and %d more"), (int)(marked - kNamesTold));
			if (more != NULL)
				text += more;
			free(more);
		}
	}
	tell(B_TRANSLATE("Import"), strdup(text.String()));
	return B_OK;
}

status_t WnEntryWindow::MergeImported(WnEntryMerge& merge, WnEntryCollection& imported,
                                      const char* marker)
{
	// As MergeEntries, but the entries the list lacks are moved out of the import's own list.
	WnEntryItem* selected = CurrentEntryItem();
	char* name = selected != NULL && selected->Text() != NULL ? strdup(selected->Text()) : NULL;
	status_t status = merge.MergeCopyTaking(*fEntries, imported, marker);
	if (status == B_OK && merge.CountChanges() > 0) {
		SynchronizeEntryItems();
		if (name != NULL && EntryItemNamed(name) != NULL)
			SelectEntryNamed(name);
		else if (fEntryList != NULL)
			fEntryList->DeselectAll();
		EntrySelected();
	}
	free(name);
	return status;
}

void WnEntryWindow::UndoImport(BMessage* step)
{
	// From the last name back, which the list removes at least cost.
	const char* name;
	int32 count = 0;
	while (step->FindString("name", count, &name) == B_OK)
		count++;
	bool removed = false;
	for (int32 i = count - 1; i >= 0; i--) {
		if (step->FindString("name", i, &name) == B_OK && fEntries->RemoveEntry(name) == B_OK)
			removed = true;
	}
	SynchronizeEntryItems();
	EntrySelected();
	if (removed)
		StateChanged();
}

void WnEntryWindow::AskExport()
{
	BAlert* alert = new (std::nothrow) BAlert(
	    B_TRANSLATE("Export"),
	    B_TRANSLATE("The exported file will hold every entry with its user name and "
	                "password as plain text. It is not protected: anyone who can read the "
	                "file can read your passwords.\n\nExport anyway?"),
	    B_TRANSLATE("Cancel"), B_TRANSLATE("Export…"), NULL, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	if (alert == NULL)
		return;
	alert->SetShortcut(0, B_ESCAPE);
	// The invoker owns its message.
	BMessage* message = new (std::nothrow) BMessage(kExportConfirmed);
	BInvoker* invoker = message != NULL ? new (std::nothrow) BInvoker(message, this) : NULL;
	if (invoker == NULL) {
		delete message;
		delete alert;
		return;
	}
	alert->Go(invoker);
}

void WnEntryWindow::ExportConfirmed(BMessage* message)
{
	int32 which = -1;
	if (message->FindInt32("which", &which) != B_OK || which != kExportButton)
		return;
	if (fExportPanel == NULL) {
		BMessenger target(this);
		BMessage chosen(kExportChosen);
		fExportPanel =
		    new (std::nothrow) BFilePanel(B_SAVE_PANEL, &target, NULL, 0, false, &chosen);
		if (fExportPanel == NULL)
			return;
		fExportPanel->SetSaveText(B_TRANSLATE("Wrennick logins.csv"));
	}
	fExportPanel->Show();
}

void WnEntryWindow::ExportChosen(BMessage* message)
{
	entry_ref directory;
	const char* name = NULL;
	if (fEntries == NULL || message->FindRef("directory", &directory) != B_OK ||
	    message->FindString("name", &name) != B_OK)
		return;
	BPath folder(&directory);
	BMallocIO* data = new (std::nothrow) BMallocIO();
	status_t status = data != NULL ? WnExporter::Write(*fEntries, data) : B_NO_MEMORY;
	int32 count = 0;
	while (fEntries->EntryAt(count) != NULL)
		count++;
	// The application writes it, as it writes the state.
	BMessage request(WnApplication::kExport);
	if (status == B_OK && folder.InitCheck() == B_OK &&
	    request.AddString("directory", folder.Path()) == B_OK &&
	    request.AddString("name", name) == B_OK && request.AddInt32("count", count) == B_OK &&
	    request.AddPointer("data", data) == B_OK && be_app != NULL &&
	    be_app->PostMessage(&request) == B_OK)
		return;
	delete data;
	tell(B_TRANSLATE("Export"), format(B_TRANSLATE("Nothing was exported: %s."),
	                                   strstatus(status != B_OK ? status : B_NO_MEMORY)));
}
