// The program's whole save (the document written to a new file, synced and renamed over the
// state) against pugixml's save of the same tree to a file, also synced and renamed, at 1,000,
// 10,000 and 100,000 entries; each size in a fresh process, so that its first save is a first
// save of a process. Then, in the same process: how much a save raises the peak memory, and how
// long a click waits for the main window (the time to take its lock, which the window's thread
// needs to handle the click) while saves run, against the same with no save running.
//
// Each figure: the median of 11 alternating runs, with its min and max; "first" is the first
// save of the process.

#include <Window.h>

#include "WnApplication.h"
#include "WnEntryWindow.h"

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const int kRuns = 11;
const char* const kFrame = "0.07820137 0.10430248 0.43010753 0.49543677 0";

typedef std::chrono::steady_clock Clock;

double MsSince(Clock::time_point start)
{
	return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Spread
{
	double median, min, max;
};

Spread Of(std::vector<double> samples)
{
	std::sort(samples.begin(), samples.end());
	return {samples[samples.size() / 2], samples.front(), samples.back()};
}

void Entry(int i, char* name, char* url, char* user, char* password)
{
	snprintf(name, 64, "site%06d", i);
	snprintf(url, 64, "https://site%06d.example/login", i);
	snprintf(user, 64, "user%06d@example.org", i);
	snprintf(password, 64, "pass word %06d", i);
}

// A settings folder of its own with a state of count entries, each with a URL and two pairs.
std::string MakeState(int count)
{
	char root[] = "/tmp/wn-save-peer-XXXXXX";
	if (mkdtemp(root) == NULL)
		return "";
	std::string folder = std::string(root) + "/Hollowfen/Wrennick";
	mkdir((std::string(root) + "/Hollowfen").c_str(), 0700);
	mkdir(folder.c_str(), 0700);
	mkdir((std::string(root) + "/runtime").c_str(), 0700);
	std::string text = "<State version = 1.0>\n\t<Window type = WnEntryWindow>\n\t\t<frame>";
	text += kFrame;
	text += "</frame>\n\t\t<Entries>\n";
	char line[512], name[64], url[64], user[64], password[64];
	for (int i = 0; i < count; i++) {
		Entry(i, name, url, user, password);
		snprintf(line, sizeof(line),
		         "\t\t\t<Entry name = %s url = %s>\n"
		         "\t\t\t\t<key_value key = user value = %s></key_value>\n"
		         "\t\t\t\t<key_value key = password value = \"%s\"></key_value>\n"
		         "\t\t\t</Entry>\n",
		         name, url, user, password);
		text += line;
	}
	text += "\t\t</Entries>\n\t</Window>\n</State>\n";
	FILE* file = fopen((folder + "/state").c_str(), "w");
	if (file == NULL)
		return "";
	fwrite(text.data(), 1, text.size(), file);
	fclose(file);
	return root;
}

void BuildTree(int count, pugi::xml_document& document)
{
	pugi::xml_node state = document.append_child("State");
	state.append_attribute("version") = "1.0";
	pugi::xml_node window = state.append_child("Window");
	window.append_attribute("type") = "WnEntryWindow";
	window.append_child("frame").text() = kFrame;
	pugi::xml_node entries = window.append_child("Entries");
	char name[64], url[64], user[64], password[64];
	for (int i = 0; i < count; i++) {
		Entry(i, name, url, user, password);
		pugi::xml_node node = entries.append_child("Entry");
		node.append_attribute("name") = name;
		node.append_attribute("url") = url;
		pugi::xml_node pair = node.append_child("key_value");
		pair.append_attribute("key") = "user";
		pair.append_attribute("value") = user;
		pair = node.append_child("key_value");
		pair.append_attribute("key") = "password";
		pair.append_attribute("value") = password;
	}
}

// pugixml's save as a program would make it safely: a new file, synced, renamed into place.
bool PeerSave(const pugi::xml_document& tree, const std::string& folder)
{
	std::string temp = folder + "/peer.tmp";
	if (!tree.save_file(temp.c_str()))
		return false;
	int fd = open(temp.c_str(), O_RDONLY);
	bool synced = fd >= 0 && fsync(fd) == 0;
	if (fd >= 0)
		close(fd);
	return synced && rename(temp.c_str(), (folder + "/peer").c_str()) == 0;
}

long StatusKb(const char* field)
{
	FILE* status = fopen("/proc/self/status", "r");
	if (status == NULL)
		return -1;
	char line[256];
	long value = -1;
	size_t length = strlen(field);
	while (fgets(line, sizeof(line), status) != NULL) {
		if (strncmp(line, field, length) == 0)
			value = atol(line + length);
	}
	fclose(status);
	return value;
}

// The rise of the peak resident size over the size before, in kB, while run runs.
template <typename F> long PeakRise(F run)
{
	FILE* clear = fopen("/proc/self/clear_refs", "w");
	if (clear == NULL)
		return -1;
	fputs("5", clear); // resets the peak to the resident size now
	fclose(clear);
	long before = StatusKb("VmRSS:");
	run();
	return StatusKb("VmHWM:") - before;
}

// The waits for the window's lock, taken every 2 ms for duration, while saving keeps saving.
// The saves run on a thread of their own as the application's thread runs them; this thread
// holds the application locked for it since the application was made.
std::vector<double> LockWaits(BWindow* window, WnApplication* app, bool saving, double seconds)
{
	std::atomic<bool> done(false);
	std::thread saver([&] {
		while (saving && !done)
			app->SaveState();
	});
	std::vector<double> waits;
	Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
	                                           std::chrono::duration<double>(seconds));
	while (Clock::now() < end) {
		Clock::time_point start = Clock::now();
		window->Lock();
		window->Unlock();
		waits.push_back(MsSince(start));
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	done = true;
	saver.join();
	return waits;
}

int Measure(int count)
{
	std::string root = MakeState(count);
	if (root.empty())
		return 1;
	setenv("XDG_CONFIG_HOME", root.c_str(), 1);
	setenv("HOME", root.c_str(), 1);
	setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
	std::string folder = root + "/Hollowfen/Wrennick";
	WnApplication* app = new WnApplication();
	BWindow* window = app->WindowAt(0);
	if (window == NULL)
		return 1;
	pugi::xml_document tree;
	BuildTree(count, tree);

	app->Lock();
	std::vector<double> ours, peer;
	bool failed = false;
	for (int run = 0; run < kRuns; run++) {
		Clock::time_point start = Clock::now();
		failed |= app->SaveState() != B_OK;
		ours.push_back(MsSince(start));
		start = Clock::now();
		failed |= !PeerSave(tree, folder);
		peer.push_back(MsSince(start));
	}
	long oursRise = PeakRise([&] { failed |= app->SaveState() != B_OK; });
	long peerRise = PeakRise([&] { failed |= !PeerSave(tree, folder); });
	app->Unlock();
	if (failed) {
		fprintf(stderr, "a save failed\n");
		return 1;
	}
	Spread o = Of(ours), p = Of(peer);
	printf("%7d entries  save: ours %7.2f ms [%.2f-%.2f] first %.2f   pugixml %7.2f ms [%.2f-%.2f] "
	       "first %.2f   x%.2f (first x%.2f)   goal <= 1.0\n",
	       count, o.median, o.min, o.max, ours[0], p.median, p.min, p.max, peer[0],
	       o.median / p.median, ours[0] / peer[0]);
	printf("%7d entries  peak memory rise of a save: ours %ld kB, pugixml %ld kB   goal < 1024 "
	       "kB\n",
	       count, oursRise, peerRise);

	Spread idle = Of(LockWaits(window, app, false, 1.0));
	std::vector<double> during = LockWaits(window, app, true, 2.0);
	Spread busy = Of(during);
	printf("%7d entries  click wait: during saves %.3f ms [%.3f-%.3f], none %.3f ms [%.3f-%.3f]   "
	       "max x%.1f   goal max <= 16 ms\n",
	       count, busy.median, busy.min, busy.max, idle.median, idle.min, idle.max,
	       busy.max / std::max(idle.max, 0.001));
	delete app;
	std::string command = "rm -rf '" + root + "'";
	return system(command.c_str()) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	if (argc > 1)
		return Measure(atoi(argv[1]));
	int failures = 0;
	for (int count : {1000, 10000, 100000}) {
		fflush(stdout);
		pid_t child = fork();
		if (child == 0) {
			execl("/proc/self/exe", argv[0], std::to_string(count).c_str(), (char*)NULL);
			_exit(127);
		}
		int status = 0;
		if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
		    WEXITSTATUS(status) != 0)
			failures++;
	}
	return failures == 0 ? 0 : 1;
}
