#include "NodeWatcher.h"

#include <Message.h>

#include "StorageErrors.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace {

// How many nodes GetNodeRef remembers the path of: enough for a program's few watched nodes,
// asked again after each replacement, without growing with every node it ever looked at.
const size_t kLearnedNodes = 64;
// How long the first half of a rename that ends a read waits for its second half. The kernel
// queues the two one right after the other; this is room for a busy machine.
const int kMoveWaitMs = 10;
const size_t kReadSize = 64 * 1024;

const uint32 kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
const uint32 kStatEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;

// Every field a B_STAT_CHANGED can name; IN_ATTRIB does not say which of them changed.
const int32 kAttribFields = B_STAT_MODE | B_STAT_UID | B_STAT_GID | B_STAT_ACCESS_TIME |
                            B_STAT_MODIFICATION_TIME | B_STAT_CHANGE_TIME;
const int32 kAllFields = kAttribFields | B_STAT_SIZE;

uint32 MaskFor(uint32 flags)
{
	uint32 mask = 0;
	if (flags & B_WATCH_NAME)
		mask |= IN_MOVE_SELF | IN_DELETE_SELF;
	if (flags & B_WATCH_STAT)
		mask |= kStatEvents;
	if (flags & B_WATCH_ATTR)
		mask |= IN_ATTRIB;
	if (flags & B_WATCH_DIRECTORY)
		mask |= kEntryEvents;
	return mask;
}

// The kernel's device numbers have 32 bits; the messages carry them as the platform does.
int32 DeviceField(dev_t device)
{
	return (int32)(uint32)device;
}

void StartMessage(BMessage* message, int32 opcode, dev_t device)
{
	message->AddInt32("opcode", opcode);
	message->AddInt32("device", DeviceField(device));
}

void AddNode(BMessage* message, const char* name, ino_t node)
{
	message->AddInt64(name, (int64)node);
}

void AddUnique(std::vector<BMessenger>* targets, const BMessenger& target)
{
	if (std::find(targets->begin(), targets->end(), target) == targets->end())
		targets->push_back(target);
}

} // namespace

NodeWatcher& NodeWatcher::Default()
{
	// In storage of its own, never destroyed: nothing to allocate, nothing to fail.
	alignas(NodeWatcher) static unsigned char storage[sizeof(NodeWatcher)];
	static NodeWatcher* watcher = new (storage) NodeWatcher;
	return *watcher;
}

NodeWatcher::NodeWatcher() : fInotifyFd(-1), fStopFd(-1) {}

// #pragma mark - paths

void NodeWatcher::Learn(const node_ref& ref, const char* path)
{
	if (path == NULL || path[0] != '/')
		return;
	std::lock_guard<std::mutex> guard(fLearnMutex);
	// Newest last; a node asked again is new again, whatever it was learned as before (its
	// number may have been another node's, since gone).
	for (auto it = fLearned.begin(); it != fLearned.end(); ++it) {
		if (it->ref == ref) {
			fLearned.erase(it);
			break;
		}
	}
	if (fLearned.size() >= kLearnedNodes)
		fLearned.pop_front();
	fLearned.push_back(Learned{ref, path});
}

// #pragma mark - watching

status_t NodeWatcher::Watch(const node_ref& ref, uint32 flags, const BMessenger& target)
{
	if ((flags & ~(uint32)B_WATCH_ALL) != 0)
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> life(fLifeMutex);
	if (flags == B_STOP_WATCHING) {
		std::lock_guard<std::mutex> guard(fMutex);
		auto found = fRecords.find(ref);
		if (found == fRecords.end())
			return B_OK;
		// The kernel's mask stays as wide as it was: events are sorted by each watcher's flags.
		std::vector<Watcher>& watchers = found->second.watchers;
		watchers.erase(std::remove_if(watchers.begin(), watchers.end(),
		                              [&target](const Watcher& w) { return w.target == target; }),
		               watchers.end());
		if (watchers.empty())
			Forget(&found->second);
		return B_OK;
	}
	if (!target.IsValid())
		return B_BAD_VALUE;

	// The path learned last is the freshest: a watched node may have moved since.
	std::string path;
	{
		std::lock_guard<std::mutex> guard(fLearnMutex);
		for (const Learned& learned : fLearned) {
			if (learned.ref == ref)
				path = learned.path;
		}
	}
	if (path.empty()) {
		std::lock_guard<std::mutex> guard(fMutex);
		if (fRecords.find(ref) == fRecords.end())
			return B_ENTRY_NOT_FOUND;
	}
	status_t status = Start();
	if (status != B_OK)
		return status;

	std::lock_guard<std::mutex> guard(fMutex);
	auto found = fRecords.find(ref);
	bool isNew = found == fRecords.end();
	if (isNew && path.empty())
		return B_ENTRY_NOT_FOUND;
	Record& record = isNew ? fRecords[ref] : found->second;
	if (isNew)
		record.ref = ref;
	if (!path.empty())
		record.path = path;

	uint32 all = flags;
	for (const Watcher& watcher : record.watchers) {
		if (watcher.target != target)
			all |= watcher.flags;
	}
	if (record.wd < 0 || (MaskFor(all) & ~record.mask) != 0) {
		status = AddWatch(&record, all);
		if (status != B_OK) {
			if (isNew)
				fRecords.erase(ref);
			return status;
		}
	}
	for (Watcher& watcher : record.watchers) {
		if (watcher.target == target) {
			watcher.flags = flags;
			return B_OK;
		}
	}
	record.watchers.push_back(Watcher{target, flags});
	return B_OK;
}

status_t NodeWatcher::StopWatching(const BMessenger& target)
{
	std::lock_guard<std::mutex> life(fLifeMutex);
	std::lock_guard<std::mutex> guard(fMutex);
	RemoveTarget(target);
	return B_OK;
}

status_t NodeWatcher::AddWatch(Record* record, uint32 flags)
{
	// Opened without being read, and checked to be the very node: the path may name another
	// one by now (a replaced file).
	int fd;
	do
		fd = open(record->path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
	while (fd < 0 && errno == EINTR);
	if (fd < 0)
		return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? B_ENTRY_NOT_FOUND
		                                                             : status_for_errno(errno);
	struct stat info;
	status_t status = B_OK;
	if (fstat(fd, &info) != 0)
		status = status_for_errno(errno);
	else if (node_ref(info.st_dev, info.st_ino) != record->ref)
		status = B_ENTRY_NOT_FOUND;
	else if (S_ISLNK(info.st_mode))
		status = B_UNSUPPORTED; // the descriptor's path would lead through the link
	else if ((flags & B_WATCH_DIRECTORY) != 0 && !S_ISDIR(info.st_mode))
		status = B_NOT_A_DIRECTORY;
	if (status != B_OK) {
		close(fd);
		return status;
	}

	// Through the descriptor, inotify watches exactly the node just checked. The kernel keeps
	// one watch per node and replaces its mask, so the mask is always that of every watcher.
	char through[64];
	snprintf(through, sizeof(through), "/proc/self/fd/%d", fd);
	uint32 mask = record->mask | MaskFor(flags);
	int wd = inotify_add_watch(fInotifyFd, through, mask);
	int error = errno;
	close(fd);
	if (wd < 0)
		return error == ENOSPC ? B_NO_MEMORY : status_for_errno(error); // ENOSPC: the user's limit
	if (record->wd >= 0 && record->wd != wd)
		fByWd.erase(record->wd);
	record->wd = wd;
	record->mask = mask;
	fByWd[wd] = record->ref;
	return B_OK;
}

void NodeWatcher::Forget(Record* record)
{
	if (record->wd >= 0) {
		// Events still queued for it find no record and are dropped.
		inotify_rm_watch(fInotifyFd, record->wd);
		fByWd.erase(record->wd);
	}
	fRecords.erase(record->ref);
}

void NodeWatcher::RemoveTarget(const BMessenger& target)
{
	for (auto it = fRecords.begin(); it != fRecords.end();) {
		Record& record = it->second;
		++it;
		std::vector<Watcher>& watchers = record.watchers;
		watchers.erase(std::remove_if(watchers.begin(), watchers.end(),
		                              [&target](const Watcher& w) { return w.target == target; }),
		               watchers.end());
		if (watchers.empty())
			Forget(&record);
	}
}

// #pragma mark - the thread

status_t NodeWatcher::Start()
{
	if (fThread.joinable())
		return B_OK;
	int inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	if (inotifyFd < 0)
		return status_for_errno(errno);
	fStopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
	if (fStopFd < 0) {
		status_t status = status_for_errno(errno);
		close(inotifyFd);
		return status;
	}
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fInotifyFd = inotifyFd;
	}
	int stopFd = fStopFd;
	fThread = std::thread([this, inotifyFd, stopFd] { Loop(inotifyFd, stopFd); });
	return B_OK;
}

void NodeWatcher::Stop()
{
	std::lock_guard<std::mutex> life(fLifeMutex);
	if (!fThread.joinable())
		return;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fRecords.clear();
		fByWd.clear();
		fGone.clear();
		fPending = PendingMove();
	}
	uint64_t one = 1;
	ssize_t ignored = write(fStopFd, &one, sizeof(one));
	(void)ignored;
	fThread.join();
	close(fStopFd);
	fStopFd = -1;
	std::lock_guard<std::mutex> guard(fMutex);
	close(fInotifyFd);
	fInotifyFd = -1;
}

bool NodeWatcher::IsRunning()
{
	std::lock_guard<std::mutex> life(fLifeMutex);
	return fThread.joinable();
}

size_t NodeWatcher::CountNodes()
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fRecords.size();
}

void NodeWatcher::Loop(int inotifyFd, int stopFd)
{
	std::vector<char> buffer(kReadSize);
	for (;;) {
		int timeout;
		{
			std::lock_guard<std::mutex> guard(fMutex);
			timeout = fPending.waiting ? kMoveWaitMs : -1;
		}
		struct pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
		int ready = poll(fds, 2, timeout);
		if (ready < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		if (fds[1].revents != 0)
			return;
		if (ready == 0) {
			std::lock_guard<std::mutex> guard(fMutex);
			FlushPendingMove();
			DropGoneTargets();
			continue;
		}
		ssize_t length = read(inotifyFd, buffer.data(), buffer.size());
		if (length < 0) {
			if (errno == EINTR || errno == EAGAIN)
				continue;
			return;
		}
		std::lock_guard<std::mutex> guard(fMutex);
		const char* at = buffer.data();
		const char* end = at + length;
		while (at + sizeof(struct inotify_event) <= end) {
			struct inotify_event event;
			memcpy(&event, at, sizeof(event));
			const char* name = event.len > 0 ? at + sizeof(event) : NULL;
			Handle(event.wd, event.mask, event.cookie,
			       name != NULL && name[0] != '\0' ? name : NULL);
			at += sizeof(event) + event.len;
		}
		DropGoneTargets();
	}
}

void NodeWatcher::Handle(int wd, uint32 mask, uint32 cookie, const char* name)
{
	if (mask & IN_Q_OVERFLOW) {
		FlushPendingMove();
		Overflowed();
		return;
	}
	// A rename's halves come one right after the other; anything else in between means the
	// first half moved out of sight.
	if (fPending.waiting) {
		if ((mask & IN_MOVED_TO) != 0 && cookie == fPending.cookie && name != NULL) {
			PendingMove from = fPending;
			fPending = PendingMove();
			SendMove(RecordFor(from.wd), RecordFor(wd), from.name.c_str(), name);
			return;
		}
		FlushPendingMove();
	}

	Record* record = RecordFor(wd);
	if (record == NULL)
		return;
	if (mask & IN_IGNORED) {
		// The kernel dropped the watch itself: the node is gone, or its file system.
		fByWd.erase(wd);
		fRecords.erase(record->ref);
		return;
	}
	BMessage message(B_NODE_MONITOR);
	if (name != NULL) {
		// An entry of a watched directory; the stat changes of its entries are not ours to say.
		if (mask & IN_MOVED_FROM) {
			fPending.waiting = true;
			fPending.cookie = cookie;
			fPending.wd = wd;
			fPending.name = name;
		} else if (mask & (IN_CREATE | IN_MOVED_TO)) {
			SendMove(NULL, record, NULL, name);
		} else if (mask & IN_DELETE) {
			StartMessage(&message, B_ENTRY_REMOVED, record->ref.device);
			AddNode(&message, "directory", record->ref.node);
			message.AddString("name", name);
			Send(record, B_WATCH_DIRECTORY, &message);
		}
		return;
	}

	if (mask & kStatEvents) {
		int32 fields = kAttribFields;
		if (mask & IN_MODIFY)
			fields = B_STAT_SIZE | B_STAT_MODIFICATION_TIME | B_STAT_INTERIM_UPDATE;
		else if (mask & IN_CLOSE_WRITE)
			fields = B_STAT_SIZE | B_STAT_MODIFICATION_TIME;
		StartMessage(&message, B_STAT_CHANGED, record->ref.device);
		AddNode(&message, "node", record->ref.node);
		message.AddInt32("fields", fields);
		Send(record, B_WATCH_STAT, &message);
	}
	if (mask & IN_ATTRIB) {
		message.MakeEmpty();
		StartMessage(&message, B_ATTR_CHANGED, record->ref.device);
		AddNode(&message, "node", record->ref.node);
		Send(record, B_WATCH_ATTR, &message);
	}
	if (mask & (IN_MOVE_SELF | IN_DELETE_SELF)) {
		// inotify says neither where the node went nor from which directory.
		message.MakeEmpty();
		StartMessage(&message, (mask & IN_MOVE_SELF) ? B_ENTRY_MOVED : B_ENTRY_REMOVED,
		             record->ref.device);
		AddNode(&message, "node", record->ref.node);
		Send(record, B_WATCH_NAME, &message);
	}
}

void NodeWatcher::FlushPendingMove()
{
	if (!fPending.waiting)
		return;
	PendingMove from = fPending;
	fPending = PendingMove();
	SendMove(RecordFor(from.wd), NULL, from.name.c_str(), NULL);
}

void NodeWatcher::SendMove(const Record* from, const Record* to, const char* fromName,
                           const char* name)
{
	BMessage message(B_NODE_MONITOR);
	if (from != NULL && to != NULL) {
		StartMessage(&message, B_ENTRY_MOVED, to->ref.device);
		AddNode(&message, "from directory", from->ref.node);
		AddNode(&message, "to directory", to->ref.node);
		message.AddString("from name", fromName);
		message.AddString("name", name);
		node_ref moved;
		if (ChildRef(to, name, &moved))
			AddNode(&message, "node", moved.node);
		std::vector<BMessenger> targets;
		for (const Record* record : {from, to}) {
			for (const Watcher& watcher : record->watchers) {
				if (watcher.flags & B_WATCH_DIRECTORY)
					AddUnique(&targets, watcher.target);
			}
		}
		for (const BMessenger& target : targets)
			SendTo(target, &message);
	} else if (to != NULL) {
		// Into sight: as far as the directory's watchers can tell, a new entry.
		StartMessage(&message, B_ENTRY_CREATED, to->ref.device);
		AddNode(&message, "directory", to->ref.node);
		message.AddString("name", name);
		node_ref created;
		if (ChildRef(to, name, &created))
			AddNode(&message, "node", created.node);
		Send(to, B_WATCH_DIRECTORY, &message);
	} else if (from != NULL) {
		StartMessage(&message, B_ENTRY_REMOVED, from->ref.device);
		AddNode(&message, "directory", from->ref.node);
		message.AddString("name", fromName);
		Send(from, B_WATCH_DIRECTORY, &message);
	}
}

void NodeWatcher::Overflowed()
{
	BMessage message(B_NODE_MONITOR);
	for (const auto& found : fRecords) {
		const Record& record = found.second;
		message.MakeEmpty();
		StartMessage(&message, B_STAT_CHANGED, record.ref.device);
		AddNode(&message, "node", record.ref.node);
		message.AddInt32("fields", kAllFields);
		Send(&record, B_WATCH_ALL, &message);
	}
}

void NodeWatcher::Send(const Record* record, uint32 flags, BMessage* message)
{
	for (const Watcher& watcher : record->watchers) {
		if (watcher.flags & flags)
			SendTo(watcher.target, message);
	}
}

void NodeWatcher::SendTo(const BMessenger& target, BMessage* message)
{
	if (target.SendMessage(message) == B_BAD_PORT_ID)
		AddUnique(&fGone, target);
}

void NodeWatcher::DropGoneTargets()
{
	for (const BMessenger& target : fGone)
		RemoveTarget(target);
	fGone.clear();
}

NodeWatcher::Record* NodeWatcher::RecordFor(int wd)
{
	auto ref = fByWd.find(wd);
	if (ref == fByWd.end())
		return NULL;
	auto record = fRecords.find(ref->second);
	return record != fRecords.end() ? &record->second : NULL;
}

bool NodeWatcher::ChildRef(const Record* directory, const char* name, node_ref* ref) const
{
	std::string path = directory->path + "/" + name;
	struct stat info;
	if (lstat(path.c_str(), &info) != 0)
		return false;
	*ref = node_ref(info.st_dev, info.st_ino);
	return true;
}
