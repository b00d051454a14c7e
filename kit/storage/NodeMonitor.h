#ifndef _NODE_MONITOR_H
#define _NODE_MONITOR_H

#include <Messenger.h>
#include <SupportDefs.h>

// A node of the file system: its device and its number there. GetNodeRef of a BEntry or a
// BNode (a BFile, a BDirectory) gives one.
struct node_ref
{
	node_ref() : device(0), node(0) {}
	node_ref(dev_t device, ino_t node) : device(device), node(node) {}

	bool operator==(const node_ref& other) const
	{
		return device == other.device && node == other.node;
	}
	bool operator!=(const node_ref& other) const { return !(*this == other); }
	bool operator<(const node_ref& other) const
	{
		return device != other.device ? device < other.device : node < other.node;
	}

	dev_t device;
	ino_t node;
};

// The code of every message the node monitor sends.
enum
{
	B_NODE_MONITOR = 'NDMN',
};

// What watch_node watches of a node; combined with "|".
enum
{
	B_STOP_WATCHING = 0x00,
	B_WATCH_NAME = 0x01,      // the node's own entry is removed or moved
	B_WATCH_STAT = 0x02,      // its contents or its stat data change
	B_WATCH_ATTR = 0x04,      // its attributes change
	B_WATCH_DIRECTORY = 0x08, // a directory: entries appear in it, leave it, move in it
	B_WATCH_ALL = 0x0f,
};

// The "opcode" (int32) of a node monitor message.
enum
{
	B_ENTRY_CREATED = 1,
	B_ENTRY_REMOVED = 2,
	B_ENTRY_MOVED = 3,
	B_STAT_CHANGED = 4,
	B_ATTR_CHANGED = 5,
};

// The "fields" (int32) of a B_STAT_CHANGED message: what may have changed. An interim update
// says more of the same change is under way (a writer still has the file open).
enum
{
	B_STAT_MODE = 0x0001,
	B_STAT_UID = 0x0002,
	B_STAT_GID = 0x0004,
	B_STAT_SIZE = 0x0008,
	B_STAT_ACCESS_TIME = 0x0010,
	B_STAT_MODIFICATION_TIME = 0x0020,
	B_STAT_CHANGE_TIME = 0x0080,
	B_STAT_INTERIM_UPDATE = 0x1000,
};

// Starts, changes or stops (B_STOP_WATCHING) what target is told about the node: its flags
// for that node become flags. The messages (what == B_NODE_MONITOR) carry "opcode" and
// "device" (int32), and the node numbers as int64:
//   B_ENTRY_CREATED  "directory", "name", "node"
//   B_ENTRY_REMOVED  "directory", "name"; for B_WATCH_NAME on the node itself, "node" only
//   B_ENTRY_MOVED    "from directory", "to directory", "from name", "name" (the new one),
//                    "node"; for B_WATCH_NAME on the node itself, "node" only
//   B_STAT_CHANGED   "node", "fields"
//   B_ATTR_CHANGED   "node"
// A move into a watched directory from one that is not watched is a B_ENTRY_CREATED, a move
// out of it a B_ENTRY_REMOVED. "node" of a created or moved entry is left out when the entry
// was gone again by the time it was looked at. When the system has dropped events, every
// watched node gets a B_STAT_CHANGED with every field: whoever cares must look again.
//
// The system watches by path: the node must be one whose GetNodeRef was asked lately, while it
// had a path, and it must still be at that path (B_ENTRY_NOT_FOUND otherwise). The "node" of
// an entry in a watched directory is looked up by the directory's path as it was learned.
// Messages that cannot reach their target are dropped, and with the first of them the target
// stops watching anything. Nothing is sent to a target after stop_watching (or
// B_STOP_WATCHING) returns.
status_t watch_node(const node_ref* node, uint32 flags, BMessenger target);
// Stops everything target watches.
status_t stop_watching(BMessenger target);

#endif
