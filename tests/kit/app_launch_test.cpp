// Single launch, with whole processes: a second start of a B_SINGLE_LAUNCH application hands
// itself to the running copy and ends with status 0 before it opens the display, and the
// running copy brings its windows to the front, the main window last. A copy killed outright
// leaves nothing that stops the next start; users, settings folders and launch flags that
// differ never meet. The test executable runs itself as the copies, in the role LaunchCopy;
// WN_LAUNCH_ROLE says which launch flags a copy has.

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>
#include <Window.h>

#include "LaunchGuard.h"
#include "TempHome.h"
#include "child_role.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <map>
#include <ostream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kSignature = "application/x-vnd.Wrennick-launch-test";
// Posted just before Run: handled, it says the copy's loop runs.
const uint32 kRunning = 'lRun';

// A start that finds a running copy is over within this time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const int kHandOverMs = 2000;
#else
const int kHandOverMs = 500;
#endif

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

// A private settings world with a private runtime folder.
class Launch : public ::testing::Test
{
protected:
	void SetUp() override
	{
		fRuntime = fHome.Root() + "/runtime";
		ASSERT_EQ(0, mkdir(fRuntime.c_str(), 0700));
	}
	void TearDown() override
	{
		for (Child& child : fChildren)
			Kill(child);
	}

	Child& Start(const std::map<std::string, std::string>& changes = {},
	             const std::string& role = "single")
	{
		std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", fRuntime}};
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

	TempHome fHome;
	std::string fRuntime;
	std::deque<Child> fChildren; // references stay valid as copies are added
};

TEST_F(Launch, ASecondStartHandsOverBeforeTheDisplayAndTheMainWindowComesToTheFront)
{
	Child& first = Start();
	ASSERT_TRUE(IsRunning(first)) << first.reported << ReadUntil(first.errors, "", 100);
	EXPECT_EQ(std::string::npos, first.reported.find("windows not set up")) << first.reported;

	// The lock and the socket are the owner's only.
	std::map<std::string, mode_t> files = FilesIn(fRuntime);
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
	for (const auto& file : FilesIn(fRuntime))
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
	for (const auto& file : FilesIn(fRuntime))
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

// A private runtime folder too deep for a socket name of 108 bytes.
const std::string kDeep = "/" + std::string(60, 'r') + "/" + std::string(60, 'r');

struct MeetingCase
{
	const char* name;
	// The environment of the first and of the second start, over the fixture's own; "@" at
	// the start of a value stands for the test's private root folder.
	std::map<std::string, std::string> first;
	std::map<std::string, std::string> second;
	bool meet;
	const char* role = "single";
};

void PrintTo(const MeetingCase& c, std::ostream* os)
{
	*os << c.name;
}

class Meeting : public Launch, public ::testing::WithParamInterface<MeetingCase>
{
protected:
	std::map<std::string, std::string> Resolve(const std::map<std::string, std::string>& env)
	{
		std::map<std::string, std::string> resolved;
		for (const auto& pair : env) {
			std::string value = pair.second;
			if (!value.empty() && value[0] == '@')
				value = fHome.Root() + value.substr(1);
			resolved[pair.first] = value;
		}
		return resolved;
	}
};

TEST_P(Meeting, TwoStartsMeetExactlyWhenTheyShareUserSignatureAndSettingsFolder)
{
	const MeetingCase& c = GetParam();
	ASSERT_EQ(0, mkdir((fHome.Root() + "/other-config").c_str(), 0700));
	ASSERT_EQ(0, symlink((fHome.Root() + "/config").c_str(), (fHome.Root() + "/linked").c_str()));
	ASSERT_EQ(0, mkdir((fHome.Root() + "/open-runtime").c_str(), 0700));
	ASSERT_EQ(0, chmod((fHome.Root() + "/open-runtime").c_str(), 0777));
	// Root ignores modes: a folder of another user, closed to others, is still not ours.
	std::string foreign = fHome.Root() + "/foreign-runtime";
	ASSERT_EQ(0, mkdir(foreign.c_str(), 0700));
	bool haveForeign = chown(foreign.c_str(), getuid() + 4242, getgid()) == 0;
	if (!haveForeign && c.first.count("XDG_RUNTIME_DIR") &&
	    c.first.at("XDG_RUNTIME_DIR") == "@/foreign-runtime")
		GTEST_SKIP() << "giving a folder to another user needs root (CI runs as root)";
	std::string deep = fHome.Root() + kDeep;
	ASSERT_EQ(0, mkdir(deep.substr(0, deep.rfind('/')).c_str(), 0700));
	ASSERT_EQ(0, mkdir(deep.c_str(), 0700));

	Child& first = Start(Resolve(c.first), c.role);
	ASSERT_TRUE(IsRunning(first)) << first.reported << ReadUntil(first.errors, "", 100);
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
	EXPECT_TRUE(FilesIn(fHome.Root() + "/open-runtime").empty());
	EXPECT_TRUE(FilesIn(foreign).empty());
	EXPECT_TRUE(FilesIn(deep).empty());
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
        MeetingCase{
            "RuntimeFolderUnset", {{"XDG_RUNTIME_DIR", ""}}, {{"XDG_RUNTIME_DIR", ""}}, true},
        // Neither may use it, so both fall back to the same private folder.
        MeetingCase{"RuntimeFolderOpenToOthers",
                    {{"XDG_RUNTIME_DIR", "@/open-runtime"}},
                    {{"XDG_RUNTIME_DIR", ""}},
                    true},
        MeetingCase{"RuntimeFolderOfAnotherUser",
                    {{"XDG_RUNTIME_DIR", "@/foreign-runtime"}},
                    {{"XDG_RUNTIME_DIR", ""}},
                    true},
        // No room for a socket name under it: the fallback folder again.
        MeetingCase{"RuntimeFolderPathTooLong",
                    {{"XDG_RUNTIME_DIR", "@" + kDeep}},
                    {{"XDG_RUNTIME_DIR", ""}},
                    true},
        MeetingCase{"MultipleLaunch", {}, {}, false, "multiple"}),
    [](const ::testing::TestParamInfo<MeetingCase>& info) { return info.param.name; });

TEST_F(Launch, TheFallbackFolderIsPrivateToTheUser)
{
	Child& first = Start({{"XDG_RUNTIME_DIR", ""}});
	ASSERT_TRUE(IsRunning(first));
	std::string folder = "/tmp/wrennick-" + std::to_string(getuid());
	struct stat info;
	ASSERT_EQ(0, lstat(folder.c_str(), &info));
	EXPECT_TRUE(S_ISDIR(info.st_mode));
	EXPECT_EQ(getuid(), info.st_uid);
	EXPECT_EQ(0700u, info.st_mode & 07777);
	EXPECT_EQ(0, Terminate(first));
}

// In a child with a /tmp of its own: the fallback folder someone else planted is not used.
int PathsWithPlantedFallback(bool asLink)
{
	if (unshare(CLONE_NEWNS) != 0 || mount(NULL, "/", NULL, MS_REC | MS_PRIVATE, NULL) != 0 ||
	    mount("none", "/tmp", "tmpfs", 0, NULL) != 0)
		return 77;
	std::string folder = "/tmp/wrennick-" + std::to_string(getuid());
	if (asLink) {
		if (mkdir("/tmp/elsewhere", 0700) != 0 || symlink("/tmp/elsewhere", folder.c_str()) != 0)
			return 78;
	} else if (mkdir(folder.c_str(), 0777) != 0 || chmod(folder.c_str(), 0777) != 0 ||
	           chown(folder.c_str(), getuid() + 4242, getgid()) != 0) {
		return 78;
	}
	unsetenv("XDG_RUNTIME_DIR");
	std::string lock, socket;
	if (LaunchGuard::PathsFor(kSignature, &lock, &socket))
		return 1;
	// Nothing was made in it or through it, nor was it changed.
	if (!FilesIn(asLink ? "/tmp/elsewhere" : folder).empty())
		return 2;
	struct stat info;
	if (lstat(folder.c_str(), &info) != 0)
		return 3;
	if (asLink ? !S_ISLNK(info.st_mode) : (info.st_mode & 07777) != 0777)
		return 4;
	return 0;
}

int RunForked(bool asLink)
{
	pid_t pid = fork();
	if (pid == 0)
		_exit(PathsWithPlantedFallback(asLink));
	int status = 0;
	if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
		return -1;
	return WEXITSTATUS(status);
}

TEST(LaunchFallback, AFallbackFolderSomeoneElseOwnsOrALinkIsNotUsed)
{
	if (getuid() != 0)
		GTEST_SKIP() << "planting a folder of another user needs root (CI runs as root)";
	TempHome home;
	for (bool asLink : {false, true}) {
		int result = RunForked(asLink);
		if (result == 77)
			GTEST_SKIP() << "no private mount table for /tmp here";
		EXPECT_EQ(0, result) << (asLink ? "link" : "foreign folder");
	}
}

TEST_F(Launch, ARunningCopyThatDoesNotAnswerIsNotTakenForAHandOver)
{
	Child& first = Start();
	ASSERT_TRUE(IsRunning(first));
	ASSERT_EQ(0, kill(first.pid, SIGSTOP));
	Child& second = Start();
	// It keeps trying for a while, then tells the user and waits for the notice to be closed.
	EXPECT_EQ(-1, WaitForExit(second, 2000)) << "it gave up too early, or ran";
	std::string errors = ReadUntil(second.errors, "does not answer", 10000);
	EXPECT_NE(std::string::npos, errors.find("does not answer")) << errors;
	EXPECT_EQ(-1, WaitForExit(second, 200)) << "no status may claim a hand-over";
	EXPECT_EQ("", ReadUntil(second.report, "", 200)) << "it must not run beside the first";
	Kill(second);

	// The first copy, going on, finds the request of a start that is gone, and lives.
	ASSERT_EQ(0, kill(first.pid, SIGCONT));
	first.reported += ReadUntil(first.report, "relaunched", 10000);
	EXPECT_NE(std::string::npos, first.reported.find("relaunched")) << first.reported;
	Child& third = Start();
	ExpectHandedOver(third);
	EXPECT_EQ(0, Terminate(first));
}

} // namespace
