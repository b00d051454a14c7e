#ifndef WN_APPLICATION_H
#define WN_APPLICATION_H

#include <Application.h>
#include <Messenger.h>
#include <NodeMonitor.h>
#include <Rect.h>

#include "string_vec.h"

#include <atomic>

class BDirectory;
class BFile;
class BMallocIO;
class BMessageRunner;
class BPath;
class BPositionIO;
class WnEntryMerge;
class WnReadReport;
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

	// From any thread, once the entries have changed: the whole state is saved soon, on this
	// application's thread. Changes made before that save begins cost no further save; one
	// made while it runs brings one more.
	void StateChanged();
	// What the program ends with: 0, or 1 when a quit that no one could answer (a signal, the
	// end of the session) could not save the state.
	int ExitStatus() const;

	// Where the state file is, found without creating anything.
	static status_t StateFilePath(BPath* path);

	// The state file.
	// B_OK when "state" (or the file it links to) was replaced by a completely written
	// document; otherwise the error, and the previous file is left as it was.
	status_t SaveState();
	void ReadState();
	void ReadWindowState(WnXmlStreamI& stream, string_vec& keys, string_vec& values);

private:
	// The state file's name in the settings folder.
	static constexpr const char* kStateLeaf = "state";
	// A save found the state file changed by someone else since it was last read or written,
	// or still changing: it merges first.
	static const status_t kChangedOutside = B_BUSY;
	// Messages of the application's own.
	enum
	{
		kCheckState = 'ckSt', // the folder has been quiet since a change was noticed
	};

	// Where every main window starts, before a stored frame moves it.
	static BRect EntryWindowFrame() { return BRect(80, 80, 440, 380); }

	// The settings folder ("Hollowfen/Wrennick" in the user's settings), made when missing.
	status_t SettingsFolder(BPath* folder);
	status_t SettingsPath(const char* fileName, BPath* path);
	bool WriteDocument(BPositionIO* stream);
	status_t ReplaceStateFile(const void* data, size_t length);
	void RemoveLeftOvers(BDirectory& dir, const char* prefix);
	status_t WriteTemporaryAndRename(const BPath& folder, const BPath& target, const char* prefix,
	                                 const void* data, size_t length);
	void RemoveKilledSaves(const BPath& path);
	void CheckWhatWasRead(BFile* file, const BPath& path, const WnReadReport& report);
	void TellShortage(const BPath& path);
	status_t FindKeptCopy(BFile* file, const BPath& path, BPath* copy, bool* found);
	status_t KeepCopy(BFile* file, const BPath& path, BPath* copy);
	void KeepStateFile(const char* why);
	void Notice(const char* title, char* text);
	void TellNotice();
	void SaveFailed(status_t status);
	void AskToQuitUnsaved(status_t status);
	char* FailureText(status_t status);

	// A new string from a format, or NULL.
	static char* Format(const char* format, ...);
	// Shows a message that needs no answer, taking the text; false when it could not be shown.
	static bool Tell(const char* title, char* text);

	// Outside changes (WnApplicationSync.cpp).
	// The state file, where a link leads, and its folder.
	status_t StateTarget(BPath* target, BPath* folder);
	// The whole file; B_BUSY when it changed while it was read.
	status_t ReadWhole(const char* path, BMallocIO** bytes);
	bool IsBase(const BMallocIO* bytes) const;
	void SetBase(BMallocIO* bytes);
	// B_OK when the file at target is the version last read or written, or is gone.
	status_t CheckUnchanged(const BPath& target);
	void WatchState();
	static bool IsStateOrCopy(const char* leaf);
	void NodeChanged(BMessage* message);
	void PostponeCheck();
	void CheckState();
	status_t TakeInOutsideVersion(bool* merged);
	status_t MergeVersion(const BMallocIO* theirs, const BMallocIO* base, bool twoWay, bool* whole,
	                      int32* changes, char** conflicts, bool* keptOurs);
	static char* ConflictList(const WnEntryMerge& merge);
	static char* Marker();
	static void TellTwoVersions(char* names);
	int32 TakeInConflictCopies();
	void RemoveCopiesTaken();

	BMessenger fEntryWinMessenger;
	std::atomic<bool> fQuitting;
	// A save has been asked for and has not begun yet.
	std::atomic<bool> fSaveAsked;
	// The entries changed after the last save that succeeded began.
	std::atomic<bool> fChanged;
	// The failure the user was last told of; B_OK after a save that succeeded.
	status_t fToldFailure;
	// The file found at start must be left as it is, for the reason given (NULL when none
	// could be stored).
	bool fKeepFile;
	char* fKeepReason;
	// What start-up has to tell, once the main window is shown.
	const char* fNoticeTitle;
	char* fNoticeText;
	bool fAskingToQuit;
	bool fQuitUnsaved;
	int fExitStatus;
	// The state file's bytes as last read or written: the base of a merge, and what a save
	// expects to replace. NULL when there was no file.
	BMallocIO* fBase;
	// Puts the reading of a changed file off until its folder is quiet.
	BMessageRunner* fCheckRunner;
	bool fWatching;
	node_ref fFolderRef;
	bool fWatchingState;
	node_ref fStateRef;
	// A changed state file could not be read: nothing is saved over it until it can be.
	bool fOutsideUnreadable;
	// Conflict copies merged, removed once a save has put what they held in the state.
	string_vec fCopiesTaken;
	// Damaged conflict copies, left where they are and not taken in again.
	string_vec fCopiesKept;
};

#endif
