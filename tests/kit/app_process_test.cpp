// Whole processes: a termination signal quits the application normally; a display that cannot
// be opened ends the process with one line and status 1; numbers keep the C form under a
// locale with a decimal comma. The test executable runs itself as the child, in the role named
// by WN_CHILD_ROLE.

#include <AppDefs.h>
#include <Application.h>

#include "TempHome.h"

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The child tells the parent what happened through this descriptor.
void Report(const char* line)
{
	const char* fd = getenv("WN_CHILD_FD");
	if (fd == NULL)
		return;
	std::string text = std::string(line) + "\n";
	ssize_t ignored = write(atoi(fd), text.data(), text.size());
	(void)ignored;
}

class ReportingApplication : public BApplication
{
public:
	ReportingApplication() : BApplication("application/x-vnd.Wrennick-kit-child") {}
	void ArgvReceived(int32 argc, char** argv) override
	{
		Report(("argc " + std::to_string(argc)).c_str());
		for (int32 i = 0; i < argc; i++)
			Report((std::string("arg ") + argv[i]).c_str());
		Report(argv[argc] == NULL ? "ends with NULL" : "no NULL at the end");
	}
	void ReadyToRun() override
	{
		Report("running");
		const char* role = getenv("WN_CHILD_ROLE");
		if (role != NULL && strcmp(role, "argv") == 0)
			PostMessage(B_QUIT_REQUESTED);
	}
	bool QuitRequested() override
	{
		Report("quit-requested");
		return BApplication::QuitRequested();
	}
};

struct Child
{
	pid_t pid = -1;
	int report = -1; // read end of the report pipe
	int errors = -1; // read end of the child's stderr
};

// Starts this test executable again, running only the child test, with the environment
// changed as given (an empty value removes the variable) and the arguments after its name.
Child StartChild(const std::string& role, const std::map<std::string, std::string>& changes,
                 const std::vector<std::string>& arguments = {})
{
	Child child;
	int report[2], errors[2];
	if (pipe2(report, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0)
		return child;
	std::map<std::string, std::string> env;
	for (char** e = environ; *e != NULL; e++) {
		std::string entry = *e;
		size_t eq = entry.find('=');
		if (eq != std::string::npos)
			env[entry.substr(0, eq)] = entry.substr(eq + 1);
	}
	for (const auto& change : changes) {
		if (change.second.empty())
			env.erase(change.first);
		else
			env[change.first] = change.second;
	}
	env["WN_CHILD_ROLE"] = role;
	env["WN_CHILD_FD"] = "3";
	// Through the environment, so that the command line holds only the given arguments.
	env["GTEST_FILTER"] = "ChildProcess.Role";
	std::vector<std::string> entries;
	for (const auto& pair : env)
		entries.push_back(pair.first + "=" + pair.second);
	std::vector<char*> envp;
	for (std::string& entry : entries)
		envp.push_back(&entry[0]);
	envp.push_back(NULL);
	std::vector<std::string> strings = {"/proc/self/exe"};
	strings.insert(strings.end(), arguments.begin(), arguments.end());
	std::vector<char*> argv;
	for (std::string& argument : strings)
		argv.push_back(&argument[0]);
	argv.push_back(NULL);

	child.pid = fork();
	if (child.pid == 0) {
		dup2(report[1], 3);
		dup2(errors[1], 2);
		int devnull = open("/dev/null", O_WRONLY);
		dup2(devnull, 1);
		execve("/proc/self/exe", argv.data(), envp.data());
		_exit(127);
	}
	close(report[1]);
	close(errors[1]);
	child.report = report[0];
	child.errors = errors[0];
	return child;
}

// Reads from fd until the text contains what, or the descriptor ends, or the time is up.
std::string ReadUntil(int fd, const std::string& what, int milliseconds)
{
	std::string text;
	while (what.empty() || text.find(what) == std::string::npos) {
		struct pollfd p = {fd, POLLIN, 0};
		if (poll(&p, 1, milliseconds) <= 0)
			break;
		char buffer[256];
		ssize_t n = read(fd, buffer, sizeof(buffer));
		if (n <= 0)
			break;
		text.append(buffer, n);
	}
	return text;
}

int WaitForExit(pid_t pid)
{
	for (int i = 0; i < 1000; i++) {
		int status = 0;
		pid_t done = waitpid(pid, &status, WNOHANG);
		if (done == pid)
			return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		usleep(10000);
	}
	kill(pid, SIGKILL);
	waitpid(pid, NULL, 0);
	return -1;
}

// How numbers are written and read now, and the locale of the characters.
void ReportNumbers()
{
	char text[32];
	snprintf(text, sizeof(text), "%.2f", 0.5);
	Report((std::string("formatted ") + text).c_str());
	const char* number = "0.25";
	char* end = NULL;
	double value = strtod(number, &end);
	Report(value == 0.25 && end == number + 4 ? "parsed 0.25" : "parsed wrongly");
	const char* ctype = setlocale(LC_CTYPE, NULL);
	Report((std::string("ctype ") + (ctype != NULL ? ctype : "unknown")).c_str());
}

TEST(ChildProcess, Role)
{
	const char* role = getenv("WN_CHILD_ROLE");
	if (role == NULL)
		GTEST_SKIP() << "only run as a child process";
	// Every role constructs the application; without a display that ends the process.
	ReportingApplication* app = new ReportingApplication;
	Report("constructed");
	if (strcmp(role, "locale") == 0) {
		ReportNumbers();
		app->PostMessage(B_QUIT_REQUESTED);
	}
	app->Run();
	Report("ended");
	delete app;
	_exit(0);
}

class Signals : public ::testing::TestWithParam<int>
{
};

TEST_P(Signals, ATerminationSignalRunsQuitRequestedAndEndsRun)
{
	TempHome home;
	Child child = StartChild("signal", {{"QT_QPA_PLATFORM", "offscreen"}});
	ASSERT_GT(child.pid, 0);
	std::string report = ReadUntil(child.report, "running\n", 10000);
	ASSERT_NE(std::string::npos, report.find("running\n")) << report;
	ASSERT_EQ(0, kill(child.pid, GetParam()));
	report += ReadUntil(child.report, "", 10000);
	EXPECT_EQ("constructed\nrunning\nquit-requested\nended\n", report);
	EXPECT_EQ(0, WaitForExit(child.pid));
	close(child.report);
	close(child.errors);
}

INSTANTIATE_TEST_SUITE_P(TermIntHup, Signals, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

// A desktop may start the program with a file or a URL: the arguments reach ArgvReceived once,
// whole and in order, before ReadyToRun; a start with none calls it not at all.
TEST(Arguments, ReachArgvReceivedBeforeReadyToRun)
{
	struct Case
	{
		std::vector<std::string> arguments;
		std::string expected;
	};
	const Case cases[] = {
	    {{}, "constructed\nrunning\nquit-requested\nended\n"},
	    {{"/home/u/some file.txt", "", "-", "--", "ünïcode"},
	     "constructed\nargc 6\narg /proc/self/exe\narg /home/u/some file.txt\narg \narg -\n"
	     "arg --\narg ünïcode\nends with NULL\nrunning\nquit-requested\nended\n"},
	};
	for (const Case& one : cases) {
		TempHome home;
		Child child = StartChild("argv", {{"QT_QPA_PLATFORM", "offscreen"}}, one.arguments);
		ASSERT_GT(child.pid, 0);
		EXPECT_EQ(one.expected, ReadUntil(child.report, "", 10000));
		EXPECT_EQ(0, WaitForExit(child.pid));
		close(child.report);
		close(child.errors);
	}
}

struct NoDisplayCase
{
	const char* name;
	std::map<std::string, std::string> env;
	// The line, which names the displays that were tried.
	const char* line;
};

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase>
{
};

TEST_P(NoDisplay, EndsWithOneLineOnStandardErrorAndStatusOne)
{
	TempHome home;
	Child child = StartChild("no-display", GetParam().env);
	ASSERT_GT(child.pid, 0);
	std::string errors = ReadUntil(child.errors, "", 20000);
	std::string report = ReadUntil(child.report, "", 1000);
	EXPECT_EQ(1, WaitForExit(child.pid));
	EXPECT_EQ("", report) << "the application must not be constructed";
	ASSERT_FALSE(errors.empty());
	EXPECT_EQ('\n', errors.back());
	EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "more than one line:\n" << errors;
	EXPECT_EQ(std::string(GetParam().line) + "\n", errors);
	close(child.report);
	close(child.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoDisplay,
    ::testing::Values(
        NoDisplayCase{"DisplayUnset",
                      {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
                      "wrennick: no X11 display: DISPLAY is unset"},
        NoDisplayCase{"WaylandDisplayUnset",
                      {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", ""}},
                      "wrennick: no Wayland display: WAYLAND_DISPLAY is unset"},
        NoDisplayCase{"DefaultPlatformNothingSet",
                      {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
                      "wrennick: no X11 or Wayland display: DISPLAY and WAYLAND_DISPLAY are unset"},
        NoDisplayCase{"NoServerBehindDisplay",
                      {{"QT_QPA_PLATFORM", "xcb"},
                       {"DISPLAY", ":187"},
                       {"WAYLAND_DISPLAY", ""},
                       {"XAUTHORITY", "/nonexistent"}},
                      "wrennick: cannot open an X11 display (DISPLAY=:187)"},
        NoDisplayCase{"NoCompositorBehindWaylandDisplay",
                      {{"QT_QPA_PLATFORM", ""},
                       {"DISPLAY", ""},
                       {"WAYLAND_DISPLAY", "wn-no-such-compositor"},
                       {"XDG_RUNTIME_DIR", "/nonexistent"}},
                      "wrennick: cannot open an X11 or Wayland display (DISPLAY is unset, "
                      "WAYLAND_DISPLAY=wn-no-such-compositor)"}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });

TEST(NumericLocale, NumbersKeepTheCFormUnderALocaleWithADecimalComma)
{
	TempHome home;
	std::string command =
	    "localedef -i de_DE -f UTF-8 '" + home.Root() + "/de_DE.UTF-8' >/dev/null 2>&1";
	if (system(command.c_str()) != 0)
		GTEST_SKIP() << "localedef could not make de_DE.UTF-8 (is the locales package there?)";
	Child child = StartChild(
	    "locale",
	    {{"QT_QPA_PLATFORM", "offscreen"}, {"LC_ALL", "de_DE.UTF-8"}, {"LOCPATH", home.Root()}});
	ASSERT_GT(child.pid, 0);
	std::string report = ReadUntil(child.report, "ended\n", 20000);
	EXPECT_EQ(0, WaitForExit(child.pid));
	// The user's locale is in effect for all but the numbers.
	EXPECT_NE(std::string::npos, report.find("ctype de_DE.UTF-8\n")) << report;
	EXPECT_NE(std::string::npos, report.find("formatted 0.50\n")) << report;
	EXPECT_NE(std::string::npos, report.find("parsed 0.25\n")) << report;
	EXPECT_NE(std::string::npos, report.find("ended\n")) << report;
	close(child.report);
	close(child.errors);
}

} // namespace
