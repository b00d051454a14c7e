// Start-up against a plain-Qt peer: each program is started as an outside process under a
// private Xvfb, in a settings world of its own with no state, and timed from its start to the
// moment its window is mapped, which the X server tells this tool (MapNotify on the root). Then
// it is killed and its peak memory read from wait4. Runs alternate between the two programs;
// the medians and their ratios are printed beside the goals.
//
// Then the same with a state of 1,000, 10,000 and 100,000 entries: Wrennick against a peer
// that reads the same state as XML with pugixml and fills a QListWidget with addItems (time:
// goal at most x0.6 of it), and against one that shows a QListView over a QStringListModel of
// the names (peak memory: goal at most x1.0 of it). Each program has put every row in its list
// before its window is mapped.
//
// Usage: startup_measure [PROGRAM PEER]; WN_STARTUP_RUNS sets the runs of each (15, at least
// 11).

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#ifndef WN_STARTUP_PROGRAM
#define WN_STARTUP_PROGRAM ""
#endif
#ifndef WN_STARTUP_PEER
#define WN_STARTUP_PEER ""
#endif

extern char** environ;

namespace {

const double kTimeGoal = 1.0;
const double kMemoryGoal = 1.05;
// A start that shows nothing in this long has failed.
const int kMapTimeoutMs = 20000;
// Unrecorded starts of each first, so that both find their libraries in the page cache.
const int kWarmUps = 2;

struct Program
{
	const char* name;
	std::string path;
	std::vector<double> milliseconds;
	std::vector<double> megabytes;
	// The peer's option and file ("--widget FILE"); none for Wrennick and the plain peer.
	std::string option;
	std::string file;
	// Wrennick's state, linked into each run's settings folder; empty for none.
	std::string state;
};

double Now()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

[[noreturn]] void Fail(const std::string& what)
{
	fprintf(stderr, "startup_measure: %s\n", what.c_str());
	exit(1);
}

pid_t gXvfb = -1;

void StopXvfb()
{
	if (gXvfb <= 0)
		return;
	kill(gXvfb, SIGTERM);
	waitpid(gXvfb, NULL, 0);
	gXvfb = -1;
}

// A private server on a free display; its number, as Xvfb writes it when it is ready.
std::string StartXvfb()
{
	int fds[2];
	if (pipe(fds) != 0)
		Fail("no pipe");
	gXvfb = fork();
	if (gXvfb < 0)
		Fail("cannot fork");
	if (gXvfb == 0) {
		int null = open("/dev/null", O_RDWR);
		dup2(null, 1);
		dup2(null, 2);
		dup2(fds[1], 3);
		execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
		       (char*)NULL);
		_exit(127);
	}
	close(fds[1]);
	std::string number;
	double deadline = Now() + 10000;
	struct pollfd wait = {fds[0], POLLIN, 0};
	while (number.find('\n') == std::string::npos && Now() < deadline) {
		if (poll(&wait, 1, 100) <= 0)
			continue;
		char bytes[16];
		ssize_t got = read(fds[0], bytes, sizeof(bytes));
		if (got <= 0)
			break;
		number.append(bytes, got);
	}
	close(fds[0]);
	number.erase(
	    std::remove_if(number.begin(), number.end(), [](char c) { return c < '0' || c > '9'; }),
	    number.end());
	if (number.empty())
		Fail("Xvfb did not start (is it installed? tools/install-deps.sh)");
	return ":" + number;
}

int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
{
	remove(path);
	return 0;
}

// A fresh settings world: home, configuration and runtime folders, nothing in them.
std::string MakeWorld()
{
	const char* tmp = getenv("TMPDIR");
	std::string base =
	    std::string(tmp != NULL && tmp[0] != '\0' ? tmp : "/tmp") + "/wn-startup-XXXXXX";
	std::vector<char> name(base.begin(), base.end());
	name.push_back('\0');
	if (mkdtemp(name.data()) == NULL)
		Fail("no temporary folder");
	std::string world = name.data();
	for (const char* sub : {"/home", "/config", "/runtime"}) {
		if (mkdir((world + sub).c_str(), 0700) != 0)
			Fail("cannot make " + world + sub);
	}
	return world;
}

// The next MapNotify of a top-level window the program asked for; false on a timeout or a
// broken connection.
bool WaitForMap(xcb_connection_t* connection, double deadline)
{
	struct pollfd wait = {xcb_get_file_descriptor(connection), POLLIN, 0};
	for (;;) {
		while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
			bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
			              !((xcb_map_notify_event_t*)event)->override_redirect;
			free(event);
			if (mapped)
				return true;
		}
		if (xcb_connection_has_error(connection))
			return false;
		int left = (int)(deadline - Now());
		if (left <= 0)
			return false;
		poll(&wait, 1, left);
	}
}

void Drain(xcb_connection_t* connection)
{
	free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), NULL));
	while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
		free(event);
}

void RunOnce(xcb_connection_t* connection, const std::string& display, Program* program,
             bool record)
{
	std::string world = MakeWorld();
	std::vector<std::string> variables = {
	    "HOME=" + world + "/home",
	    "XDG_CONFIG_HOME=" + world + "/config",
	    "XDG_RUNTIME_DIR=" + world + "/runtime",
	    "DISPLAY=" + display,
	    "QT_QPA_PLATFORM=xcb",
	    "PATH=/usr/local/bin:/usr/bin:/bin",
	    "LANG=C.UTF-8",
	};
	std::vector<char*> envp;
	for (std::string& variable : variables)
		envp.push_back(&variable[0]);
	envp.push_back(NULL);
	std::string path = program->path;
	std::string option = program->option;
	std::string file = program->file;
	char* argv[] = {&path[0], option.empty() ? NULL : &option[0], &file[0], NULL};
	if (!program->state.empty()) {
		std::string folder = world + "/config/Hollowfen";
		if (mkdir(folder.c_str(), 0700) != 0 || mkdir((folder + "/Wrennick").c_str(), 0700) != 0 ||
		    symlink(program->state.c_str(), (folder + "/Wrennick/state").c_str()) != 0)
			Fail("cannot put the state in " + folder);
	}

	Drain(connection);
	pid_t pid = -1;
	double start = Now();
	int spawned = posix_spawn(&pid, path.c_str(), NULL, NULL, argv, envp.data());
	if (spawned != 0)
		Fail("cannot start " + program->path + ": " + strerror(spawned));
	bool mapped = WaitForMap(connection, start + kMapTimeoutMs);
	double elapsed = Now() - start;
	kill(pid, SIGKILL);
	int status = 0;
	struct rusage usage;
	memset(&usage, 0, sizeof(usage));
	while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
	}
	nftw(world.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
	if (!mapped)
		Fail(program->path + " showed no window");
	if (!record)
		return;
	program->milliseconds.push_back(elapsed);
	program->megabytes.push_back(usage.ru_maxrss / 1024.0);
}

double Quantile(std::vector<double> values, double q)
{
	std::sort(values.begin(), values.end());
	double at = q * (values.size() - 1);
	size_t below = (size_t)at;
	if (below + 1 >= values.size())
		return values.back();
	return values[below] + (at - below) * (values[below + 1] - values[below]);
}

void PrintRow(const Program& program)
{
	printf("  %-22s %7.1f ms  (%.1f to %.1f)   %7.1f MiB  (%.1f to %.1f)\n", program.name,
	       Quantile(program.milliseconds, 0.5), Quantile(program.milliseconds, 0.0),
	       Quantile(program.milliseconds, 1.0), Quantile(program.megabytes, 0.5),
	       Quantile(program.megabytes, 0.0), Quantile(program.megabytes, 1.0));
}

// The same entries as Wrennick's state and as the XML tree the peers read.
void WriteStates(int entries, const std::string& state, const std::string& xml)
{
	FILE* ours = fopen(state.c_str(), "w");
	FILE* theirs = fopen(xml.c_str(), "w");
	if (ours == NULL || theirs == NULL)
		Fail("cannot write the states");
	const char* frame = "0.07820137 0.10430248 0.43010753 0.49543677 0";
	fprintf(ours,
	        "<State version = 1.0>\n\t<Window type = WnEntryWindow>\n\t\t<frame>%s</frame>\n"
	        "\t\t<Entries>\n",
	        frame);
	fprintf(theirs,
	        "<State version=\"1.0\">\n\t<Window type=\"WnEntryWindow\">\n"
	        "\t\t<frame>%s</frame>\n\t\t<Entries>\n",
	        frame);
	for (int i = 0; i < entries; i++) {
		fprintf(ours,
		        "\t\t\t<Entry name = site%07d url = https://site%07d.example/>\n"
		        "\t\t\t\t<key_value key = user value = user%07d@example.org></key_value>\n"
		        "\t\t\t\t<key_value key = password value = pw%07dx></key_value>\n\t\t\t</Entry>\n",
		        i, i, i, i);
		fprintf(theirs,
		        "\t\t\t<Entry name=\"site%07d\" url=\"https://site%07d.example/\">\n"
		        "\t\t\t\t<key_value key=\"user\" value=\"user%07d@example.org\"></key_value>\n"
		        "\t\t\t\t<key_value key=\"password\" value=\"pw%07dx\"></key_value>\n"
		        "\t\t\t</Entry>\n",
		        i, i, i, i);
	}
	fprintf(ours, "\t\t</Entries>\n\t</Window>\n</State>\n");
	fprintf(theirs, "\t\t</Entries>\n\t</Window>\n</State>\n");
	fclose(ours);
	fclose(theirs);
}

// Wrennick and the two list peers on a state of that many entries, alternating.
void MeasureEntries(xcb_connection_t* connection, const std::string& display,
                    const std::string& programPath, const std::string& peerPath, int entries,
                    int runs)
{
	std::string folder = MakeWorld();
	std::string state = folder + "/state";
	std::string xml = folder + "/state.xml";
	WriteStates(entries, state, xml);
	Program program = {"wrennick", programPath, {}, {}, "", "", state};
	Program widget = {"pugixml + QListWidget", peerPath, {}, {}, "--widget", xml, ""};
	Program view = {"pugixml + QListView", peerPath, {}, {}, "--view", xml, ""};
	Program* all[] = {&program, &widget, &view};
	RunOnce(connection, display, &program, false);
	RunOnce(connection, display, &widget, false);
	for (int i = 0; i < runs; i++) {
		for (int j = 0; j < 3; j++)
			RunOnce(connection, display, all[(i + j) % 3], true);
	}
	nftw(folder.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
	double timeRatio = Quantile(program.milliseconds, 0.5) / Quantile(widget.milliseconds, 0.5);
	double memoryRatio = Quantile(program.megabytes, 0.5) / Quantile(view.megabytes, 0.5);
	printf("\n%d entries: start-up to a mapped window with every row in its list, median (min to "
	       "max) of %d alternating runs each\n",
	       entries, runs);
	for (Program* one : all)
		PrintRow(*one);
	printf("  time   x%.3f of pugixml + QListWidget (goal <= x0.60): %s\n", timeRatio,
	       timeRatio <= 0.6 ? "met" : "missed");
	printf("  memory x%.3f of pugixml + QListView (goal <= x1.00): %s\n", memoryRatio,
	       memoryRatio <= 1.0 ? "met" : "missed");
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 1 && argc != 3) {
		fprintf(stderr, "usage: startup_measure [PROGRAM PEER]\n");
		return 2;
	}
	Program program = {"wrennick", argc == 3 ? argv[1] : WN_STARTUP_PROGRAM, {}, {}, "", "", ""};
	Program peer = {"plain Qt peer", argc == 3 ? argv[2] : WN_STARTUP_PEER, {}, {}, "", "", ""};
	const char* runsText = getenv("WN_STARTUP_RUNS");
	int runs = runsText != NULL ? atoi(runsText) : 15;
	if (runs < 11)
		runs = 11;
	for (const Program* one : {&program, &peer}) {
		if (access(one->path.c_str(), X_OK) != 0)
			Fail("no program at '" + one->path + "'");
	}

	std::string display = StartXvfb();
	atexit(StopXvfb);
	xcb_connection_t* connection = xcb_connect(display.c_str(), NULL);
	if (xcb_connection_has_error(connection))
		Fail("cannot connect to Xvfb at " + display);
	fcntl(xcb_get_file_descriptor(connection), F_SETFD, FD_CLOEXEC);
	xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
	uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
	xcb_void_cookie_t selected =
	    xcb_change_window_attributes_checked(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
	if (xcb_generic_error_t* error = xcb_request_check(connection, selected)) {
		free(error);
		Fail("cannot watch the root window");
	}

	for (int i = 0; i < kWarmUps; i++) {
		RunOnce(connection, display, &program, false);
		RunOnce(connection, display, &peer, false);
	}
	// Each round starts with the other program, so that a drift of the machine favours neither.
	for (int i = 0; i < runs; i++) {
		Program* first = i % 2 == 0 ? &peer : &program;
		Program* second = i % 2 == 0 ? &program : &peer;
		RunOnce(connection, display, first, true);
		RunOnce(connection, display, second, true);
	}
	double timeRatio = Quantile(program.milliseconds, 0.5) / Quantile(peer.milliseconds, 0.5);
	double memoryRatio = Quantile(program.megabytes, 0.5) / Quantile(peer.megabytes, 0.5);
	printf("Start-up to a mapped window under Xvfb, median (min to max) of %d alternating runs "
	       "each\n",
	       runs);
	printf("  %-16s %7s     %-14s %9s\n", "", "time", "", "peak RSS");
	PrintRow(peer);
	PrintRow(program);
	printf("  time   x%.3f of the peer (goal <= x%.2f): %s\n", timeRatio, kTimeGoal,
	       timeRatio <= kTimeGoal ? "met" : "missed");
	printf("  memory x%.3f of the peer (goal <= x%.2f): %s\n", memoryRatio, kMemoryGoal,
	       memoryRatio <= kMemoryGoal ? "met" : "missed");
	fflush(stdout);

	for (int entries : {1000, 10000, 100000}) {
		MeasureEntries(connection, display, program.path, peer.path, entries, runs);
		fflush(stdout);
	}
	xcb_disconnect(connection);
	return 0;
}
