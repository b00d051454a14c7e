// What the user waits for after each action on the main window, at 1,000, 10,000 and 100,000
// entries: a click on a row, Delete, Ctrl+Z, OK in the editor for a new and for a changed entry,
// and Ctrl+Q (the quit with its save, until the application's loop has ended). An action is
// timed from the input event, delivered to the widget on the display thread, to the moment the
// window has handled everything it caused and the display has applied every request of it.
//
// Each size runs in a process of its own (the program has one application per process), the
// sizes alternating round after round; each process reports, per action, the median of its
// repetitions. Printed: per action and size, the median of the rounds with their min and max,
// and the ratio to the same action at 1,000 entries, beside the goals (a frame, 16 ms, and
// x1.2 of 1,000).
//
// Usage: action_bench [ROUNDS]; ROUNDS at least 11 (the default). action_bench --entries N runs
// one process's share and prints it.

#include <Application.h>
#include <Button.h>
#include <ListView.h>
#include <Message.h>
#include <TextControl.h>
#include <Window.h>

#include "DisplayHook.h"
#include "LooperPrivate.h"
#include "ProgramHarness.h"
#include "WindowList.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const int kSizes[] = {1000, 10000, 100000};
const int kRepetitions = 7;
const double kFrameMs = 16.0;
const double kRatioGoal = 1.2;
const char* const kActions[] = {"select", "delete", "undo", "add", "change", "quit"};

double NowMs()
{
	return std::chrono::duration<double, std::milli>(
	           std::chrono::steady_clock::now().time_since_epoch())
	    .count();
}

void MakeActive(QWidget* window)
{
	QT_WARNING_PUSH
	QT_WARNING_DISABLE_DEPRECATED
	QApplication::setActiveWindow(window);
	QT_WARNING_POP
}

// Until the display has served everything and the windows have handled what it posted, with
// no pause in between: the figure is the program's, not the wait's.
void Settle()
{
	for (;;) {
		uint64 before = display::PostedEvents();
		display::Fence();
		std::vector<int32> windows = window_list::OpenTokens();
		// Not the application: the save a change asks for runs there, with the window free.
		std::vector<int32> tokens = windows;
		for (int32 token : tokens)
			BLooperPrivate::WaitUntilIdle(token, 10 * 1000 * 1000);
		display::Fence();
		// A looper may have posted to one already looked at.
		bool idle = display::PostedEvents() == before && windows == window_list::OpenTokens();
		for (int32 token : tokens)
			idle = idle && BLooperPrivate::QueueLength(token) == 0;
		if (idle)
			return;
	}
}

QWidget* WidgetOf(BView* view)
{
	return display::WidgetOf(display::PeerOf(view));
}

void ClickRow(BListView* list, int32 index)
{
	display::RunSync([list, index] {
		QListView* widget = static_cast<QListView*>(WidgetOf(list));
		QModelIndex item = widget->model()->index(index, 0);
		MakeActive(widget->window());
		widget->scrollTo(item);
		QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier,
		                  widget->visualRect(item).center());
	});
}

void Press(BWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
	display::RunSync([window, key, modifiers] {
		QWidget* widget = display::WidgetOf(display::PeerOf(window));
		MakeActive(widget);
		QWidget* target = widget->focusWidget() != nullptr ? widget->focusWidget() : widget;
		QTest::keyClick(target, key, modifiers);
	});
}

BWindow* Editor(BWindow* main)
{
	for (int32 i = 0; BWindow* window = window_list::OpenAt(i); i++) {
		if (window != main)
			return window;
	}
	return NULL;
}

// Types at the end of the editor's field of that name.
void TypeInto(BWindow* editor, const char* name, const char* text)
{
	editor->Lock();
	BView* view = editor->FindView(name);
	editor->Unlock();
	display::RunSync([view, text] {
		QWidget* widget = WidgetOf(view);
		QLineEdit* edit = qobject_cast<QLineEdit*>(widget->focusProxy());
		MakeActive(widget->window());
		edit->setFocus();
		edit->end(false);
		QTest::keyClicks(edit, QString::fromUtf8(text));
	});
}

void ClickOk(BWindow* editor)
{
	editor->Lock();
	BView* view = editor->FindView("button:OK");
	editor->Unlock();
	display::RunSync([view] {
		QPushButton* button = static_cast<QPushButton*>(WidgetOf(view));
		MakeActive(button->window());
		QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
	});
}

double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	size_t n = values.size();
	return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Failed(const char* what)
{
	fprintf(stderr, "action_bench: %s\n", what);
	return 1;
}

std::string StateWith(int entries)
{
	std::string text = "<State version = 1.0>\n\t<Window type = WnEntryWindow>\n\t\t<Entries>\n";
	char line[256];
	for (int i = 0; i < entries; i++) {
		snprintf(line, sizeof(line),
		         "\t\t\t<Entry name = site%07d url = https://site%07d.example/login>\n"
		         "\t\t\t\t<key_value key = user value = user%07d@example.org></key_value>\n"
		         "\t\t\t\t<key_value key = password value = pw%07d></key_value>\n"
		         "\t\t\t</Entry>\n",
		         i * 2, i * 2, i, i);
		text += line;
	}
	return text + "\t\t</Entries>\n\t</Window>\n</State>\n";
}

// One process: the program on that many entries, each action repeated; one line per action.
int RunEntries(int entries)
{
	ProgramHarness program;
	if (system(("mkdir -p '" + program.SettingsDir() + "'").c_str()) != 0)
		return 1;
	FILE* file = fopen(program.StatePath().c_str(), "w");
	if (file == NULL)
		return 1;
	std::string state = StateWith(entries);
	fwrite(state.data(), 1, state.size(), file);
	fclose(file);
	if (!program.Start()) {
		fprintf(stderr, "action_bench: the program did not start\n");
		return 1;
	}
	BWindow* window = program.MainWindow();
	BListView* list = EntryList(window);
	if (window == NULL || list == NULL || list->CountItems() != entries) {
		fprintf(stderr, "action_bench: the list shows %d rows, not %d\n",
		        list != NULL ? (int)list->CountItems() : -1, entries);
		return 1;
	}
	std::map<std::string, std::vector<double>> times;
	int32 middle = entries / 2;
	for (int r = 0; r < kRepetitions; r++) {
		double start = NowMs();
		ClickRow(list, middle + r % 2);
		Settle();
		times["select"].push_back(NowMs() - start);

		ClickRow(list, middle);
		Settle();
		start = NowMs();
		Press(window, Qt::Key_Delete);
		Settle();
		times["delete"].push_back(NowMs() - start);
		start = NowMs();
		Press(window, Qt::Key_Z, Qt::ControlModifier);
		Settle();
		times["undo"].push_back(NowMs() - start);

		// A new entry in the middle of the list; then taken back.
		Press(window, Qt::Key_N, Qt::ControlModifier);
		Settle();
		BWindow* editor = Editor(window);
		if (editor == NULL)
			return Failed("no editor for Ctrl+N");
		char name[32];
		snprintf(name, sizeof(name), "site%07d", middle * 2 + 1);
		TypeInto(editor, "text:name", name);
		Settle();
		start = NowMs();
		ClickOk(editor);
		Settle();
		times["add"].push_back(NowMs() - start);
		if (list->CountItems() != entries + 1) {
			return Failed("OK in the editor added no row");
		}
		Press(window, Qt::Key_Z, Qt::ControlModifier);
		Settle();

		// The selected entry changed in place.
		ClickRow(list, middle);
		Settle();
		Press(window, Qt::Key_E, Qt::ControlModifier);
		Settle();
		editor = Editor(window);
		if (editor == NULL)
			return Failed("no editor for Ctrl+E");
		TypeInto(editor, "text:url", "x");
		Settle();
		start = NowMs();
		ClickOk(editor);
		Settle();
		times["change"].push_back(NowMs() - start);
	}
	// Whatever the changes asked to save is done first, so that the quit's own save is timed.
	Settle();
	program.SaveNow();
	double start = NowMs();
	if (!program.Quit())
		return Failed("the program did not quit");
	times["quit"].push_back(NowMs() - start);
	for (const char* action : kActions)
		printf("%s %.4f\n", action, Median(times[action]));
	fflush(stdout);
	return 0;
}

// Runs one process's share and reads its figures; false when it failed.
bool RunChild(const char* self, int entries, std::map<std::string, double>* figures)
{
	std::string command = std::string("'") + self + "' --entries " + std::to_string(entries);
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == NULL)
		return false;
	char action[32];
	double ms;
	while (fscanf(pipe, "%31s %lf", action, &ms) == 2)
		(*figures)[action] = ms;
	int status = pclose(pipe);
	return WIFEXITED(status) && WEXITSTATUS(status) == 0 && figures->size() == 6;
}

} // namespace

int main(int argc, char** argv)
{
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	if (argc == 3 && strcmp(argv[1], "--entries") == 0)
		return RunEntries(atoi(argv[2]));
	int rounds = argc > 1 ? atoi(argv[1]) : 11;
	if (rounds < 11)
		rounds = 11;
	// figures[action][size]: one figure per round.
	std::map<std::string, std::map<int, std::vector<double>>> figures;
	const int sizes = sizeof(kSizes) / sizeof(kSizes[0]);
	for (int round = 0; round < rounds; round++) {
		// Each round starts with another size, so that a drift of the machine favours none.
		for (int i = 0; i < sizes; i++) {
			int entries = kSizes[(round + i) % sizes];
			std::map<std::string, double> one;
			if (!RunChild(argv[0], entries, &one)) {
				fprintf(stderr, "action_bench: the run with %d entries failed\n", entries);
				return 1;
			}
			for (auto& figure : one)
				figures[figure.first][entries].push_back(figure.second);
		}
	}
	printf("Actions on the main window (offscreen), median (min to max) of %d alternating runs\n",
	       rounds);
	printf("  %-7s %8s  %26s  %8s  %s\n", "action", "entries", "ms", "x 1,000", "goals");
	for (const char* action : kActions) {
		double base = Median(figures[action][kSizes[0]]);
		for (int entries : kSizes) {
			std::vector<double>& values = figures[action][entries];
			double median = Median(values);
			double ratio = median / base;
			// The quit's goal is 100 ms at 100,000 entries, its save included.
			const char* goal = "";
			if (strcmp(action, "quit") != 0)
				goal = median <= kFrameMs && ratio <= kRatioGoal ? "<= 16 ms, <= x1.2: met"
				                                                 : "<= 16 ms, <= x1.2: missed";
			else if (entries == 100000)
				goal = median <= 100.0 ? "<= 100 ms: met" : "<= 100 ms: missed";
			printf("  %-7s %8d  %8.2f (%7.2f to %7.2f)  x%6.2f  %s\n", action, entries, median,
			       *std::min_element(values.begin(), values.end()),
			       *std::max_element(values.begin(), values.end()), ratio, goal);
		}
	}
	return 0;
}
