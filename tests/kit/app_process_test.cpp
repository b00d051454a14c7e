// Whole processes: a termination signal quits the application normally; a display that cannot
// be opened ends the process with one line and status 1, and so does memory that runs out,
// wherever it runs out; numbers keep the C form under a locale with a decimal comma. The test
// executable runs itself as the child, in the role ApplicationChild; WN_CHILD_ROLE says what
// the child does.

#include <AppDefs.h>
#include <Application.h>
#include <ListItem.h>
#include <ListView.h>
#include <Message.h>
#include <Window.h>

#include "DisplayHook.h"

#include "TempHome.h"
#include "child_role.h"

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include <QByteArray>

namespace {

// Posted just before Run: handled, it says the child's loop runs.
const uint32 kRunning = 'cRun';

class ReportingApplication : public BApplication
{
public:
	ReportingApplication() : BApplication("application/x-vnd.Wrennick-kit-child", B_MULTIPLE_LAUNCH)
	{
	}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == kRunning) {
			Report("running");
			return;
		}
		BApplication::MessageReceived(message);
	}
	bool QuitRequested() override
	{
		Report("quit-requested");
		return BApplication::QuitRequested();
	}
};

// Starts this test executable again as the child in role, with the environment changed as
// given (an empty value removes the variable) and the arguments after its name.
RoleChild StartChild(const std::string& role, const Environment& changes,
                     const std::vector<std::string>& arguments = {})
{
	Environment env = CurrentEnvironment();
	ChangeEnvironment(env, changes);
	env["WN_CHILD_ROLE"] = role;
	return StartRole("ApplicationChild", env, arguments);
}

// The child's exit status; one that has not ended within 10 seconds is killed (-1).
int WaitForEnd(RoleChild& child)
{
	int status = WaitForExit(child, 10000);
	if (status < 0)
		Kill(child);
	return status;
}

// How numbers are written and read now, and the locale of the characters.
void ReportNumbers()
{
	char text[32];
	snprintf(text, sizeof(text), "%.2f", 0.5);
	Report(std::string("formatted ") + text);
	const char* number = "0.25";
	char* end = NULL;
	double value = strtod(number, &end);
	Report(value == 0.25 && end == number + 4 ? "parsed 0.25" : "parsed wrongly");
	const char* ctype = setlocale(LC_CTYPE, NULL);
	Report(std::string("ctype ") + (ctype != NULL ? ctype : "unknown"));
}

// From now on the process may map only a little more than it has mapped now.
void LimitAddressSpace(size_t more)
{
	FILE* status = fopen("/proc/self/status", "r");
	unsigned long kilobytes = 0;
	char line[256];
	while (status != NULL && fgets(line, sizeof(line), status) != NULL)
		sscanf(line, "VmSize: %lu kB", &kilobytes);
	if (status != NULL)
		fclose(status);
	struct rlimit limit;
	getrlimit(RLIMIT_AS, &limit);
	limit.rlim_cur = (rlim_t)kilobytes * 1024 + more;
	setrlimit(RLIMIT_AS, &limit);
}

// Runs memory out in the way the role names; returns only when it did not run out.
void RunOutOfMemory(const char* role)
{
	if (strcmp(role, "memory-kit") == 0) {
		// A message's copy of data that no longer fits.
		const size_t size = 128 << 20;
		char* data = (char*)calloc(size, 1);
		LimitAddressSpace(32 << 20);
		BMessage message('big ');
		message.AddData("data", B_RAW_TYPE, data, (ssize_t)size);
		free(data);
	} else if (strcmp(role, "memory-rows") == 0) {
		// A list of more rows than the display has room for, shown at once: the display makes
		// them all in one go, where Qt's own arrays of rows would crash on a failed allocation.
		BWindow* window = new BWindow(BRect(10, 10, 209, 209), "rows", B_TITLED_WINDOW_LOOK,
		                              B_NORMAL_WINDOW_FEEL, 0);
		window->Show();
		BListView* list = new BListView(BRect(0, 0, 199, 199), "list");
		// Long texts: the display keeps little else per row.
		std::string text(120, 'r');
		for (int i = 0; i < 1000000; i++)
			list->AddItem(new BStringItem(text.c_str()));
		LimitAddressSpace(256 << 20);
		window->Lock();
		window->AddChild(list);
		window->Unlock();
		display::RunSync([] {});
	} else if (strcmp(role, "memory-qt") == 0) {
		// Qt's own code on the display thread throws std::bad_alloc where it checks.
		display::RunSync([] {
			QByteArray bytes;
			bytes.resize((qsizetype)1 << 42);
		});
	}
}

WN_ROLE(ApplicationChild)
{
	const char* role = getenv("WN_CHILD_ROLE");
	// Every role constructs the application; without a display that ends the process.
	ReportingApplication* app = new ReportingApplication;
	Report("constructed");
	if (role != NULL && strcmp(role, "locale") == 0) {
		ReportNumbers();
		app->PostMessage(B_QUIT_REQUESTED);
	}
	if (role != NULL && strncmp(role, "memory-", 7) == 0) {
		RunOutOfMemory(role);
		Report("survived");
		app->PostMessage(B_QUIT_REQUESTED);
	}
	app->PostMessage(kRunning);
	app->Run();
	Report("ended");
	delete app;
	return 0;
}

class Signals : public ::testing::TestWithParam<int>
{
};

TEST_P(Signals, ATerminationSignalRunsQuitRequestedAndEndsRun)
{
	TempHome home;
	RoleChild child = StartChild("signal", {{"QT_QPA_PLATFORM", "offscreen"}});
	ASSERT_GT(child.pid, 0);
	std::string report = ReadUntil(child.report, "running\n", 10000);
	ASSERT_NE(std::string::npos, report.find("running\n")) << report;
	ASSERT_EQ(0, kill(child.pid, GetParam()));
	report += ReadUntil(child.report, "", 10000);
	EXPECT_EQ("constructed\nrunning\nquit-requested\nended\n", report);
	EXPECT_EQ(0, WaitForEnd(child));
	child.Close();
}

INSTANTIATE_TEST_SUITE_P(TermIntHup, Signals, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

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
	RoleChild child = StartChild("no-display", GetParam().env);
	ASSERT_GT(child.pid, 0);
	std::string errors = ReadUntil(child.errors, "", 20000);
	std::string report = ReadUntil(child.report, "", 1000);
	EXPECT_EQ(1, WaitForEnd(child));
	EXPECT_EQ("", report) << "the application must not be constructed";
	ASSERT_FALSE(errors.empty());
	EXPECT_EQ('\n', errors.back());
	EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "more than one line:\n" << errors;
	EXPECT_EQ(std::string(GetParam().line) + "\n", errors);
	child.Close();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoDisplay,
    ::testing::Values(
        NoDisplayCase{"DisplayUnset",
                      {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
                      "exe: no X11 display: DISPLAY is unset"},
        NoDisplayCase{"WaylandDisplayUnset",
                      {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", ""}},
                      "exe: no Wayland display: WAYLAND_DISPLAY is unset"},
        NoDisplayCase{"DefaultPlatformNothingSet",
                      {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
                      "exe: no X11 or Wayland display: DISPLAY and WAYLAND_DISPLAY are unset"},
        NoDisplayCase{"NoServerBehindDisplay",
                      {{"QT_QPA_PLATFORM", "xcb"},
                       {"DISPLAY", ":187"},
                       {"WAYLAND_DISPLAY", ""},
                       {"XAUTHORITY", "/nonexistent"}},
                      "exe: cannot open an X11 display (DISPLAY=:187)"},
        NoDisplayCase{"NoCompositorBehindWaylandDisplay",
                      {{"QT_QPA_PLATFORM", ""},
                       {"DISPLAY", ""},
                       {"WAYLAND_DISPLAY", "wn-no-such-compositor"},
                       {"XDG_RUNTIME_DIR", "/nonexistent"}},
                      "exe: cannot open an X11 or Wayland display (DISPLAY is unset, "
                      "WAYLAND_DISPLAY=wn-no-such-compositor)"}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });

class OutOfMemory : public ::testing::TestWithParam<const char*>
{
};

TEST_P(OutOfMemory, EndsWithOneLineOnStandardErrorAndStatusOne)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	GTEST_SKIP() << "a sanitizer's allocator ends the process itself when memory runs out";
#endif
	TempHome home;
	RoleChild child = StartChild(GetParam(), {{"QT_QPA_PLATFORM", "offscreen"}});
	ASSERT_GT(child.pid, 0);
	std::string errors = ReadUntil(child.errors, "", 60000);
	std::string report = ReadUntil(child.report, "", 1000);
	EXPECT_EQ(1, WaitForEnd(child)) << errors;
	EXPECT_EQ("constructed\n", report);
	// The line is the last thing said, and said once (the name is the one the child was
	// started by).
	std::string line = ": out of memory\n";
	ASSERT_GE(errors.size(), line.size()) << errors;
	EXPECT_EQ(line, errors.substr(errors.size() - line.size())) << errors;
	EXPECT_EQ(errors.find(line), errors.size() - line.size()) << errors;
	size_t start = errors.rfind('\n', errors.size() - 2);
	EXPECT_EQ("exe: out of memory\n", errors.substr(start == std::string::npos ? 0 : start + 1));
	child.Close();
}

INSTANTIATE_TEST_SUITE_P(Where, OutOfMemory,
                         ::testing::Values("memory-kit", "memory-rows", "memory-qt"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
	                         std::string name = info.param + 7;
	                         name[0] = (char)toupper(name[0]);
	                         return name;
                         });

TEST(NumericLocale, NumbersKeepTheCFormUnderALocaleWithADecimalComma)
{
	TempHome home;
	std::string command =
	    "localedef -i de_DE -f UTF-8 '" + home.Root() + "/de_DE.UTF-8' >/dev/null 2>&1";
	if (system(command.c_str()) != 0)
		GTEST_SKIP() << "localedef could not make de_DE.UTF-8 (is the locales package there?)";
	RoleChild child = StartChild(
	    "locale",
	    {{"QT_QPA_PLATFORM", "offscreen"}, {"LC_ALL", "de_DE.UTF-8"}, {"LOCPATH", home.Root()}});
	ASSERT_GT(child.pid, 0);
	std::string report = ReadUntil(child.report, "ended\n", 20000);
	EXPECT_EQ(0, WaitForEnd(child));
	// The user's locale is in effect for all but the numbers.
	EXPECT_NE(std::string::npos, report.find("ctype de_DE.UTF-8\n")) << report;
	EXPECT_NE(std::string::npos, report.find("formatted 0.50\n")) << report;
	EXPECT_NE(std::string::npos, report.find("parsed 0.25\n")) << report;
	EXPECT_NE(std::string::npos, report.find("ended\n")) << report;
	child.Close();
}

} // namespace
