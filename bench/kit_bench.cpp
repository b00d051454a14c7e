// The display's costs as a looper sees them: a synchronous query (a text control's text, a
// window's frame), filling a list with 10,000 rows, and a menu with 1,000 to 10,000 items. The
// kit's cost per menu item stays the same (the bench thread's CPU time grows as n); the bar is
// built once for the whole burst, where Qt's own QWidget::insertAction still looks through the
// menu's actions for each one it adds. Each benchmark reports the median of
// its repetitions.

#include <Application.h>
#include <ListItem.h>
#include <ListView.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <ScrollView.h>
#include <TextControl.h>
#include <Window.h>

#include "Display.h"
#include "DisplayHook.h"
#include "LooperPrivate.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

BApplication* gApp = NULL;

BWindow* MakeWindow(BView* child)
{
	BWindow* window = new BWindow(BRect(80, 80, 440, 380), "bench", B_TITLED_WINDOW_LOOK,
	                              B_NORMAL_WINDOW_FEEL, 0);
	if (child != NULL)
		window->AddChild(child);
	window->Show();
	window->Lock();
	return window;
}

void TextQuery(benchmark::State& state)
{
	BTextControl* control = new BTextControl(BRect(4, 15, 145, 35), "text", NULL, "a value", NULL);
	BWindow* window = MakeWindow(control);
	for (auto _ : state)
		benchmark::DoNotOptimize(control->Text());
	window->Quit();
}
BENCHMARK(TextQuery)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void FrameQuery(benchmark::State& state)
{
	BWindow* window = MakeWindow(NULL);
	for (auto _ : state)
		benchmark::DoNotOptimize(window->Frame());
	window->Quit();
}
BENCHMARK(FrameQuery)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Adding the rows, until the display has shown them all (a query waits for the last one).
void AddTenThousandRows(benchmark::State& state)
{
	BListView* list = new BListView(BRect(5, 16, 172, 209), "list");
	BScrollView* scroll = new BScrollView("scroll", list, B_FOLLOW_ALL_SIDES, 0, true, true);
	BWindow* window = MakeWindow(scroll);
	std::vector<BStringItem*> rows;
	for (int i = 0; i < 10000; i++)
		rows.push_back(new BStringItem(("entry number " + std::to_string(i)).c_str()));
	for (auto _ : state) {
		for (BStringItem* row : rows)
			list->AddItem(row);
		benchmark::DoNotOptimize(list->CurrentSelection());
		state.PauseTiming();
		while (list->RemoveItem((int32)list->CountItems() - 1) != NULL) {
		}
		display::Fence();
		state.ResumeTiming();
	}
	for (BStringItem* row : rows)
		delete row;
	window->Quit();
}
BENCHMARK(AddTenThousandRows)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Adding the items to a menu of the window's bar, until the window has shown them (it does
// once it is unlocked and done with its queue).
void AddMenuItems(benchmark::State& state)
{
	BMenuBar* bar = new BMenuBar(BRect(0, 0, 360, 16), NULL);
	BMenu* menu = new BMenu("Copy");
	bar->AddItem(menu);
	BWindow* window = MakeWindow(bar);
	int32 token = window->Private()->Token();
	for (auto _ : state) {
		for (int64_t i = 0; i < state.range(0); i++)
			menu->AddItem(new BMenuItem(("entry number " + std::to_string(i)).c_str(), NULL));
		window->Unlock();
		BLooperPrivate::WaitUntilIdle(token, -1);
		display::Fence();
		window->Lock();
		state.PauseTiming();
		while (BMenuItem* item = menu->RemoveItem(menu->CountItems() - 1))
			delete item;
		window->Unlock();
		BLooperPrivate::WaitUntilIdle(token, -1);
		display::Fence();
		window->Lock();
		state.ResumeTiming();
	}
	state.SetComplexityN(state.range(0));
	window->Quit();
}
BENCHMARK(AddMenuItems)
    ->Unit(benchmark::kMillisecond)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	benchmark::Initialize(&argc, argv);
	gApp = new BApplication("application/x-vnd.Wrennick-bench", B_MULTIPLE_LAUNCH);
	benchmark::RunSpecifiedBenchmarks();
	delete gApp;
	benchmark::Shutdown();
	return 0;
}
