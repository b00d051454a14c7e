// The main window's list costs what changed: removing or inserting an entry sends the display a
// bounded number of requests, whatever the list's length, and leaves the rows and the selection
// as a user expects them.

#include <gtest/gtest.h>

#include <ListView.h>
#include <Message.h>
#include <Window.h>

#include "Driver.h"
#include "MainWindowTest.h"
#include "ProgramHarness.h"

#include <cstdio>
#include <functional>

namespace {

typedef std::vector<std::string> Texts;

// Names that sort as they are numbered.
std::string NameOf(int i)
{
	char name[16];
	snprintf(name, sizeof(name), "e%06d", i * 2);
	return name;
}

// Well above what one action and its undo need (the driver's own requests, the right-hand side
// shown for the selection, about a hundred), whatever the list's length; a list that relabels
// every row after a change makes thousands here.
const uint64 kBound = 200;

struct Action
{
	const char* name;
	// What the user does, on a list of count entries.
	std::function<void(class MainRows*, int count)> act;
	// The rows and the selected row expected afterwards.
	std::function<Texts(int count)> rows;
	std::function<int32(int count)> selected;
};

Texts Without(int count, int removed)
{
	Texts texts;
	for (int i = 0; i < count; i++) {
		if (i != removed)
			texts.push_back(NameOf(i));
	}
	return texts;
}

Texts All(int count)
{
	return Without(count, -1);
}

struct Case
{
	int entries;
	int action;
};

class MainRows : public MainWindowTest, public testing::WithParamInterface<Case>
{
public:
	void Press(const char* key)
	{
		ASSERT_TRUE(driver::PressKey(fWindow, key)) << key;
		ASSERT_TRUE(driver::Settle());
	}

	// An entry as the editor's OK sends it.
	void Send(const std::string& name)
	{
		BMessage entry('etry');
		entry.AddString("name", name.c_str());
		entry.AddString("url", "");
		ASSERT_EQ(fWindow->PostMessage(&entry), B_OK);
		ASSERT_TRUE(driver::Settle());
	}
};

const Action kActions[] = {
    {"DeleteTheFirstRow", [](MainRows* t, int) { t->Select(0), t->Press("Delete"); },
     [](int count) { return Without(count, 0); }, [](int) { return 0; }},
    {"DeleteAMiddleRow", [](MainRows* t, int count) { t->Select(count / 2), t->Press("Delete"); },
     [](int count) { return Without(count, count / 2); }, [](int count) { return count / 2; }},
    {"DeleteTheLastRow", [](MainRows* t, int count) { t->Select(count - 1), t->Press("Delete"); },
     [](int count) { return Without(count, count - 1); }, [](int) { return -1; }},
    // Undo puts the row back in its place and selects it.
    {"UndoADeletedFirstRow",
     [](MainRows* t, int) {
	     t->Select(0), t->Press("Delete");
	     t->Press("Ctrl+Z");
     },
     All, [](int) { return 0; }},
    // A new entry sorts first: every row after it moves down.
    {"AddAnEntryBeforeAll",
     [](MainRows* t, int) {
	     t->Select(1);
	     t->Send("a");
     },
     [](int count) {
	     Texts texts = All(count);
	     texts.insert(texts.begin(), "a");
	     return texts;
     },
     [](int) { return 0; }},
    // Changed in place: same name, same row.
    {"ChangeAnEntry",
     [](MainRows* t, int count) {
	     t->Select(count / 2);
	     t->Send(NameOf(count / 2));
     },
     All, [](int count) { return count / 2; }},
};

TEST_P(MainRows, AnActionSendsBoundedRequests)
{
	const Case& c = GetParam();
	const Action& action = kActions[c.action];
	std::string entries;
	for (int i = 0; i < c.entries; i++)
		entries += EntryElement(NameOf(i), "", {{"user", "u"}});
	StartWith(entries);
	ASSERT_EQ(RowTexts(fWindow).size(), (size_t)c.entries);

	uint64 before = driver::DisplayRequests();
	action.act(this, c.entries);
	if (HasFatalFailure())
		return;
	uint64 requests = driver::DisplayRequests() - before;

	EXPECT_LE(requests, kBound) << action.name << " with " << c.entries << " entries";
	EXPECT_EQ(RowTexts(fWindow), action.rows(c.entries));
	EXPECT_EQ(SelectedRow(fWindow), action.selected(c.entries));
}

std::vector<Case> Cases()
{
	std::vector<Case> cases;
	for (int entries : {3, 3000}) {
		for (int action = 0; action < (int)(sizeof(kActions) / sizeof(kActions[0])); action++)
			cases.push_back({entries, action});
	}
	return cases;
}

INSTANTIATE_TEST_SUITE_P(Lengths, MainRows, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
	                         return std::string(kActions[info.param.action].name) + "_" +
	                                std::to_string(info.param.entries);
                         });

// Quitting with many rows takes them down in one request, not one a row.
TEST_F(MainWindowTest, QuitTakesTheRowsDownAtOnce)
{
	std::string entries;
	for (int i = 0; i < 3000; i++)
		entries += EntryElement(NameOf(i), "", {{"user", "u"}});
	StartWith(entries);
	BWindow* window = fWindow;
	ASSERT_TRUE(window->Lock());
	uint64 before = driver::DisplayRequests();
	window->Quit();
	EXPECT_LE(driver::DisplayRequests() - before, kBound);
}

} // namespace
