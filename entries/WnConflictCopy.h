#ifndef WN_CONFLICT_COPY_H
#define WN_CONFLICT_COPY_H

// The names sync tools give the copies they make when a file changed on two machines at once, so
// that the program can take in what such a copy holds instead of leaving it unread.
class WnConflictCopy
{
public:
	// True when leaf names a conflict copy of the file named stateLeaf, as one of these makes it:
	//   Syncthing            state.sync-conflict-YYYYMMDD-HHMMSS-DEVICE
	//   Nextcloud, ownCloud  state (conflicted copy YYYY-MM-DD HHMMSS)
	//   Dropbox              state (NAME's conflicted copy YYYY-MM-DD), maybe followed by " (2)"
	static bool IsCopyOf(const char* leaf, const char* stateLeaf);

private:
	static bool IsSyncthingCopy(const char* rest);
	static bool IsNextcloudCopy(const char* rest);
	static bool IsDropboxCopy(const char* rest);
};

#endif
