// Single launch, with whole processes: a second start of a B_SINGLE_LAUNCH application hands
// itself to the running copy and ends with status 0 before it opens the display, and the
// running copy brings its windows to the front, the main window last. A copy killed outright
// leaves nothing that stops the next start; users, settings folders and launch flags that
// differ never meet. The lock lives in a private folder or nowhere: a folder others could make
// or replace is never used, and a start that finds no private folder does not run. A start
// that finds a running copy that does not answer says so and ends by itself. The test
// executable runs itself as the copies, in the role LaunchCopy; WN_LAUNCH_ROLE says which
// launch flags a copy has.

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>
#include <Window.h>

#include "LaunchGuard.h"
#include "TempHome.h"
#include "child_role.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kSignature = "application/x-vnd.Wrennick-launch-test";
// The folder of the signature's own in the runtime or cache folder.
const char* const kFolderName = "x-vnd.Wrennick-launch-test";
// Posted just before Run: handled, it says the copy's loop runs.
const uint32 kRunning = 'lRun';

// A start that finds a running copy is over within this time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const int kHandOverMs = 2000;
#else
const int kHandOverMs = 500;
#endif
// A start that finds a copy that does not answer has told the user and ended within this time.
const int kGiveUpMs = 5000;

class PlainWindow : public BWindow
{
public:
	PlainWindow(BRect frame, const char* title)
	    : BWindow(frame, title, B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0)
	{
	}
};

template <typename Condition> bool PollFor(Condition condition, int milliseconds)
{
	for (int waited = 0; waited < milliseconds; waited += 10) {
		if (condition())
			return true;
		usleep(10000);
	}
	return condition();
}

// The copy: a main window, minimized, and a second window over it, active.
class LaunchApplication : public BApplication
{
public:
	LaunchApplication(uint32 flags) : BApplication(kSignature, flags) {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == kRunning) {
			Report("running");
			return;
		}
		BApplication::MessageReceived(message);
	}

	void DispatchMessage(BMessage* message, BHandler* handler) override
	{
		BApplication::DispatchMessage(message, handler);
		if (message->what != B_SILENT_RELAUNCH)
			return;
		const char* token = "";
		const char* startup = "";
		message->FindString("activation_token", &token);
		message->FindString("startup_id", &startup);
		Report(std::string("relaunched token=") + token + " startup=" + startup);
		// The window system answers the activations on the display's own time.
		PollFor([this] { return !fMain->IsMinimized() && fMain->IsActive(); }, 3000);
		char line[128];
		snprintf(line, sizeof(line), "main minimized=%d active=%d, other active=%d",
		         fMain->IsMinimized(), fMain->IsActive(), fOther->IsActive());
		Report(line);
	}

	BWindow* fMain = NULL;
	BWindow* fOther = NULL;
};

WN_ROLE(LaunchCopy)
{
	const char* role = getenv("WN_LAUNCH_ROLE");
	uint32 flags =
	    role != NULL && strcmp(role, "multiple") == 0 ? B_MULTIPLE_LAUNCH : B_SINGLE_LAUNCH;
	LaunchApplication* app = new LaunchApplication(flags);
	Report("constructed");
	app->fMain = new PlainWindow(BRect(40, 40, 299, 199), "Main");
	app->fOther = new PlainWindow(BRect(60, 60, 319, 219), "Other");
	app->fMain->Show();
	app->fOther->Show();
	app->fMain->Minimize(true);
	app->fOther->Activate(true);
	if (!PollFor([app] { return app->fMain->IsMinimized() && app->fOther->IsActive(); }, 5000))
		Report("windows not set up");
	app->PostMessage(kRunning);
	app->Run();
	Report("ended");
	delete app;
	return 0;
}

// A copy, and what it has reported so far.
struct Child : RoleChild
{
	std::string reported;
};

// Starts this executable again as one copy, with the environment changed as given (an empty
// value removes the variable).
Child StartCopy(const std::string& role, const Environment& changes)
{
	Environment env = CurrentEnvironment();
	env["QT_QPA_PLATFORM"] = "offscreen";
	env.erase("XDG_ACTIVATION_TOKEN");
	env.erase("DESKTOP_STARTUP_ID");
	ChangeEnvironment(env, changes);
	env["WN_LAUNCH_ROLE"] = role;
	Child child;
	static_cast<RoleChild&>(child) = StartRole("LaunchCopy", env);
	return child;
}

bool IsRunning(Child& child)
{
	child.reported += ReadUntil(child.report, "running\n", 20000);
	return child.reported.find("running\n") != std::string::npos;
}

// Ends a running copy the normal way; its exit status.
int Terminate(Child& child)
{
	if (child.pid <= 0)
		return -1;
	kill(child.pid, SIGTERM);
	int status = WaitForExit(child, 20000);
	if (status < 0)
		Kill(child);
	child.Close();
	return status;
}

// The files of a folder, name to mode.
std::map<std::string, mode_t> FilesIn(const std::string& folder)
{
	std::map<std::string, mode_t> files;
	DIR* dir = opendir(folder.c_str());
	if (dir == NULL)
		return files;
	while (struct dirent* entry = readdir(dir)) {
		std::string name = entry->d_name;
		struct stat info;
		if (name != "." && name != ".." && lstat((folder + "/" + name).c_str(), &info) == 0)
			files[name] = info.st_mode;
	}
	closedir(dir);
	return files;
}

bool EndsWith(const std::string& text, const std::string& end)
{
	return text.size() >= end.size() &&
	       text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The number of lines of text that hold what.
int CountLines(const std::string& text, const std::string& what)
{
	int count = 0;
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		if (text.substr(start, end - start).find(what) != std::string::npos)
			count++;
		start = end + 1;
	}
	return count;
}

// A private settings world with a private runtime folder; the cache folder is the one under
// the private home.
class Launch : public ::testing::Test
{
protected:
	void SetUp() override { fRuntime = fHome.RuntimeDir(); }
	void TearDown() override
	{
		for (Child& child : fChildren)
			Kill(child);
	}

	Child& Start(const std::map<std::string, std::string>& changes = {},
	             const std::string& role = "single")
	{
		std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", fRuntime},
		                                          {"XDG_CACHE_HOME", ""}};
		for (const auto& change : changes)
			env[change.first] = change.second;
		fChildren.push_back(StartCopy(role, env));
		return fChildren.back();
	}

	// Checks that the copy ended by itself with status 0 in time, without constructing the
	// application; the time it took through *elapsed.
	void ExpectHandedOver(Child& child, int* elapsed = NULL)
	{
		int took = 0;
		int status = WaitForExit(child, 10000, &took);
		std::string errors = ReadUntil(child.errors, "", 1000);
		EXPECT_EQ(0, status) << errors;
		EXPECT_EQ("", ReadUntil(child.report, "", 1000))
		    << "a copy that hands over must end in the constructor";
		if (elapsed != NULL)
			*elapsed = took;
		child.Close();
	}

	// Waits for the copy's display: it has threads besides its main one once it opened it.
	bool ShowsADisplay(Child& child)
	{
		std::string tasks = "/proc/" + std::to_string(child.pid) + "/task";
		return PollFor([&tasks] { return FilesIn(tasks).size() > 1; }, 10000);
	}

	TempHome fHome;
	std::string fRuntime;
	std::deque<Child> fChildren; // references stay valid as copies are added
};

TEST_F(Launch, ASecondStartHandsOverBeforeTheDisplayAndTheMainWindowComesToTheFront)
{
	Child& first = Start();
	ASSERT_TRUE(IsRunning(first)) << first.reported << ReadUntil(first.errors, "", 100);
	EXPECT_EQ(std::string::npos, first.reported.find("windows not set up")) << first.reported;

	// The lock and the socket are the owner's only, in a folder of the signature's own.
	std::map<std::string, mode_t> folders = FilesIn(fRuntime);
	ASSERT_EQ(1u, folders.size());
	EXPECT_EQ(kFolderName, folders.begin()->first);
	EXPECT_TRUE(S_ISDIR(folders.begin()->second));
	EXPECT_EQ(0700u, folders.begin()->second & 07777);
	std::string folder = fRuntime + "/" + kFolderName;
	std::map<std::string, mode_t> files = FilesIn(folder);
	ASSERT_EQ(2u, files.size());
	for (const auto& file : files) {
		EXPECT_EQ(0600u, file.second & 07777) << file.first;
		if (EndsWith(file.first, ".sock"))
			EXPECT_TRUE(S_ISSOCK(file.second)) << file.first;
		else
			EXPECT_TRUE(EndsWith(file.first, ".lock") && S_ISREG(file.second)) << file.first;
	}

	// Were the display opened, there would be none to open: that start would end with status 1.
	Child& second = Start({{"QT_QPA_PLATFORM", "xcb"},
	                       {"DISPLAY", ""},
	                       {"WAYLAND_DISPLAY", ""},
	                       {"XDG_ACTIVATION_TOKEN", "wl-token-42"},
	                       {"DESKTOP_STARTUP_ID", "launcher-7_TIME1234"}});
	int elapsed = 0;
	ExpectHandedOver(second, &elapsed);
	EXPECT_LT(elapsed, kHandOverMs);

	first.reported += ReadUntil(first.report, "other active=", 10000);
	first.reported += ReadUntil(first.report, "\n", 1000);
	EXPECT_NE(std::string::npos,
	          first.reported.find("relaunched token=wl-token-42 startup=launcher-7_TIME1234\n"))
	    << first.reported;
	EXPECT_NE(std::string::npos, first.reported.find("main minimized=0 active=1, other active=0"))
	    << first.reported;

	EXPECT_EQ(0, Terminate(first));
	// The socket goes with the copy; the lock file stays for the next one.
	for (const auto& file : FilesIn(folder))
		EXPECT_TRUE(EndsWith(file.first, ".lock")) << file.first << " left behind";
}

TEST_F(Launch, TokensThatAreNotPlainTextAreNotPassedOn)
{
	Child& first = Start();
	ASSERT_TRUE(IsRunning(first));
	Child& second = Start(
	    {{"XDG_ACTIVATION_TOKEN", "two\nlines"}, {"DESKTOP_STARTUP_ID", std::string(600, 'x')}});
	ExpectHandedOver(second);
	first.reported += ReadUntil(first.report, "other active=", 10000);
	EXPECT_NE(std::string::npos, first.reported.find("relaunched token= startup=\n"))
	    << first.reported;
	EXPECT_EQ(0, Terminate(first));
}

TEST_F(Launch, ACopyKilledOutrightLeavesASocketTheNextStartTakesOver)
{
	Child& first = Start();
	ASSERT_TRUE(IsRunning(first));
	ASSERT_EQ(0, kill(first.pid, SIGKILL));
	ASSERT_EQ(128 + SIGKILL, WaitForExit(first, 10000));
	bool socketLeft = false;
	for (const auto& file : FilesIn(fRuntime + "/" + kFolderName))
		socketLeft = socketLeft || S_ISSOCK(file.second);
	ASSERT_TRUE(socketLeft) << "the killed copy's socket should still be there";

	Child& next = Start();
	ASSERT_TRUE(IsRunning(next)) << next.reported << ReadUntil(next.errors, "", 100);
	// The new copy listens where the dead one did.
	Child& third = Start();
	ExpectHandedOver(third);
	next.reported += ReadUntil(next.report, "relaunched", 10000);
	EXPECT_NE(std::string::npos, next.reported.find("relaunched")) << next.reported;
	EXPECT_EQ(0, Terminate(next));
}

TEST_F(Launch, StartsAtTheSameTimeLeaveOneCopyRunning)
{
	std::vector<Child*> copies;
	for (int i = 0; i < 4; i++)
		copies.push_back(&Start());
	int handedOver = 0;
	for (int waited = 0; waited < 5000 && handedOver < 3; waited += 10) {
		for (Child* copy : copies) {
			if (copy->pid > 0 && WaitForExit(*copy, 0) == 0)
				handedOver++;
		}
		usleep(10000);
	}
	EXPECT_EQ(3, handedOver);
	int running = 0;
	for (Child* copy : copies) {
		if (copy->pid > 0 && IsRunning(*copy)) {
			running++;
			EXPECT_EQ(0, Terminate(*copy));
		}
	}
	EXPECT_EQ(1, running);
}

// A cache folder too deep for its socket's path to fit the 108 bytes of a socket address.
const std::string kDeep = "/" + std::string(60, 'c') + "/" + std::string(60, 'c');

struct MeetingCase
{
	const char* name;
	// The environment of the first and of the second start, over the fixture's own; "@" at
	// the start of a value stands for the test's private root folder.
	std::map<std::string, std::string> first;
	std::map<std::string, std::string> second;
	bool meet;
	// The folder that holds the first start's own folder, with its lock and socket.
	std::string place = "@/runtime";
	const char* role = "single";
};

void PrintTo(const MeetingCase& c, std::ostream* os)
{
	*os << c.name;
}

class Meeting : public Launch, public ::testing::WithParamInterface<MeetingCase>
{
protected:
	std::string Resolve(const std::string& value)
	{
		return !value.empty() && value[0] == '@' ? fHome.Root() + value.substr(1) : value;
	}
	std::map<std::string, std::string> Resolve(const std::map<std::string, std::string>& env)
	{
		std::map<std::string, std::string> resolved;
		for (const auto& pair : env)
			resolved[pair.first] = Resolve(pair.second);
		return resolved;
	}
};

TEST_P(Meeting, TwoStartsMeetExactlyWhenTheyShareUserSignatureAndSettingsFolder)
{
	const MeetingCase& c = GetParam();
	std::string root = fHome.Root();
	ASSERT_EQ(0, mkdir((root + "/other-config").c_str(), 0700));
	ASSERT_EQ(0, symlink((root + "/config").c_str(), (root + "/linked").c_str()));
	ASSERT_EQ(0, mkdir((root + "/open-runtime").c_str(), 0700));
	ASSERT_EQ(0, chmod((root + "/open-runtime").c_str(), 0777));
	// Root ignores modes: a folder of another user, closed to others, is still not ours.
	std::string foreign = root + "/foreign-runtime";
	ASSERT_EQ(0, mkdir(foreign.c_str(), 0700));
	bool haveForeign = chown(foreign.c_str(), getuid() + 4242, getgid()) == 0;
	if (!haveForeign && c.first.count("XDG_RUNTIME_DIR") &&
	    c.first.at("XDG_RUNTIME_DIR") == "@/foreign-runtime")
		GTEST_SKIP() << "giving a folder to another user needs root (CI runs as root)";
	// The user's own link to a cache folder elsewhere is followed.
	ASSERT_EQ(0, mkdir((root + "/real-cache").c_str(), 0700));
	ASSERT_EQ(0, symlink((root + "/real-cache").c_str(), (root + "/cache-link").c_str()));

	Child& first = Start(Resolve(c.first), c.role);
	ASSERT_TRUE(IsRunning(first)) << first.reported << ReadUntil(first.errors, "", 100);
	if (c.role == std::string("single")) {
		bool socketThere = false;
		for (const auto& file : FilesIn(Resolve(c.place) + "/" + kFolderName))
			socketThere = socketThere || S_ISSOCK(file.second);
		EXPECT_TRUE(socketThere) << "no socket in " << c.place;
	}
	Child& second = Start(Resolve(c.second), c.role);
	if (c.meet) {
		ExpectHandedOver(second);
		first.reported += ReadUntil(first.report, "relaunched", 10000);
		EXPECT_NE(std::string::npos, first.reported.find("relaunched")) << first.reported;
	} else {
		EXPECT_TRUE(IsRunning(second)) << second.reported << ReadUntil(second.errors, "", 100);
		EXPECT_EQ(0, Terminate(second));
	}
	EXPECT_EQ(0, Terminate(first));
	// A runtime folder that others may enter is never used.
	EXPECT_TRUE(FilesIn(root + "/open-runtime").empty());
	EXPECT_TRUE(FilesIn(foreign).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Meeting,
    ::testing::Values(
        MeetingCase{"SameSettingsFolder", {}, {}, true},
        MeetingCase{"SameFolderThroughALink", {}, {{"XDG_CONFIG_HOME", "@/linked"}}, true},
        MeetingCase{"OtherSettingsFolder", {}, {{"XDG_CONFIG_HOME", "@/other-config"}}, false},
        // A relative XDG_CONFIG_HOME is ignored: both use $HOME/.config.
        MeetingCase{"RelativeConfigHomeIsIgnored",
                    {{"XDG_CONFIG_HOME", ""}},
                    {{"XDG_CONFIG_HOME", "relative/config"}},
                    true},
        // Without a runtime folder, the cache folder under the home.
        MeetingCase{"RuntimeFolderUnset",
                    {{"XDG_RUNTIME_DIR", ""}},
                    {{"XDG_RUNTIME_DIR", ""}},
                    true,
                    "@/home/.cache"},
        // Neither may use it, so both use the same private folder.
        MeetingCase{"RuntimeFolderOpenToOthers",
                    {{"XDG_RUNTIME_DIR", "@/open-runtime"}},
                    {{"XDG_RUNTIME_DIR", ""}},
                    true,
                    "@/home/.cache"},
        MeetingCase{"RuntimeFolderOfAnotherUser",
                    {{"XDG_RUNTIME_DIR", "@/foreign-runtime"}},
                    {{"XDG_RUNTIME_DIR", ""}},
                    true,
                    "@/home/.cache"},
        MeetingCase{"RelativeRuntimeFolder",
                    {{"XDG_RUNTIME_DIR", "runtime"}},
                    {{"XDG_RUNTIME_DIR", ""}},
                    true,
                    "@/home/.cache"},
        MeetingCase{"CacheFolderThroughTheUsersLink",
                    {{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", "@/cache-link"}},
                    {{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", "@/real-cache"}},
                    true,
                    "@/real-cache"},
        // Its socket's path is longer than a socket address holds.
        MeetingCase{"CacheFolderPathTooLongForASocketAddress",
                    {{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", "@" + kDeep}},
                    {{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", "@" + kDeep}},
                    true,
                    "@" + kDeep},
        MeetingCase{"MultipleLaunch", {}, {}, false, "@/runtime", "multiple"}),
    [](const ::testing::TestParamInfo<MeetingCase>& info) { return info.param.name; });

TEST_F(Launch, TheCacheFolderIsPrivateToTheUser)
{
	// Made as the XDG rules ask, closed to others, and so is the application's own.
	Child& first = Start({{"XDG_RUNTIME_DIR", ""}});
	ASSERT_TRUE(IsRunning(first));
	for (std::string folder :
	     {fHome.HomeDir() + "/.cache", fHome.HomeDir() + "/.cache/" + kFolderName}) {
		struct stat info;
		ASSERT_EQ(0, lstat(folder.c_str(), &info)) << folder;
		EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder;
		EXPECT_EQ(getuid(), info.st_uid) << folder;
		EXPECT_EQ(0700u, info.st_mode & 07777) << folder;
	}
	EXPECT_EQ(0, Terminate(first));
}

// A folder planted where the lock would go, as another user could: what the test root holds
// (a cache folder through XDG_CACHE_HOME, with XDG_RUNTIME_DIR unset) and who owns it.
struct PlantCase
{
	const char* name;
	// Made under the test's root, each "path:mode:owner" (owner "other" or "me"); a mode of "l"
	// makes a link to the path after the next colon instead.
	std::vector<std::string> made;
	const char* cacheHome;
};

void PrintTo(const PlantCase& c, std::ostream* os)
{
	*os << c.name;
}

class Planted : public ::testing::TestWithParam<PlantCase>
{
};

const uid_t kOtherUser = 4242;

TEST_P(Planted, AFolderAnotherUserMadeOrCanReplaceIsNeverUsed)
{
	if (getuid() != 0)
		GTEST_SKIP() << "planting a folder of another user needs root (CI runs as root)";
	const PlantCase& c = GetParam();
	TempHome home;
	std::string root = home.Root();
	for (const std::string& item : c.made) {
		size_t first = item.find(':'), second = item.find(':', first + 1);
		std::string path = root + "/" + item.substr(0, first);
		std::string mode = item.substr(first + 1, second - first - 1);
		std::string rest = item.substr(second + 1);
		if (mode == "l") {
			ASSERT_EQ(0, symlink((root + "/" + rest).c_str(), path.c_str())) << path;
			continue;
		}
		ASSERT_EQ(0, mkdir(path.c_str(), 0700)) << path;
		ASSERT_EQ(0, chmod(path.c_str(), (mode_t)strtol(mode.c_str(), NULL, 8))) << path;
		if (rest == "other") {
			ASSERT_EQ(0, chown(path.c_str(), kOtherUser, kOtherUser)) << path;
		}
	}
	unsetenv("XDG_RUNTIME_DIR");
	setenv("XDG_CACHE_HOME", (root + "/" + c.cacheHome).c_str(), 1);
	// Files for a test process: the planted folders hold what they held.
	std::map<std::string, std::map<std::string, mode_t>> before;
	for (const std::string& item : c.made) {
		std::string path = root + "/" + item.substr(0, item.find(':'));
		before[path] = FilesIn(path);
	}
	std::string path;
	int folder = LaunchGuard::OpenFolder(kSignature, &path);
	if (folder >= 0)
		close(folder);
	unsetenv("XDG_CACHE_HOME");
	EXPECT_EQ(-1, folder) << "used " << path;
	for (const auto& planted : before)
		EXPECT_EQ(planted.second, FilesIn(planted.first)) << planted.first << " was changed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Planted,
    ::testing::Values(
        // The cache folder itself is another user's.
        PlantCase{"CacheFolderOfAnotherUser", {"cache:700:other"}, "cache"},
        PlantCase{"CacheFolderOfAnotherUserOpenToAll", {"cache:777:other"}, "cache"},
        // Ours, but anyone may rename what is in it.
        PlantCase{"CacheFolderOpenToAll", {"cache:777:me"}, "cache"},
        PlantCase{"CacheFolderOpenToTheGroup", {"cache:770:me"}, "cache"},
        // A folder on the way that anyone may change.
        PlantCase{"FolderAboveOpenToAll", {"open:777:me", "open/cache:700:me"}, "open/cache"},
        // The application's own folder, made first by another user or planted as a link, in
        // a folder shared the way /tmp is.
        PlantCase{"OwnFolderOfAnotherUserInASharedFolder",
                  {"shared:1777:me", "shared/x-vnd.Wrennick-launch-test:700:other"},
                  "shared"},
        PlantCase{
            "OwnFolderALinkInASharedFolder",
            {"shared:1777:me", "theirs:700:other", "shared/x-vnd.Wrennick-launch-test:l:theirs"},
            "shared"}),
    [](const ::testing::TestParamInfo<PlantCase>& info) { return info.param.name; });

TEST(LaunchFolder, ASharedFolderLikeTmpHoldsTheUsersOwnFolder)
{
	// Sticky and open to all, as /tmp: the folder the user makes in it nobody else can replace.
	TempHome home;
	std::string shared = home.Root() + "/shared";
	ASSERT_EQ(0, mkdir(shared.c_str(), 0700));
	ASSERT_EQ(0, chmod(shared.c_str(), 01777));
	unsetenv("XDG_RUNTIME_DIR");
	setenv("XDG_CACHE_HOME", shared.c_str(), 1);
	std::string path;
	int folder = LaunchGuard::OpenFolder(kSignature, &path);
	unsetenv("XDG_CACHE_HOME");
	ASSERT_GE(folder, 0);
	close(folder);
	EXPECT_EQ(shared + "/" + kFolderName, path);
}

TEST_F(Launch, AStartThatFindsNoPrivateFolderDoesNotRun)
{
	std::string open = fHome.Root() + "/open-cache";
	ASSERT_EQ(0, mkdir(open.c_str(), 0700));
	ASSERT_EQ(0, chmod(open.c_str(), 0777));
	Child& start = Start({{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", open}});
	std::string errors = ReadUntil(start.errors, "\n", 10000);
	EXPECT_EQ(1, CountLines(errors, "no private folder for the launch lock")) << errors;
	// It tells the user in a notice, and runs nothing meanwhile.
	ASSERT_TRUE(ShowsADisplay(start));
	EXPECT_EQ(-1, WaitForExit(start, 500));
	EXPECT_EQ("", ReadUntil(start.report, "", 200)) << "it must not run unguarded";
	// A termination signal closes the notice, and the start ends at once.
	ASSERT_EQ(0, kill(start.pid, SIGTERM));
	EXPECT_EQ(1, WaitForExit(start, 1000));
	EXPECT_TRUE(FilesIn(open).empty());
}

TEST_F(Launch, ARunningCopyThatDoesNotAnswerIsToldOnceAndTheStartEndsByItself)
{
	Child& first = Start();
	ASSERT_TRUE(IsRunning(first));
	ASSERT_EQ(0, kill(first.pid, SIGSTOP));
	Child& second = Start();
	// It keeps trying for a while, then tells the user, and ends with a status that claims no
	// hand-over.
	EXPECT_EQ(-1, WaitForExit(second, 1000)) << "it gave up too early";
	int took = 0;
	EXPECT_EQ(1, WaitForExit(second, kGiveUpMs + 5000, &took));
	EXPECT_LT(took, kGiveUpMs);
	std::string errors = ReadUntil(second.errors, "", 1000);
	EXPECT_EQ(1, CountLines(errors, "does not answer")) << errors;
	EXPECT_EQ("", ReadUntil(second.report, "", 200)) << "it must not run beside the first";
	second.Close();

	// The first copy, going on, finds the request of a start that is gone, and lives.
	ASSERT_EQ(0, kill(first.pid, SIGCONT));
	first.reported += ReadUntil(first.report, "relaunched", 10000);
	EXPECT_NE(std::string::npos, first.reported.find("relaunched")) << first.reported;
	Child& third = Start();
	ExpectHandedOver(third);
	EXPECT_EQ(0, Terminate(first));
}

TEST_F(Launch, ATerminationSignalEndsTheNoticeOfACopyThatDoesNotAnswerAtOnce)
{
	Child& first = Start();
	ASSERT_TRUE(IsRunning(first));
	ASSERT_EQ(0, kill(first.pid, SIGSTOP));
	Child& second = Start();
	std::string errors = ReadUntil(second.errors, "does not answer", 10000);
	ASSERT_NE(std::string::npos, errors.find("does not answer")) << errors;
	// The notice is up once the display is: give it the time to show.
	ASSERT_TRUE(ShowsADisplay(second));
	usleep(300 * 1000);
	ASSERT_EQ(-1, WaitForExit(second, 0)) << "it ended before the signal";
	auto signalled = std::chrono::steady_clock::now();
	ASSERT_EQ(0, kill(second.pid, SIGTERM));
	EXPECT_EQ(1, WaitForExit(second, 5000));
	auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
	                std::chrono::steady_clock::now() - signalled)
	                .count();
	EXPECT_LT(took, 1000) << "the notice stayed after SIGTERM";
	second.Close();
	ASSERT_EQ(0, kill(first.pid, SIGCONT));
	EXPECT_EQ(0, Terminate(first));
}

} // namespace
