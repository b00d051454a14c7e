// The node monitor: what a watched folder and a watched file report, to whom, and when it stops.
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Looper.h>
#include <Message.h>
#include <NodeMonitor.h>

#include "LooperPrivate.h"
#include "NodeWatcher.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

typedef std::chrono::steady_clock Clock;

// One node monitor message as it arrived; numbers that were not in it are -1.
struct Event
{
	int32 opcode = -1;
	int32 device = -1;
	int64 directory = -1;
	int64 fromDirectory = -1;
	int64 toDirectory = -1;
	int64 node = -1;
	int32 fields = -1;
	std::string name;
	std::string fromName;
	Clock::time_point at;
};

// What a monitor looper received; owned by the test, so that it outlives the looper.
class Events
{
public:
	void Add(const Event& event)
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fEvents.push_back(event);
		fChanged.notify_all();
	}
	std::vector<Event> Snapshot()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		return fEvents;
	}
	// Waits until an event with that opcode and name has come; false when none did in time.
	bool WaitFor(int32 opcode, const std::string& name, Event* found = NULL, int ms = 5000)
	{
		std::unique_lock<std::mutex> guard(fMutex);
		return fChanged.wait_for(guard, std::chrono::milliseconds(ms), [&] {
			for (const Event& event : fEvents) {
				if (event.opcode == opcode && event.name == name) {
					if (found != NULL)
						*found = event;
					return true;
				}
			}
			return false;
		});
	}
	// Everything that came before the first event named name.
	std::vector<Event> Before(const std::string& name)
	{
		std::vector<Event> before;
		for (const Event& event : Snapshot()) {
			if (event.name == name)
				break;
			before.push_back(event);
		}
		return before;
	}

private:
	std::mutex fMutex;
	std::condition_variable fChanged;
	std::vector<Event> fEvents;
};

class MonitorLooper : public BLooper
{
public:
	MonitorLooper(Events* events) : BLooper("monitor"), fEvents(events) {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != B_NODE_MONITOR) {
			BLooper::MessageReceived(message);
			return;
		}
		Event event;
		event.at = Clock::now();
		message->FindInt32("opcode", &event.opcode);
		message->FindInt32("device", &event.device);
		message->FindInt64("directory", &event.directory);
		message->FindInt64("from directory", &event.fromDirectory);
		message->FindInt64("to directory", &event.toDirectory);
		message->FindInt64("node", &event.node);
		message->FindInt32("fields", &event.fields);
		const char* text = NULL;
		if (message->FindString("name", &text) == B_OK)
			event.name = text;
		if (message->FindString("from name", &text) == B_OK)
			event.fromName = text;
		fEvents->Add(event);
	}

private:
	Events* fEvents;
};

bool Eventually(const std::function<bool()>& condition)
{
	Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
	while (!condition()) {
		if (Clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	return true;
}

struct stat StatOf(const std::string& path)
{
	struct stat info = {};
	EXPECT_EQ(0, lstat(path.c_str(), &info)) << path;
	return info;
}

int64 NodeOf(const std::string& path)
{
	return (int64)StatOf(path).st_ino;
}

// The node of an entry, as a program gets it (the node monitor learns the path).
node_ref RefOf(const std::string& path)
{
	BEntry entry(path.c_str());
	node_ref ref;
	EXPECT_EQ(B_OK, entry.GetNodeRef(&ref)) << path;
	return ref;
}

// Writes the file in place, as an editor that keeps the file does: the node stays the same.
void WriteInPlace(const std::string& path, const std::string& content)
{
	int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
	ASSERT_GE(fd, 0) << path;
	ASSERT_EQ((ssize_t)content.size(), write(fd, content.data(), content.size()));
	ASSERT_EQ(0, close(fd));
}

// A sync tool's replace: the new version is written to a temporary file beside, then renamed
// over the old one.
void ReplaceLikeASyncTool(const std::string& folder, const std::string& name,
                          const std::string& content)
{
	std::string temporary = folder + "/.syncthing." + name + ".tmp";
	ASSERT_TRUE(WriteWholeFile(temporary, content));
	ASSERT_EQ(0, rename(temporary.c_str(), (folder + "/" + name).c_str()));
}

// A folder "watched" with a monitor looper, and a folder "elsewhere" that nobody watches.
class NodeMonitor : public ::testing::Test
{
protected:
	void SetUp() override
	{
		fFolder = fHome.Root() + "/watched";
		fElsewhere = fHome.Root() + "/elsewhere";
		ASSERT_EQ(0, mkdir(fFolder.c_str(), 0700));
		ASSERT_EQ(0, mkdir(fElsewhere.c_str(), 0700));
		fLooper = StartLooper(&fEvents);
	}
	void TearDown() override
	{
		for (BLooper* looper : fLoopers) {
			if (BLooperPrivate::LockLooper(Token(looper)) != NULL)
				looper->Quit();
		}
		NodeWatcher::Default().Stop();
	}

	// Another looper's record, kept by the fixture so that it outlives the looper.
	Events* NewEvents()
	{
		fMoreEvents.emplace_back();
		return &fMoreEvents.back();
	}
	MonitorLooper* StartLooper(Events* events)
	{
		MonitorLooper* looper = new MonitorLooper(events);
		looper->Run();
		fLoopers.push_back(looper);
		fTokens.push_back(looper->Private()->Token());
		return looper;
	}
	int32 Token(BLooper* looper)
	{
		for (size_t i = 0; i < fLoopers.size(); i++) {
			if (fLoopers[i] == looper)
				return fTokens[i];
		}
		return -1;
	}
	// The folder through a BDirectory, as the program opens its settings folder.
	node_ref FolderRef()
	{
		BDirectory directory(fFolder.c_str());
		node_ref ref;
		EXPECT_EQ(B_OK, directory.GetNodeRef(&ref));
		return ref;
	}
	status_t WatchFolder(BLooper* looper, uint32 flags = B_WATCH_DIRECTORY)
	{
		node_ref ref = FolderRef();
		return watch_node(&ref, flags, BMessenger(looper));
	}
	std::string In(const std::string& name) const { return fFolder + "/" + name; }
	std::string Elsewhere(const std::string& name) const { return fElsewhere + "/" + name; }

	TempHome fHome;
	std::string fFolder;
	std::string fElsewhere;
	Events fEvents;
	std::list<Events> fMoreEvents;
	MonitorLooper* fLooper = NULL;
	std::vector<BLooper*> fLoopers;
	std::vector<int32> fTokens;
};

TEST_F(NodeMonitor, GetNodeRefOfEveryKindNamesTheNode)
{
	ASSERT_TRUE(WriteWholeFile(In("state"), "x"));
	struct stat file = StatOf(In("state"));
	struct stat folder = StatOf(fFolder);

	node_ref fromEntry, fromFile, fromDirectory;
	BEntry entry(In("state").c_str());
	ASSERT_EQ(B_OK, entry.GetNodeRef(&fromEntry));
	BFile opened(In("state").c_str(), B_READ_ONLY);
	ASSERT_EQ(B_OK, opened.GetNodeRef(&fromFile));
	BDirectory directory(fFolder.c_str());
	ASSERT_EQ(B_OK, directory.GetNodeRef(&fromDirectory));

	EXPECT_EQ(node_ref(file.st_dev, file.st_ino), fromEntry);
	EXPECT_EQ(fromEntry, fromFile);
	EXPECT_EQ(node_ref(folder.st_dev, folder.st_ino), fromDirectory);
	EXPECT_NE(fromEntry, fromDirectory);

	BEntry missing(In("missing").c_str());
	node_ref none;
	EXPECT_EQ(B_ENTRY_NOT_FOUND, missing.GetNodeRef(&none));
	EXPECT_EQ(B_BAD_VALUE, entry.GetNodeRef(NULL));
	BFile unset;
	EXPECT_EQ(B_NO_INIT, unset.GetNodeRef(&none));
}

// What a watched folder reports for each change a sync tool, an editor or the user makes.
struct FolderCase
{
	const char* title;
	std::function<void(const std::string& folder, const std::string& elsewhere)> before;
	std::function<void(const std::string& folder, const std::string& elsewhere)> act;
	int32 opcode;
	const char* name;
	const char* fromName; // for moves
	bool nodeKnown;       // the entry is there afterwards, so its node is in the message
};

void PrintTo(const FolderCase& c, std::ostream* os)
{
	*os << c.title;
}

class FolderWatch : public NodeMonitor, public ::testing::WithParamInterface<FolderCase>
{
};

TEST_P(FolderWatch, ReportsTheChangeByNameWithinASecond)
{
	const FolderCase& c = GetParam();
	if (c.before)
		c.before(fFolder, fElsewhere);
	ASSERT_EQ(B_OK, WatchFolder(fLooper));
	Clock::time_point acted = Clock::now();
	c.act(fFolder, fElsewhere);

	Event event;
	ASSERT_TRUE(fEvents.WaitFor(c.opcode, c.name, &event)) << c.title;
	EXPECT_LT(event.at - acted, std::chrono::seconds(1));
	int64 folder = NodeOf(fFolder);
	EXPECT_EQ((int32)(uint32)StatOf(fFolder).st_dev, event.device);
	if (c.opcode == B_ENTRY_MOVED) {
		EXPECT_EQ(c.fromName, event.fromName);
		EXPECT_EQ(folder, event.fromDirectory);
		EXPECT_EQ(folder, event.toDirectory);
	} else {
		EXPECT_EQ(folder, event.directory);
	}
	if (c.nodeKnown) {
		EXPECT_EQ(NodeOf(fFolder + "/" + c.name), event.node);
	}
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FolderWatch,
    ::testing::Values(
        FolderCase{"a new file", nullptr,
                   [](const std::string& f, const std::string&) {
	                   ASSERT_TRUE(WriteWholeFile(f + "/state", "one"));
                   },
                   B_ENTRY_CREATED, "state", "", true},
        FolderCase{"a sync tool's conflict copy", nullptr,
                   [](const std::string& f, const std::string&) {
	                   ASSERT_TRUE(
	                       WriteWholeFile(f + "/state.sync-conflict-20261225-101010-ABCDEFG", "c"));
                   },
                   B_ENTRY_CREATED, "state.sync-conflict-20261225-101010-ABCDEFG", "", true},
        FolderCase{"a sync tool's replace",
                   [](const std::string& f, const std::string&) {
	                   ASSERT_TRUE(WriteWholeFile(f + "/state", "old"));
                   },
                   [](const std::string& f, const std::string&) {
	                   ReplaceLikeASyncTool(f, "state", "new");
                   },
                   B_ENTRY_MOVED, "state", ".syncthing.state.tmp", true},
        FolderCase{"a removal",
                   [](const std::string& f, const std::string&) {
	                   ASSERT_TRUE(WriteWholeFile(f + "/state", "old"));
                   },
                   [](const std::string& f, const std::string&) {
	                   ASSERT_EQ(0, unlink((f + "/state").c_str()));
                   },
                   B_ENTRY_REMOVED, "state", "", false},
        FolderCase{"a move in from a folder nobody watches",
                   [](const std::string&, const std::string& e) {
	                   ASSERT_TRUE(WriteWholeFile(e + "/other", "x"));
                   },
                   [](const std::string& f, const std::string& e) {
	                   ASSERT_EQ(0, rename((e + "/other").c_str(), (f + "/state").c_str()));
                   },
                   B_ENTRY_CREATED, "state", "", true},
        FolderCase{"a move out to a folder nobody watches",
                   [](const std::string& f, const std::string&) {
	                   ASSERT_TRUE(WriteWholeFile(f + "/state", "x"));
                   },
                   [](const std::string& f, const std::string& e) {
	                   ASSERT_EQ(0, rename((f + "/state").c_str(), (e + "/other").c_str()));
                   },
                   B_ENTRY_REMOVED, "state", "", false}));

// A sync tool's replace is one move, not a removal of the old file: the program must not
// think its state has gone.
TEST_F(NodeMonitor, AReplaceIsOneMoveAndNeverARemoval)
{
	ASSERT_TRUE(WriteWholeFile(In("state"), "old"));
	ASSERT_EQ(B_OK, WatchFolder(fLooper));
	for (int i = 0; i < 20; i++)
		ReplaceLikeASyncTool(fFolder, "state", "version " + std::to_string(i));
	ASSERT_TRUE(WriteWholeFile(In("fence"), ""));
	ASSERT_TRUE(fEvents.WaitFor(B_ENTRY_CREATED, "fence"));

	int moves = 0;
	for (const Event& event : fEvents.Before("fence")) {
		EXPECT_NE(B_ENTRY_REMOVED, event.opcode) << event.name;
		if (event.opcode == B_ENTRY_MOVED) {
			EXPECT_EQ("state", event.name);
			EXPECT_EQ(".syncthing.state.tmp", event.fromName);
			moves++;
		}
	}
	EXPECT_EQ(20, moves);
}

TEST_F(NodeMonitor, AnInPlaceWriteIsAStatChangeOfTheFileAndNotAFolderEvent)
{
	ASSERT_TRUE(WriteWholeFile(In("state"), "old"));
	node_ref file = RefOf(In("state"));
	// The folder's own stat changes are asked for too: those of its entries are not its own.
	Events& folderEvents = *NewEvents();
	MonitorLooper* folderWatcher = StartLooper(&folderEvents);
	ASSERT_EQ(B_OK, WatchFolder(folderWatcher, B_WATCH_DIRECTORY | B_WATCH_STAT));
	ASSERT_EQ(B_OK, watch_node(&file, B_WATCH_STAT, BMessenger(fLooper)));

	Clock::time_point acted = Clock::now();
	WriteInPlace(In("state"), "changed by an editor");
	ASSERT_TRUE(WriteWholeFile(In("fence"), ""));
	ASSERT_TRUE(folderEvents.WaitFor(B_ENTRY_CREATED, "fence"));
	EXPECT_TRUE(folderEvents.Before("fence").empty());

	// The writer's close ends it: the last change is not an interim one.
	auto closed = [this] {
		for (const Event& event : fEvents.Snapshot()) {
			if (event.opcode == B_STAT_CHANGED && (event.fields & B_STAT_INTERIM_UPDATE) == 0)
				return true;
		}
		return false;
	};
	ASSERT_TRUE(Eventually(closed));
	std::vector<Event> events = fEvents.Snapshot();
	ASSERT_FALSE(events.empty());
	EXPECT_LT(events.front().at - acted, std::chrono::seconds(1));
	for (const Event& event : events) {
		EXPECT_EQ(B_STAT_CHANGED, event.opcode);
		EXPECT_EQ((int64)file.node, event.node);
		EXPECT_NE(0, event.fields & (B_STAT_SIZE | B_STAT_MODIFICATION_TIME));
	}
	EXPECT_EQ(0, events.back().fields & B_STAT_INTERIM_UPDATE);
	EXPECT_NE(0, events.front().fields & B_STAT_INTERIM_UPDATE);
}

TEST_F(NodeMonitor, AFileOpenedAsABFileIsWatchedWhereverItWasMovedSinceItWasOpened)
{
	ASSERT_TRUE(WriteWholeFile(In("before"), "x"));
	BFile file(In("before").c_str(), B_READ_ONLY);
	ASSERT_EQ(B_OK, file.InitCheck());
	ASSERT_EQ(0, rename(In("before").c_str(), Elsewhere("after").c_str()));
	node_ref ref;
	ASSERT_EQ(B_OK, file.GetNodeRef(&ref));
	ASSERT_EQ(B_OK, watch_node(&ref, B_WATCH_STAT, BMessenger(fLooper)));
	WriteInPlace(Elsewhere("after"), "y");
	Event event;
	ASSERT_TRUE(fEvents.WaitFor(B_STAT_CHANGED, "", &event));
	EXPECT_EQ((int64)ref.node, event.node);
}

// The program asks for its state's node again after every save, among other nodes: a node
// asked again is as fresh as the newest, however long ago it was first asked.
TEST_F(NodeMonitor, ANodeAskedAgainIsKnownAfterManyOthers)
{
	// Fewer than the kit remembers each time, more than it remembers in all.
	const int kOthers = 40;
	ASSERT_TRUE(WriteWholeFile(In("state"), "x"));
	RefOf(In("state"));
	auto askOthers = [this](const char* prefix) {
		for (int i = 0; i < kOthers; i++) {
			std::string other = Elsewhere(prefix + std::to_string(i));
			ASSERT_TRUE(WriteWholeFile(other, ""));
			RefOf(other);
		}
	};
	askOthers("a");
	node_ref state = RefOf(In("state"));
	askOthers("b");
	EXPECT_EQ(B_OK, watch_node(&state, B_WATCH_STAT, BMessenger(fLooper)));
	// Not asked again, it is forgotten: what the kit keeps does not grow with every node.
	ASSERT_EQ(B_OK, stop_watching(BMessenger(fLooper)));
	askOthers("c");
	askOthers("d");
	EXPECT_EQ(B_ENTRY_NOT_FOUND, watch_node(&state, B_WATCH_STAT, BMessenger(fLooper)));
}

TEST_F(NodeMonitor, NameAndAttributeWatchesOfAFile)
{
	ASSERT_TRUE(WriteWholeFile(In("state"), "x"));
	node_ref file = RefOf(In("state"));
	ASSERT_EQ(B_OK, watch_node(&file, B_WATCH_NAME | B_WATCH_ATTR, BMessenger(fLooper)));
	ASSERT_EQ(0, chmod(In("state").c_str(), 0640));
	ASSERT_TRUE(fEvents.WaitFor(B_ATTR_CHANGED, ""));
	ASSERT_EQ(0, rename(In("state").c_str(), In("moved").c_str()));
	ASSERT_TRUE(fEvents.WaitFor(B_ENTRY_MOVED, ""));
	ASSERT_EQ(0, unlink(In("moved").c_str()));
	ASSERT_TRUE(fEvents.WaitFor(B_ENTRY_REMOVED, ""));
	for (const Event& event : fEvents.Snapshot()) {
		EXPECT_EQ((int64)file.node, event.node);
		EXPECT_NE(B_STAT_CHANGED, event.opcode); // not asked for
	}
	// The node is gone, and so is its watch.
	EXPECT_TRUE(Eventually([] { return NodeWatcher::Default().CountNodes() == 0; }));
}

struct WatchError
{
	const char* title;
	std::function<status_t(const std::string& folder, BLooper* looper)> call;
	status_t expected;
};

void PrintTo(const WatchError& c, std::ostream* os)
{
	*os << c.title;
}

class WatchErrors : public NodeMonitor, public ::testing::WithParamInterface<WatchError>
{
};

TEST_P(WatchErrors, RefusesWithTheReason)
{
	const WatchError& c = GetParam();
	EXPECT_EQ(c.expected, c.call(fFolder, fLooper)) << c.title;
	EXPECT_EQ(0u, NodeWatcher::Default().CountNodes());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WatchErrors,
    ::testing::Values(WatchError{"no node",
                                 [](const std::string&, BLooper* looper) {
	                                 return watch_node(NULL, B_WATCH_DIRECTORY, BMessenger(looper));
                                 },
                                 B_BAD_VALUE},
                      WatchError{"unknown flags",
                                 [](const std::string& f, BLooper* looper) {
	                                 node_ref ref = RefOf(f);
	                                 return watch_node(&ref, 0x100, BMessenger(looper));
                                 },
                                 B_BAD_VALUE},
                      WatchError{"no target",
                                 [](const std::string& f, BLooper*) {
	                                 node_ref ref = RefOf(f);
	                                 return watch_node(&ref, B_WATCH_DIRECTORY, BMessenger());
                                 },
                                 B_BAD_VALUE},
                      WatchError{"a node whose path the kit never learned",
                                 [](const std::string& f, BLooper* looper) {
	                                 struct stat info = StatOf(f);
	                                 // A node_ref made by hand, not by GetNodeRef: no path to watch
	                                 // it by.
	                                 node_ref ref(info.st_dev, info.st_ino + 1000000);
	                                 return watch_node(&ref, B_WATCH_STAT, BMessenger(looper));
                                 },
                                 B_ENTRY_NOT_FOUND},
                      WatchError{"a file replaced since its node was asked",
                                 [](const std::string& f, BLooper* looper) {
	                                 EXPECT_TRUE(WriteWholeFile(f + "/state", "old"));
	                                 node_ref old = RefOf(f + "/state");
	                                 ReplaceLikeASyncTool(f, "state", "new");
	                                 return watch_node(&old, B_WATCH_STAT, BMessenger(looper));
                                 },
                                 B_ENTRY_NOT_FOUND},
                      WatchError{"a file watched as a directory",
                                 [](const std::string& f, BLooper* looper) {
	                                 EXPECT_TRUE(WriteWholeFile(f + "/state", "x"));
	                                 node_ref file = RefOf(f + "/state");
	                                 return watch_node(&file, B_WATCH_DIRECTORY,
	                                                   BMessenger(looper));
                                 },
                                 B_NOT_A_DIRECTORY}));

TEST_F(NodeMonitor, StopWatchingStopsEveryMessageToThatTargetOnly)
{
	Events& otherEvents = *NewEvents();
	MonitorLooper* other = StartLooper(&otherEvents);
	ASSERT_EQ(B_OK, WatchFolder(fLooper));
	ASSERT_EQ(B_OK, WatchFolder(other));
	ASSERT_TRUE(WriteWholeFile(In("first"), ""));
	ASSERT_TRUE(fEvents.WaitFor(B_ENTRY_CREATED, "first"));

	ASSERT_EQ(B_OK, stop_watching(BMessenger(fLooper)));
	ASSERT_TRUE(WriteWholeFile(In("second"), ""));
	ASSERT_TRUE(otherEvents.WaitFor(B_ENTRY_CREATED, "second"));
	// Anything sent to the stopped looper was sent before the other's; it is handled by now.
	ASSERT_EQ(B_OK, BLooperPrivate::WaitUntilIdle(Token(fLooper), 5000000));
	EXPECT_EQ(1u, fEvents.Snapshot().size());
	EXPECT_EQ(1u, NodeWatcher::Default().CountNodes());
}

TEST_F(NodeMonitor, StopWatchingOneNodeLeavesTheTargetsOtherNodes)
{
	ASSERT_EQ(B_OK, WatchFolder(fLooper));
	BDirectory elsewhere(fElsewhere.c_str());
	node_ref other;
	ASSERT_EQ(B_OK, elsewhere.GetNodeRef(&other));
	ASSERT_EQ(B_OK, watch_node(&other, B_WATCH_DIRECTORY, BMessenger(fLooper)));
	node_ref folder = FolderRef();
	ASSERT_EQ(B_OK, watch_node(&folder, B_STOP_WATCHING, BMessenger(fLooper)));

	ASSERT_TRUE(WriteWholeFile(In("unseen"), ""));
	ASSERT_TRUE(WriteWholeFile(Elsewhere("seen"), ""));
	ASSERT_TRUE(fEvents.WaitFor(B_ENTRY_CREATED, "seen"));
	EXPECT_TRUE(fEvents.Before("seen").empty());
	EXPECT_EQ(1u, NodeWatcher::Default().CountNodes());
}

// Watching again with other flags changes what the target is told.
TEST_F(NodeMonitor, WatchingAgainReplacesTheFlags)
{
	// Another watcher of the folder shows when the monitor has handled a change.
	Events& fenceEvents = *NewEvents();
	ASSERT_EQ(B_OK, WatchFolder(StartLooper(&fenceEvents)));
	ASSERT_EQ(B_OK, WatchFolder(fLooper, B_WATCH_DIRECTORY));
	ASSERT_EQ(B_OK, WatchFolder(fLooper, B_WATCH_STAT));
	ASSERT_EQ(0, chmod(fFolder.c_str(), 0750));
	ASSERT_TRUE(WriteWholeFile(In("not told"), ""));
	ASSERT_TRUE(fEvents.WaitFor(B_STAT_CHANGED, ""));
	ASSERT_TRUE(fenceEvents.WaitFor(B_ENTRY_CREATED, "not told"));
	ASSERT_EQ(B_OK, WatchFolder(fLooper, B_WATCH_DIRECTORY | B_WATCH_STAT));
	ASSERT_TRUE(WriteWholeFile(In("told"), ""));
	ASSERT_TRUE(fEvents.WaitFor(B_ENTRY_CREATED, "told"));
	for (const Event& event : fEvents.Snapshot())
		EXPECT_NE("not told", event.name);
}

TEST_F(NodeMonitor, ATargetThatQuitIsSentNothingAndForgotten)
{
	Events& goneEvents = *NewEvents();
	MonitorLooper* gone = StartLooper(&goneEvents);
	ASSERT_EQ(B_OK, WatchFolder(gone));
	ASSERT_EQ(B_OK, WatchFolder(fLooper));
	ASSERT_TRUE(gone->Lock());
	gone->Quit();

	ASSERT_TRUE(WriteWholeFile(In("after"), ""));
	ASSERT_TRUE(fEvents.WaitFor(B_ENTRY_CREATED, "after"));
	EXPECT_TRUE(goneEvents.Snapshot().empty());
	// The quit looper's watch went with the first message it could not take; the folder stays
	// watched for the other one.
	ASSERT_EQ(B_OK, stop_watching(BMessenger(fLooper)));
	EXPECT_EQ(0u, NodeWatcher::Default().CountNodes());
}

TEST_F(NodeMonitor, TheThreadStartsWithTheFirstWatchAndStopsCleanly)
{
	ASSERT_FALSE(NodeWatcher::Default().IsRunning());
	ASSERT_EQ(B_OK, WatchFolder(fLooper));
	EXPECT_TRUE(NodeWatcher::Default().IsRunning());
	NodeWatcher::Default().Stop();
	EXPECT_FALSE(NodeWatcher::Default().IsRunning());
	EXPECT_EQ(0u, NodeWatcher::Default().CountNodes());

	// Nothing is watched any more, and watching again starts over.
	ASSERT_TRUE(WriteWholeFile(In("while stopped"), ""));
	ASSERT_EQ(B_OK, WatchFolder(fLooper));
	ASSERT_TRUE(WriteWholeFile(In("again"), ""));
	ASSERT_TRUE(fEvents.WaitFor(B_ENTRY_CREATED, "again"));
	EXPECT_TRUE(fEvents.Before("again").empty());
}

// Many loopers on many threads watch, change their own folders, stop and quit at once; each
// sees exactly its own changes, in order.
TEST_F(NodeMonitor, ManyWatchersUnderLoadEachSeeTheirOwnChangesInOrder)
{
	const int kWatchers = 8;
	const int kFiles = 40;
	std::vector<Events*> events;
	std::vector<MonitorLooper*> loopers;
	for (int i = 0; i < kWatchers; i++) {
		events.push_back(NewEvents());
		loopers.push_back(StartLooper(events[i]));
	}
	// Every looper also watches the shared folder, where another thread keeps replacing a file.
	for (MonitorLooper* looper : loopers)
		ASSERT_EQ(B_OK, WatchFolder(looper));

	std::atomic<bool> done{false};
	std::thread replacer([&] {
		for (int i = 0; !done; i++)
			ReplaceLikeASyncTool(fFolder, "shared", std::to_string(i));
	});
	std::vector<std::thread> threads;
	std::mutex failuresMutex;
	std::vector<std::string> failures;
	auto fail = [&](int i, const std::string& what) {
		std::lock_guard<std::mutex> guard(failuresMutex);
		failures.push_back("watcher " + std::to_string(i) + ": " + what);
	};
	for (int i = 0; i < kWatchers; i++) {
		threads.emplace_back([&, i] {
			std::string own = fHome.Root() + "/own" + std::to_string(i);
			if (mkdir(own.c_str(), 0700) != 0) {
				fail(i, "mkdir");
				return;
			}
			BDirectory directory(own.c_str());
			node_ref ref;
			status_t status = directory.GetNodeRef(&ref);
			if (status == B_OK)
				status = watch_node(&ref, B_WATCH_DIRECTORY, BMessenger(loopers[i]));
			if (status != B_OK) {
				fail(i, "watch_node " + std::to_string(status));
				return;
			}
			for (int f = 0; f < kFiles; f++) {
				if (!WriteWholeFile(own + "/f" + std::to_string(f), ""))
					fail(i, "write");
			}
			if (!events[i]->WaitFor(B_ENTRY_CREATED, "f" + std::to_string(kFiles - 1)))
				fail(i, "the last file's creation did not come");
			// Half of them stop, the other half quit while the shared folder still changes.
			if (i % 2 == 0) {
				stop_watching(BMessenger(loopers[i]));
			} else if (BLooperPrivate::LockLooper(loopers[i]->Private()->Token()) != NULL) {
				loopers[i]->Quit();
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	done = true;
	replacer.join();
	ASSERT_TRUE(failures.empty()) << failures.front();

	for (int i = 0; i < kWatchers; i++) {
		std::vector<std::string> own;
		for (const Event& event : events[i]->Snapshot()) {
			if (event.name != "shared" && event.name != ".syncthing.shared.tmp")
				own.push_back(event.name);
		}
		ASSERT_EQ((size_t)kFiles, own.size()) << "watcher " << i;
		for (int f = 0; f < kFiles; f++)
			EXPECT_EQ("f" + std::to_string(f), own[f]) << "watcher " << i;
	}
	// The ones that quit are forgotten at the first message they cannot take; the others
	// stopped. Then nothing is watched any more.
	ReplaceLikeASyncTool(fFolder, "shared", "last");
	for (int i = 1; i < kWatchers; i += 2)
		ASSERT_TRUE(WriteWholeFile(fHome.Root() + "/own" + std::to_string(i) + "/last", ""));
	EXPECT_TRUE(Eventually([] { return NodeWatcher::Default().CountNodes() == 0; }));
}

} // namespace
