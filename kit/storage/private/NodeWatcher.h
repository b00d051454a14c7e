#ifndef _NODE_WATCHER_H
#define _NODE_WATCHER_H

// Kit-private: the node monitor's inside. One inotify instance and one thread for the whole
// process: the thread reads inotify's events, turns them into B_NODE_MONITOR messages and
// posts them by messenger. It never takes a looper's lock and never waits for a looper.
//
// inotify watches by path, while the platform watches nodes: GetNodeRef tells this object the
// path the node has at that moment, and watch_node looks the node up there, checking that the
// path still names that very node.

#include <Messenger.h>
#include <NodeMonitor.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class BMessage;

class NodeWatcher
{
public:
	// The one of the process; never destroyed, so nothing depends on the order of static
	// destruction.
	static NodeWatcher& Default();

	// Remembers that the node is at path (absolute), for a later Watch. Only the latest few
	// nodes are kept.
	void Learn(const node_ref& ref, const char* path);

	// watch_node and stop_watching. The thread starts with the first watch.
	status_t Watch(const node_ref& ref, uint32 flags, const BMessenger& target);
	status_t StopWatching(const BMessenger& target);

	// Ends the thread and forgets every watch: the application is going. A later Watch starts
	// again from nothing.
	void Stop();
	bool IsRunning();
	// The nodes watched for someone, for the kit's tests.
	size_t CountNodes();

private:
	struct Watcher
	{
		BMessenger target;
		uint32 flags;
	};
	struct Record
	{
		node_ref ref;
		std::string path;
		int wd = -1;
		uint32 mask = 0; // what the kernel watches: never less than the watchers' flags ask
		std::vector<Watcher> watchers;
	};
	// A rename's first half, waiting for its second.
	struct PendingMove
	{
		bool waiting = false;
		uint32 cookie = 0;
		int wd = -1;
		std::string name;
	};

	NodeWatcher();

	status_t Start();
	status_t AddWatch(Record* record, uint32 flags);
	void Forget(Record* record);
	void RemoveTarget(const BMessenger& target);

	void Loop(int inotifyFd, int stopFd);
	void Handle(int wd, uint32 mask, uint32 cookie, const char* name);
	void FlushPendingMove();
	void Overflowed();

	// Sends message to every watcher of the record with one of flags. Targets that are gone
	// are noted, and dropped by DropGoneTargets once the events read are handled.
	void Send(const Record* record, uint32 flags, BMessage* message);
	void SendTo(const BMessenger& target, BMessage* message);
	// A move between two watched directories, or into (from NULL) or out of (to NULL) sight.
	void SendMove(const Record* from, const Record* to, const char* fromName, const char* name);
	void DropGoneTargets();
	Record* RecordFor(int wd);
	// The node of an entry of the directory, as it is now; false when there is none.
	bool ChildRef(const Record* directory, const char* name, node_ref* ref) const;

	// Watch, StopWatching and Stop, one at a time; the thread never takes it, so Stop may join
	// the thread while holding it.
	std::mutex fLifeMutex;
	// The records and the pending move, shared with the thread. Messages are posted under it,
	// so that nothing is sent to a target once StopWatching has returned.
	std::mutex fMutex;
	std::map<node_ref, Record> fRecords;
	std::map<int, node_ref> fByWd;
	std::vector<BMessenger> fGone;
	PendingMove fPending;
	int fInotifyFd;
	int fStopFd;
	std::thread fThread;

	std::mutex fLearnMutex;
	struct Learned
	{
		node_ref ref;
		std::string path;
	};
	std::deque<Learned> fLearned; // the latest nodes, the newest last
};

#endif
