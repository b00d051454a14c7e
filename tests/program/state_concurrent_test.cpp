// Two copies of the program that save the same state file at the same moments never mix their
// documents: each save writes a temporary file of its own and replaces the state under the
// folder's lock, and takes in the other's version first when it finds one, so that no entry of
// either is lost. (One copy per settings folder is the rule; two can still meet when their
// runtime folders differ, as two machines sharing a synced folder do, and a save must hold then
// too.)

#include <gtest/gtest.h>

#include <Message.h>
#include <Window.h>

#include "Driver.h"
#include "ProgramHarness.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const int kSaves = 40;

// In a child: a program on the shared settings folder that adds entries named after its
// letter, saving after each. Its exit code says whether all went well.
int RunCopy(const std::string& config, char letter)
{
	// Each copy has a runtime folder of its own (its home's), so neither takes the other for
	// a running copy to hand itself to.
	ProgramHarness program;
	setenv("XDG_CONFIG_HOME", config.c_str(), 1);
	if (!program.Start())
		return 3;
	BWindow* window = program.MainWindow();
	if (window == NULL)
		return 4;
	// Both copies have read the empty state before either saves, or the later one would start
	// with the other's entries.
	std::string ready = config + "/ready-";
	if (FILE* mark = fopen((ready + letter).c_str(), "w"))
		fclose(mark);
	else
		return 8;
	std::string other = ready + (letter == 'a' ? 'b' : 'a');
	auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (access(other.c_str(), F_OK) != 0) {
		if (std::chrono::steady_clock::now() > until)
			return 9;
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	for (int i = 0; i < kSaves; i++) {
		char name[32];
		snprintf(name, sizeof(name), "%c%03d", letter, i);
		BMessage entry('etry');
		entry.AddString("name", name);
		entry.AddString("key", "k");
		entry.AddString("value", std::string(2000, letter).c_str());
		if (window->PostMessage(&entry) != B_OK || !driver::WaitForLooper(window))
			return 5;
		// A save that met the other copy's saves too often in a row gives up, as it tells a
		// user; the program saves again at the next change, as this does.
		status_t saved = B_BUSY;
		for (int attempt = 0; attempt < 20 && saved == B_BUSY; attempt++)
			saved = program.SaveNow();
		if (saved != B_OK)
			return 6;
	}
	return program.Quit() ? 0 : 7;
}

pid_t Fork(const std::string& config, char letter)
{
	pid_t pid = fork();
	if (pid == 0)
		_exit(RunCopy(config, letter));
	return pid;
}

// A whole document: it starts and ends as a save writes them, with one of each.
bool OneWholeDocument(const std::string& text, std::string* why)
{
	const std::string start = "<State version = 1.0>\n";
	const std::string end = "\t</Window>\n</State>\n";
	if (text.size() < end.size() || text.compare(text.size() - end.size(), end.size(), end) != 0) {
		*why = "it does not end as a document does";
		return false;
	}
	if (text.compare(0, start.size(), start) != 0 || text.find(start, 1) != std::string::npos ||
	    text.find("</State>") != text.size() - 9) {
		*why = "it is not one document";
		return false;
	}
	return true;
}

TEST(StateConcurrent, TwoCopiesSavingAtOnceWriteWholeDocumentsAndLoseNoEntry)
{
	TempHome shared;
	pid_t first = Fork(shared.ConfigDir(), 'a');
	ASSERT_GT(first, 0);
	pid_t second = Fork(shared.ConfigDir(), 'b');
	ASSERT_GT(second, 0);

	int looks = 0;
	int running = 2;
	int statuses[2] = {-1, -1};
	pid_t pids[2] = {first, second};
	auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
	while (running > 0 && std::chrono::steady_clock::now() < end) {
		std::string text;
		if (ReadWholeFile(shared.StatePath(), &text)) {
			std::string why;
			EXPECT_TRUE(OneWholeDocument(text, &why)) << why;
			looks++;
		}
		for (int i = 0; i < 2; i++) {
			int status;
			if (statuses[i] == -1 && waitpid(pids[i], &status, WNOHANG) == pids[i]) {
				statuses[i] = WIFEXITED(status) ? WEXITSTATUS(status) : 100;
				running--;
			}
		}
	}
	for (int i = 0; i < 2; i++) {
		if (statuses[i] == -1) {
			kill(pids[i], SIGKILL);
			waitpid(pids[i], NULL, 0);
		}
		EXPECT_EQ(statuses[i], 0) << "copy " << i;
	}
	EXPECT_GT(looks, 0);
	std::string text;
	ASSERT_TRUE(ReadWholeFile(shared.StatePath(), &text));
	std::string why;
	EXPECT_TRUE(OneWholeDocument(text, &why)) << why;
	// Every entry of both copies.
	for (char letter : {'a', 'b'}) {
		for (int i = 0; i < kSaves; i++) {
			char name[48];
			snprintf(name, sizeof(name), "<Entry name = %c%03d>", letter, i);
			EXPECT_NE(text.find(name), std::string::npos) << name << " is lost";
		}
	}
}

// Saves one after another on a thread of their own, as the application's thread makes them,
// while the main window takes changes: adds and replacements, each of which the saves' shared
// entries must outlive. Every file a save leaves is one whole document holding the changes up
// to some point and none after it, and the last save holds them all.
TEST(StateConcurrent, SavesWhileTheWindowChangesWriteTheEntriesAsTheyWereAtEachSave)
{
	const int kEntries = 3000;
	const int kSteps = 100;
	ProgramHarness program;
	ASSERT_EQ(mkdir((program.Home().ConfigDir() + "/Hollowfen").c_str(), 0700), 0);
	ASSERT_EQ(mkdir(program.SettingsDir().c_str(), 0700), 0);
	std::string entries;
	char name[32];
	for (int i = 0; i < kEntries; i++) {
		snprintf(name, sizeof(name), "n%04d", i);
		entries += EntryElement(name, "", {{"k", "before"}});
	}
	ASSERT_TRUE(WriteWholeFile(program.StatePath(), StateDocument("0.1 0.1 0.4 0.5 0", entries)));
	ASSERT_TRUE(program.Start());
	BWindow* window = program.MainWindow();
	ASSERT_NE(window, nullptr);

	// Step i adds c<i>, then gives n<i> a new value.
	auto added = [](const std::string& text, int i) {
		char element[48];
		snprintf(element, sizeof(element), "<Entry name = c%04d>", i);
		return text.find(element) != std::string::npos;
	};
	auto changed = [](const std::string& text, int i) {
		char element[96];
		snprintf(element, sizeof(element),
		         "<Entry name = n%04d>\n\t\t\t\t<key_value key = k value = after>", i);
		return text.find(element) != std::string::npos;
	};
	std::atomic<bool> done(false);
	int saves = 0;
	std::string trouble;
	std::thread saver([&] {
		while (!done && trouble.empty()) {
			if (program.SaveNow() != B_OK)
				continue;
			saves++;
			std::string text, why;
			if (!ReadWholeFile(program.StatePath(), &text) || !OneWholeDocument(text, &why)) {
				trouble = "save " + std::to_string(saves) + ": " + why;
				break;
			}
			int a = 0;
			while (a < kSteps && added(text, a))
				a++;
			int c = 0;
			while (c < kSteps && changed(text, c))
				c++;
			for (int i = a; i < kSteps && trouble.empty(); i++) {
				if (added(text, i))
					trouble = "save " + std::to_string(saves) + " holds a later addition only";
			}
			for (int i = c; i < kSteps && trouble.empty(); i++) {
				if (changed(text, i))
					trouble = "save " + std::to_string(saves) + " holds a later change only";
			}
			if (trouble.empty() && c != a && c != a - 1)
				trouble = "save " + std::to_string(saves) + " mixes two moments";
			// Each entry once: as many as there were then, none twice, none lost.
			size_t count = 0;
			for (size_t at = 0; (at = text.find("<Entry name = ", at)) != std::string::npos; at++)
				count++;
			if (trouble.empty() && count != (size_t)(kEntries + a))
				trouble = "save " + std::to_string(saves) + " holds " + std::to_string(count) +
				          " entries for " + std::to_string(kEntries + a);
		}
	});
	for (int i = 0; i < kSteps; i++) {
		BMessage add('etry');
		snprintf(name, sizeof(name), "c%04d", i);
		add.AddString("name", name);
		add.AddString("key", "k");
		add.AddString("value", "new");
		BMessage change('etry');
		snprintf(name, sizeof(name), "n%04d", i);
		change.AddString("name", name);
		change.AddString("key", "k");
		change.AddString("value", "after");
		EXPECT_EQ(window->PostMessage(&add), B_OK);
		EXPECT_EQ(window->PostMessage(&change), B_OK);
		EXPECT_TRUE(driver::WaitForLooper(window));
	}
	done = true;
	saver.join();
	EXPECT_EQ(trouble, "");
	EXPECT_GT(saves, 1);
	EXPECT_EQ(program.SaveNow(), B_OK);
	std::string text;
	ASSERT_TRUE(ReadWholeFile(program.StatePath(), &text));
	for (int i = 0; i < kSteps; i++) {
		EXPECT_TRUE(added(text, i)) << "c" << i << " is lost";
		EXPECT_TRUE(changed(text, i)) << "n" << i << "'s change is lost";
	}
	EXPECT_TRUE(program.Quit());
}

} // namespace
