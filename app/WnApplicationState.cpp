// The settings folder and the state file of WnApplication.

#include "WnApplication.h"

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <NodeInfo.h>
#include <Path.h>
#include <Window.h>

#include "WnEntryWindow.h"
#include "WnWindow.h"
#include "WnXmlStream.h"

#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* const kCompanyFolder = "Hollowfen";
static const char* const kProgramFolder = "Wrennick";
static const char* const kStateFile = "state";
// The document goes here first, so that "state" is replaced only by a complete one.
static const char* const kTempStateFile = "state.tmp";
static const char* const kStateType = "text/plain";

// Creates the directory name inside dir unless it holds one already.
static bool MakeFolder(BDirectory& dir, const char* name)
{
	if (dir.Contains(name, B_DIRECTORY_NODE))
		return true;
	return dir.CreateDirectory(name, NULL) == B_OK;
}

bool WnApplication::VerifySettingsDirectory()
{
	BPath settings;
	if (find_directory(B_USER_SETTINGS_DIRECTORY, &settings, false, NULL) != B_OK)
		return false;
	BDirectory settingsDir(settings.Path());
	if (settingsDir.InitCheck() != B_OK || !MakeFolder(settingsDir, kCompanyFolder))
		return false;

	BPath company(settings.Path(), kCompanyFolder);
	if (company.InitCheck() != B_OK)
		return false;
	BDirectory companyDir(company.Path());
	if (companyDir.InitCheck() != B_OK || !MakeFolder(companyDir, kProgramFolder))
		return false;

	BPath program(company.Path(), kProgramFolder);
	return program.InitCheck() == B_OK;
}

status_t WnApplication::SettingsPath(const char* fileName, BPath* path)
{
	BPath settings;
	if (find_directory(B_USER_SETTINGS_DIRECTORY, &settings, false, NULL) != B_OK)
		return B_ERROR;

	const char* format = "%s/%s/%s/%s";
	int length =
	    snprintf(NULL, 0, format, settings.Path(), kCompanyFolder, kProgramFolder, fileName);
	if (length < 0)
		return B_ERROR;
	char* full = (char*)malloc(length + 1);
	if (full == NULL)
		return B_NO_MEMORY;
	snprintf(full, length + 1, format, settings.Path(), kCompanyFolder, kProgramFolder, fileName);
	status_t status = path->SetTo(full, NULL, false);
	free(full);
	return status;
}

BFile* WnApplication::SettingsFile(uint32 openMode, const char* fileName, const char* mimeType)
{
	if (!VerifySettingsDirectory())
		return NULL;
	BPath path;
	if (SettingsPath(fileName, &path) != B_OK)
		return NULL;

	BFile* file = new (std::nothrow) BFile(path.Path(), openMode);
	if (file == NULL)
		return NULL;
	if (file->InitCheck() != B_OK) {
		delete file;
		return NULL;
	}
	if ((openMode & B_CREATE_FILE) != 0) {
		// A file system without attributes just keeps no type.
		BNodeInfo info(file);
		info.SetType(mimeType);
	}
	return file;
}

status_t WnApplication::SaveState()
{
	BFile* file =
	    SettingsFile(B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE, kTempStateFile, kStateType);
	if (file == NULL)
		return -1;

	// The state holds passwords. A temporary file left by a killed run is reused, so it is
	// made owner-only here too; one that cannot be is not published.
	bool whole = file->SetPermissions(0600) == B_OK;
	if (whole)
		whole = WriteDocument(file);
	// The file remembers a failed write: Sync fails then, as it does when the data cannot be
	// put on the disk.
	if (file->Sync() != B_OK)
		whole = false;
	delete file;

	BPath tempPath;
	BPath statePath;
	if (SettingsPath(kTempStateFile, &tempPath) != B_OK)
		return -1;
	BEntry temp(tempPath.Path());
	if (whole && SettingsPath(kStateFile, &statePath) == B_OK &&
	    temp.Rename(statePath.Path(), true) == B_OK)
		return 0;
	temp.Remove();
	return -1;
}

// The State element with every window that stores its state; true when all of it was
// written.
bool WnApplication::WriteDocument(BFile* file)
{
	WnXmlStream stream(file);
	if (stream.InitCheck() != B_OK)
		return false;

	// The vectors lend constant texts; only their storage is the vectors' own.
	string_vec keys;
	string_vec values;
	if (keys.Append((char*)"version") != B_OK || values.Append((char*)"1.0") != B_OK) {
		keys.MakeEmpty();
		values.MakeEmpty();
		return false;
	}
	int32 result = stream.WriteStartTag("State", &keys, &values);
	keys.MakeEmpty();
	values.MakeEmpty();
	if (result <= 0)
		return false;

	bool whole = true;
	stream.WriteCR();
	stream.PushTab();
	for (int32 i = 0;; i++) {
		BWindow* window = WindowAt(i);
		if (window == NULL)
			break;
		// A window that cannot be locked is closing; it is passed over.
		if (!window->Lock())
			continue;
		WnWindowStateI* stateWindow = dynamic_cast<WnWindowStateI*>(window);
		if (stateWindow != NULL && stateWindow->WriteState(stream) != 0)
			whole = false;
		window->Unlock();
	}
	stream.PopTab();
	if (stream.WriteEndTag("State") <= 0)
		whole = false;
	return whole;
}

void WnApplication::ReadState()
{
	BFile* file = SettingsFile(B_READ_ONLY, kStateFile, kStateType);
	if (file == NULL)
		return;

	{
		WnXmlStream stream(file);
		string_vec keys;
		string_vec values;
		char* tag;
		while ((tag = stream.ReadNextTag(&keys, &values)) != NULL) {
			if (strcmp(tag, "Window") == 0)
				ReadWindowState(stream, keys, values);
			FreeVector(keys);
			FreeVector(values);
			free(tag);
		}
	}
	delete file;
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
	if (window == NULL)
		return;
	fEntryWinMessenger = BMessenger(window);
	WnWindowStateI* stateWindow = window;
	stateWindow->ReadState(stream, "Window", type);
	window->Show();
}
