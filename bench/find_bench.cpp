// The find field with 100,000 entries: each keystroke, from the field's change to the list on
// the display showing the result, against the match alone over the same entries (what no
// display could make faster) in the same run. The goal is 50 ms a keystroke.

#include <ListView.h>
#include <Message.h>
#include <TextControl.h>
#include <Window.h>

#include "WnApplication.h"
#include "WnEntry.h"
#include "WnEntryFilter.h"
#include "WnEntryWindow.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const int kEntries = 100000;
const char* const kWords[] = {"bank",   "mail",    "shop",    "forum",   "cloud",
                              "train",  "airline", "insurer", "library", "school",
                              "doctor", "tax",     "phone",   "energy",  "water",
                              "games",  "news",    "music",   "photos",  "wiki"};

WnApplication* gApp = NULL;
WnEntryWindow* gWindow = NULL;
BTextControl* gField = NULL;
BListView* gList = NULL;

std::string EntryName(int i)
{
	char name[64];
	snprintf(name, sizeof(name), "%s %06d", kWords[i % 20], i);
	return name;
}

// A settings folder of its own with 100,000 entries, each with a URL and two pairs.
std::string MakeState()
{
	char root[] = "/tmp/wn-find-bench-XXXXXX";
	if (mkdtemp(root) == NULL)
		return "";
	std::string folder = std::string(root) + "/Hollowfen/Wrennick";
	mkdir((std::string(root) + "/Hollowfen").c_str(), 0700);
	mkdir(folder.c_str(), 0700);
	std::string text = "<State version = 1.0>\n\t<Window type = WnEntryWindow>\n\t\t<Entries>\n";
	char line[512];
	for (int i = 0; i < kEntries; i++) {
		snprintf(line, sizeof(line),
		         "\t\t\t<Entry name = \"%s\" url = https://%s%06d.example/login>\n"
		         "\t\t\t\t<key_value key = user value = user%06d@example.org></key_value>\n"
		         "\t\t\t\t<key_value key = password value = \"pass word %06d\"></key_value>\n"
		         "\t\t\t</Entry>\n",
		         EntryName(i).c_str(), kWords[i % 20], i, i, i);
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

// Puts the text in the field as a keystroke would and waits until the display shows the rows;
// the rows shown.
int32 Keystroke(const char* text)
{
	gWindow->Lock();
	gField->SetText(text);
	// As the field tells its window of a keystroke, without the queue's wait in the figure.
	BMessage changed(WnEntryWindow::FIND_CHANGED);
	gWindow->MessageReceived(&changed);
	// A query waits behind every command before it: the rows are on the display then.
	gList->CurrentSelection(0);
	int32 rows = gList->CountItems();
	gWindow->Unlock();
	return rows;
}

// From the text before to the text after, one keystroke; rows is what must show.
void Type(benchmark::State& state, const char* before, const char* after, int32 rows)
{
	for (auto _ : state) {
		state.PauseTiming();
		Keystroke(before);
		state.ResumeTiming();
		int32 shown = Keystroke(after);
		if (shown != rows) {
			state.SkipWithError("the list does not show the matches");
			break;
		}
	}
}

// The first letter: every entry looked at, a tenth of the rows stay (bank and wiki).
void FirstLetter(benchmark::State& state)
{
	Type(state, "", "K", 2 * kEntries / 20);
}
BENCHMARK(FirstLetter)->Unit(benchmark::kMillisecond)->Iterations(10);

// Three letters from the middle of a name in the other case: from the rows of two letters.
void ThirdLetter(benchmark::State& state)
{
	Type(state, "AN", "ANK", 5000);
}
BENCHMARK(ThirdLetter)->Unit(benchmark::kMillisecond)->Iterations(10);

// A rare text from nothing: 100,000 rows go at once.
void FewFromAll(benchmark::State& state)
{
	Type(state, "", "000042", 1);
}
BENCHMARK(FewFromAll)->Unit(benchmark::kMillisecond)->Iterations(10);

// The last letter deleted: every entry comes back.
void AllFromFew(benchmark::State& state)
{
	Type(state, "000042", "", kEntries);
}
BENCHMARK(AllFromFew)->Unit(benchmark::kMillisecond)->Iterations(10);

// The peer: the match alone over the same entries, no rows.
void MatchOnly(benchmark::State& state)
{
	std::vector<WnEntry*> entries;
	for (int i = 0; i < kEntries; i++) {
		WnEntry* entry = new WnEntry();
		entry->SetName(EntryName(i).c_str());
		std::string url = std::string("https://") + kWords[i % 20] + std::to_string(i) + ".example";
		entry->SetUrl(url.c_str());
		entry->AddKeyValue("user", "u");
		entry->AddKeyValue("password", "p");
		entries.push_back(entry);
	}
	WnEntryFilter filter;
	filter.SetText("ANK");
	for (auto _ : state) {
		int matches = 0;
		for (WnEntry* entry : entries)
			matches += filter.Matches(entry);
		benchmark::DoNotOptimize(matches);
	}
	for (WnEntry* entry : entries)
		delete entry;
}
BENCHMARK(MatchOnly)->Unit(benchmark::kMillisecond)->Iterations(10);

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
	gWindow->Lock();
	gField = dynamic_cast<BTextControl*>(gWindow->FindView("text:find"));
	gList = dynamic_cast<BListView*>(gWindow->FindView("EntryList"));
	gWindow->Unlock();
	if (gField == NULL || gList == NULL)
		return 1;
	benchmark::RunSpecifiedBenchmarks();
	delete gApp;
	benchmark::Shutdown();
	std::string command = "rm -rf '" + root + "'";
	return system(command.c_str()) == 0 ? 0 : 1;
}
