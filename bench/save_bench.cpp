// The save that follows every change, with 5,000 entries: how long the main window is held (its
// lock, while it writes its part of the document into memory), against the whole save, which
// also writes the file and puts it on the disk with the window free again.

#include <DataIO.h>
#include <Window.h>

#include "WnApplication.h"
#include "WnEntryWindow.h"
#include "WnStateDocument.h"
#include "WnXmlStream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

WnApplication* gApp = NULL;
WnEntryWindow* gWindow = NULL;

// A settings folder of its own with a state of 5,000 entries, each with a URL and two pairs.
std::string MakeState()
{
	char root[] = "/tmp/wn-save-bench-XXXXXX";
	if (mkdtemp(root) == NULL)
		return "";
	std::string folder = std::string(root) + "/Hollowfen/Wrennick";
	mkdir((std::string(root) + "/Hollowfen").c_str(), 0700);
	mkdir(folder.c_str(), 0700);
	std::string text = "<State version = 1.0>\n\t<Window type = WnEntryWindow>\n\t\t<Entries>\n";
	char line[256];
	for (int i = 0; i < 5000; i++) {
		snprintf(line, sizeof(line),
		         "\t\t\t<Entry name = site%04d url = https://site%04d.example/login>\n"
		         "\t\t\t\t<key_value key = user value = user%04d@example.org></key_value>\n"
		         "\t\t\t\t<key_value key = password value = \"pass word %04d\"></key_value>\n"
		         "\t\t\t</Entry>\n",
		         i, i, i, i);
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

// What a save holds the window for.
void WindowHeld(benchmark::State& state)
{
	for (auto _ : state) {
		WnStateDocument document;
		gWindow->Lock();
		benchmark::DoNotOptimize(gWindow->ShareState(document));
		gWindow->Unlock();
		state.PauseTiming();
		BMallocIO written;
		WnXmlStream stream(&written);
		if (!document.Write(stream) || written.BufferLength() < 5000 * 100)
			state.SkipWithError("the document is not whole");
		state.ResumeTiming();
	}
}
BENCHMARK(WindowHeld)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void WholeSave(benchmark::State& state)
{
	for (auto _ : state) {
		if (gApp->SaveState() != B_OK)
			state.SkipWithError("the save failed");
	}
}
BENCHMARK(WholeSave)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	std::string root = MakeState();
	if (root.empty())
		return 1;
	setenv("XDG_CONFIG_HOME", root.c_str(), 1);
	benchmark::Initialize(&argc, argv);
	gApp = new WnApplication();
	gWindow = dynamic_cast<WnEntryWindow*>(gApp->WindowAt(0));
	if (gWindow == NULL)
		return 1;
	// Held as the application's own thread holds itself while it saves.
	gApp->Lock();
	benchmark::RunSpecifiedBenchmarks();
	gApp->Unlock();
	delete gApp;
	benchmark::Shutdown();
	std::string command = "rm -rf '" + root + "'";
	return system(command.c_str()) == 0 ? 0 : 1;
}
