#ifndef WN_APPLICATION_H
#define WN_APPLICATION_H

#include <Application.h>
#include <Messenger.h>
#include <Rect.h>

#include "string_vec.h"

#include <atomic>

class BFile;
class BPath;
class WnXmlStreamI;

extern const char* WnAppSig;

// The application: restores the saved state at start, keeps one main window on screen, and
// saves the state before any window closes when it is asked to quit.
class WnApplication : public BApplication
{
public:
	WnApplication();
	virtual ~WnApplication();

	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();
	virtual void AboutRequested();
	// Read by the main window's thread while this one handles a quit request.
	virtual bool IsQuitting() const;

	void ShowEntryWin();

	// The settings folder and the state file.
	bool VerifySettingsDirectory();
	// A new open file in the settings folder (the caller deletes it), or NULL.
	BFile* SettingsFile(uint32 openMode, const char* fileName, const char* mimeType);
	// 0 when "state" was replaced by a completely written document, -1 otherwise (the previous
	// file is then left as it was).
	status_t SaveState();
	void ReadState();
	void ReadWindowState(WnXmlStreamI& stream, string_vec& keys, string_vec& values);

private:
	// Where every main window starts, before a stored frame moves it.
	static BRect EntryWindowFrame() { return BRect(80, 80, 440, 380); }

	status_t SettingsPath(const char* fileName, BPath* path);
	bool WriteDocument(BFile* file);

	BMessenger fEntryWinMessenger;
	std::atomic<bool> fQuitting;
};

#endif
