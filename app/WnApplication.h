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
class WnEntryWindow;
class WnReadReport;
class WnSealKey;
class WnStateDocument;
struct WnSealParameters;
class WnWipingIO;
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
	// Whether the state is protected by a passphrase now (read by the main window's menus).
	bool IsSealed() const { return fSealed; }

	// Messages of the program's windows to the application. Each with a key carries it as the
	// pointer "key" (a WnSealKey*), which the application then owns.
	enum
	{
		kUnlock = 'unLk',           // the unlock window's key for the state
		kUnlockCancel = 'unCn',     // the unlock window was closed without a key
		kProtect = 'prtK',          // a new key: the state is saved sealed with it at once
		kRemoveProtection = 'rmPr', // the key typed to remove the protection
		kAskProtect = 'askP',       // File menu: open the dialogs
		kAskChange = 'askC',
		kAskRemove = 'askR',
		kLock = 'lock',
		kAskForget = 'fgtK', // File menu: the key kept in the keyring goes
		// The main window's export: "data" (a BMallocIO*, which the application then owns) is
		// written to "name" in the folder "directory", as the state is, and the user told.
		kExport = 'expW',
	};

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
	// B_NO_INIT when the state is sealed and no key is held: the header's parameters are then
	// kept for the unlock. B_PERMISSION_DENIED when the key held does not open it. Either way
	// nothing was read or changed. B_OK otherwise, whatever was found.
	status_t ReadState();
	void ReadWindowState(WnXmlStreamI& stream, string_vec& keys, string_vec& values);

private:
	// The state file's name in the settings folder.
	static constexpr const char* kStateLeaf = "state";
	// A save found the state file changed by someone else since it was last read or written,
	// or still changing: it merges first.
	static const status_t kChangedOutside = B_BUSY;
	// A sealed version that the key held does not open: damaged, not ours, or sealed with
	// another passphrase.
	static const status_t kCannotOpen = B_MISMATCHED_VALUES;
	// Messages of the application's own.
	enum
	{
		kCheckState = 'ckSt', // the folder has been quiet since a change was noticed
		kIdleCheck = 'idCk',  // time to see whether the user has been away long enough
	};
	// A sealed state locks after this long without input.
	static const bigtime_t kIdleLockDelay = 5 * 60 * 1000000LL;

	// The sealed state (WnApplicationSeal.cpp).
	// What the constructor does once the state can be read.
	void StartWithState();
	// At where (the locked main window's place), or where the window puts itself.
	void ShowUnlockWin(const char* title, uint32 what, const BPoint* where = NULL);
	void KeyTyped(BMessage* message, uint32 what);
	void Protect(WnSealKey* key);
	void RemoveProtection(WnSealKey* key);
	void LockState();
	void StartIdleWatch();
	// The desktop session locking locks a sealed state too.
	void WatchSessionLock();
	// The desktop keyring: a key kept there opens the state without a question (true once the
	// state is read with it); one that does not open it is removed.
	bool UnlockFromKeyring();
	void RememberKey();
	void ForgetKey();
	void CheckIdle();
	// *frame (when given): where the main window was, left as it is without one.
	void CloseEntryWin(BRect* frame = NULL);
	// The plain document of a version read whole: plain bytes as they are, sealed ones opened
	// with the key held. *plain is NULL for a plain version; the caller deletes it.
	status_t OpenVersion(const BMallocIO* bytes, WnWipingIO** plain) const;
	void CannotOpen(const BPath& path);
	void CannotRead(const BPath& path, status_t status);
	// Reads a sealed state file (bytes: it whole), opened with the key held.
	status_t ReadSealed(BFile* file, const BPath& path, BMallocIO* bytes);
	// Its entries, parsed while the file is opened: the main window they make is shown only
	// once the whole file has been found sound, and goes otherwise. The opening's status.
	status_t ReadSealedEntries(const BMallocIO* bytes, WnReadReport* report);
	void HoldWindow(WnEntryWindow* window);
	static void DropWindow(WnEntryWindow* window);

	// Where every main window starts, before a stored frame moves it.
	static BRect EntryWindowFrame() { return BRect(80, 80, 440, 380); }

	// The settings folder ("Hollowfen/Wrennick" in the user's settings), made when missing.
	status_t SettingsFolder(BPath* folder);
	status_t SettingsPath(const char* fileName, BPath* path);
	status_t ShareWindows(WnStateDocument& document);
	status_t ReplaceStateFile(const WnStateDocument& document);
	// The export (WnApplicationExchange.cpp).
	void ExportFile(BMessage* message);
	void RemoveLeftOvers(BDirectory& dir, const char* prefix);
	status_t WriteStateFile(const BPath& folder, const BPath& target, const char* prefix,
	                        const WnStateDocument& document);
	static status_t WriteDocument(const WnStateDocument& document, BPositionIO* io);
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
	// The key of a sealed state; NULL for a plain one.
	WnSealKey* fKey;
	std::atomic<bool> fSealed;
	// The state was read and is shown: false while a sealed state waits for its key (at start,
	// or locked), when nothing may be saved.
	bool fStateRead;
	// The parameters of the sealed state waiting for its key.
	WnSealParameters* fWaitingParameters;
	BMessenger fUnlockMessenger;
	// The idle lock's delay (shortened for tests by WRENNICK_TEST_IDLE_LOCK_MS), and the
	// timer that looks at the time since the last input.
	bigtime_t fIdleDelay;
	BMessageRunner* fIdleRunner;
	bool fWatchingSessionLock;
	// While a sealed state is read, its main window is held back here instead of shown.
	bool fHoldingWindows;
	WnEntryWindow* fHeldWindow;
	// Conflict copies merged, removed once a save has put what they held in the state.
	string_vec fCopiesTaken;
	// Damaged conflict copies, left where they are and not taken in again.
	string_vec fCopiesKept;
};

#endif
