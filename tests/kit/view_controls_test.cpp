// Controls acted on as a user would: buttons, lists, menus and their shortcuts, text controls
// and the default button. Each action goes through Qt's own event path.

#include "app_fixture.h"

#include <Button.h>
#include <CheckBox.h>
#include <List.h>
#include <ListItem.h>
#include <ListView.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <ScrollView.h>
#include <TextControl.h>

#include "DisplayHook.h"
#include "Widgets.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <string>

namespace {

const BRect kFrame(100, 100, 399, 299);

class Controls : public AppFixture
{
};

template <class W> W* WidgetFor(BView* view)
{
	return static_cast<W*>(display::WidgetOf(display::PeerOf(view)));
}

TEST_F(Controls, AClickedButtonPostsACopyOfItsMessageToItsWindow)
{
	BMessage* message = new BMessage('btn!');
	message->AddString("key", "value");
	BButton* button = new BButton(BRect(10, 10, 109, 34), "button", "Press", message);
	RecordingWindow* window =
	    ShowWindow(kFrame, "w", [button](BWindow* w) { w->AddChild(button); });

	ASSERT_TRUE(driver::Click(button));
	ASSERT_TRUE(driver::Click(window, "button"));
	std::vector<Received> got = fJournal.Of("w", 'btn!');
	ASSERT_EQ(2u, got.size());
	const char* value = NULL;
	EXPECT_EQ(B_OK, got[0].copy.FindString("key", &value));
	EXPECT_STREQ("value", value);
	// A copy: the button keeps its own message.
	EXPECT_NE(message, got[0].pointer);
	EXPECT_EQ(message, button->Message());

	// Disabled or hidden, it cannot be clicked and sends nothing.
	ASSERT_TRUE(window->Lock());
	button->SetEnabled(false);
	window->Unlock();
	EXPECT_FALSE(driver::Click(button));
	ASSERT_TRUE(window->Lock());
	button->SetEnabled(true);
	button->Hide();
	EXPECT_TRUE(button->IsHidden());
	window->Unlock();
	EXPECT_FALSE(driver::Click(button));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(2u, fJournal.Of("w", 'btn!').size());
}

// Each click flips the value, as the box shows it, and then posts the message; SetValue shows.
TEST_F(Controls, ACheckBoxFollowsEachClickAndPostsItsMessage)
{
	// A frame its label fills: the click at its middle lands on the box.
	BCheckBox* box =
	    new BCheckBox(BRect(10, 10, 89, 34), "box", "Remember this", new BMessage('box!'));
	RecordingWindow* window = ShowWindow(kFrame, "w", [box](BWindow* w) { w->AddChild(box); });
	auto shown = [box] {
		bool checked = false;
		display::RunSync([box, &checked] { checked = WidgetFor<QCheckBox>(box)->isChecked(); });
		return checked;
	};
	EXPECT_FALSE(shown());

	ASSERT_TRUE(driver::Click(box));
	ASSERT_TRUE(driver::Settle());
	ASSERT_EQ(1u, fJournal.Of("w", 'box!').size());
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(B_CONTROL_ON, box->Value());
	window->Unlock();
	EXPECT_TRUE(shown());

	ASSERT_TRUE(driver::Click(box));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(2u, fJournal.Of("w", 'box!').size());
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(B_CONTROL_OFF, box->Value());
	box->SetValue(B_CONTROL_ON);
	window->Unlock();
	ASSERT_TRUE(driver::Settle());
	EXPECT_TRUE(shown());
	// Set by the program, it sends nothing.
	EXPECT_EQ(2u, fJournal.Of("w", 'box!').size());
}

TEST_F(Controls, LabelsAreShownAsTheyAreSet)
{
	BButton* button = new BButton(BRect(10, 10, 109, 34), "button", "First", new BMessage('b'));
	RecordingWindow* window =
	    ShowWindow(kFrame, "w", [button](BWindow* w) { w->AddChild(button); });
	ASSERT_TRUE(window->Lock());
	button->SetLabel("Fish & Chips");
	window->Unlock();
	ASSERT_TRUE(driver::WaitForLooper(window));
	QString shown;
	display::RunSync([button, &shown] { shown = WidgetFor<QPushButton>(button)->text(); });
	// Qt would take "&" for a mnemonic; the label shows it as it is.
	EXPECT_EQ(QString("Fish && Chips"), shown);
	EXPECT_STREQ("Fish & Chips", button->Label());
}

class ListFixture : public Controls
{
protected:
	void SetUp() override
	{
		Controls::SetUp();
		fList = new BListView(BRect(5, 5, 150, 150), "list");
		for (const char* name : {"alpha", "beta", "gamma"}) {
			fRows.push_back(new BStringItem(name));
			fList->AddItem(fRows.back());
		}
		fList->SetSelectionMessage(new BMessage('iSel'));
		fList->SetInvocationMessage(new BMessage('iInv'));
		BScrollView* scroll = new BScrollView("scroll", fList, B_FOLLOW_ALL_SIDES, 0, true, true);
		fWindow = ShowWindow(kFrame, "w", [scroll](BWindow* w) { w->AddChild(scroll); });
	}
	void TearDown() override
	{
		if (fWindow->Lock()) {
			while (BListItem* row = fList->RemoveItem((int32)0))
				delete row;
			fWindow->Unlock();
		}
		Controls::TearDown();
	}

	size_t Count(uint32 what) { return fJournal.Of("w", what).size(); }
	int32 Selection()
	{
		fWindow->Lock();
		int32 index = fList->CurrentSelection();
		fWindow->Unlock();
		return index;
	}

	BListView* fList = NULL;
	std::vector<BStringItem*> fRows;
	RecordingWindow* fWindow = NULL;
};

TEST_F(ListFixture, ClickAndSelectBothSendTheSelectionMessage)
{
	EXPECT_EQ(-1, Selection());
	ASSERT_TRUE(driver::ClickRow(fList, 1));
	EXPECT_EQ(1u, Count('iSel'));
	EXPECT_EQ(1, Selection());
	EXPECT_TRUE(fRows[1]->IsSelected());

	ASSERT_TRUE(fWindow->Lock());
	fList->Select(2);
	fWindow->Unlock();
	ASSERT_TRUE(driver::WaitForLooper(fWindow));
	EXPECT_EQ(2u, Count('iSel'));
	EXPECT_EQ(2, Selection());
	// Exactly that row: single selection.
	EXPECT_FALSE(fRows[1]->IsSelected());
	EXPECT_TRUE(fRows[2]->IsSelected());
	EXPECT_EQ(-1, fList->CurrentSelection(1));
	EXPECT_EQ(0u, Count('iInv'));
}

TEST_F(ListFixture, ADoubleClickOrEnterOnARowSendsTheInvocationMessage)
{
	ASSERT_TRUE(driver::DoubleClickRow(fList, 0));
	EXPECT_EQ(1u, Count('iInv'));
	EXPECT_EQ(0, Selection());
	ASSERT_TRUE(driver::PressKey(fWindow, "Return"));
	EXPECT_EQ(2u, Count('iInv'));
}

TEST_F(ListFixture, RowsFollowTheirTextsAndRemovingTheSelectedLastRowSelectsNothing)
{
	ASSERT_TRUE(fWindow->Lock());
	fRows[0]->SetText("aardvark");
	fList->Invalidate();
	fWindow->Unlock();
	ASSERT_TRUE(driver::WaitForLooper(fWindow));
	QStringList shown;
	display::RunSync([this, &shown] {
		QAbstractItemModel* rows = WidgetFor<QListView>(fList)->model();
		for (int i = 0; i < rows->rowCount(); i++)
			shown << rows->index(i, 0).data().toString();
	});
	EXPECT_EQ(QStringList({"aardvark", "beta", "gamma"}), shown);

	ASSERT_TRUE(driver::ClickRow(fList, 2));
	size_t before = Count('iSel');
	ASSERT_TRUE(fWindow->Lock());
	BListItem* removed = fList->RemoveItem(2);
	fWindow->Unlock();
	EXPECT_EQ(fRows[2], removed);
	delete removed;
	fRows.pop_back();
	ASSERT_TRUE(driver::WaitForLooper(fWindow));
	EXPECT_EQ(-1, Selection());
	EXPECT_EQ(before + 1, Count('iSel'));
	EXPECT_EQ(2, fList->CountItems());
}

// Rows added and taken out many at once show exactly as one by one would: texts, order and the
// selection of the rows that stay; taking out the selected row tells the window.
TEST_F(ListFixture, ManyRowsAddedAndRemovedAtOnceShowInOrderAndKeepTheSelection)
{
	auto shownRows = [this] {
		std::vector<std::string> shown;
		display::RunSync([this, &shown] {
			QAbstractItemModel* rows = WidgetFor<QListView>(fList)->model();
			for (int i = 0; i < rows->rowCount(); i++)
				shown.push_back(rows->index(i, 0).data().toString().toStdString());
		});
		return shown;
	};
	BList added;
	for (const char* name : {"delta", "epsilon", "zeta", "eta"}) {
		fRows.push_back(new BStringItem(name));
		added.AddItem(fRows.back());
	}
	ASSERT_TRUE(driver::ClickRow(fList, 1));
	ASSERT_TRUE(fWindow->Lock());
	ASSERT_TRUE(fList->AddList(&added));
	// A row already in a list makes the whole call fail, with nothing added.
	EXPECT_FALSE(fList->AddList(&added));
	EXPECT_EQ(7, fList->CountItems());
	EXPECT_EQ(fRows[4], fList->ItemAt(4));
	fWindow->Unlock();
	ASSERT_TRUE(driver::WaitForLooper(fWindow));
	EXPECT_EQ(shownRows(), std::vector<std::string>(
	                           {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta"}));
	// The added rows are rows like the others: selectable, and renamed as they change.
	ASSERT_TRUE(driver::ClickRow(fList, 5));
	EXPECT_EQ(5, Selection());
	ASSERT_TRUE(fWindow->Lock());
	fRows[6]->SetText("theta");
	fList->Invalidate();
	fWindow->Unlock();

	size_t before = Count('iSel');
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_FALSE(fList->RemoveItems(5, 3));
	EXPECT_FALSE(fList->RemoveItems(-1, 1));
	ASSERT_TRUE(fList->RemoveItems(2, 2)); // gamma, delta
	EXPECT_EQ(5, fList->CountItems());
	fWindow->Unlock();
	ASSERT_TRUE(driver::WaitForLooper(fWindow));
	EXPECT_EQ(shownRows(), std::vector<std::string>({"alpha", "beta", "epsilon", "zeta", "theta"}));
	// zeta stays selected, now at 3, and nothing was said: the selection did not change.
	EXPECT_EQ(3, Selection());
	EXPECT_EQ(before, Count('iSel'));

	ASSERT_TRUE(fWindow->Lock());
	ASSERT_TRUE(fList->RemoveItems(2, 3));
	fWindow->Unlock();
	ASSERT_TRUE(driver::WaitForLooper(fWindow));
	EXPECT_EQ(shownRows(), std::vector<std::string>({"alpha", "beta"}));
	EXPECT_EQ(-1, Selection());
	EXPECT_EQ(before + 1, Count('iSel'));
	for (size_t i = 2; i < fRows.size(); i++)
		delete fRows[i];
	fRows.resize(2);

	// Most rows going at once, the selected one staying: it stays selected, unsaid.
	BList more;
	for (const char* name : {"x", "y", "z"}) {
		fRows.push_back(new BStringItem(name));
		more.AddItem(fRows.back());
	}
	ASSERT_TRUE(fWindow->Lock());
	ASSERT_TRUE(fList->AddList(&more));
	fWindow->Unlock();
	ASSERT_TRUE(driver::ClickRow(fList, 0));
	before = Count('iSel');
	ASSERT_TRUE(fWindow->Lock());
	ASSERT_TRUE(fList->RemoveItems(1, 4));
	fWindow->Unlock();
	ASSERT_TRUE(driver::WaitForLooper(fWindow));
	EXPECT_EQ(shownRows(), std::vector<std::string>({"alpha"}));
	EXPECT_EQ(0, Selection());
	EXPECT_TRUE(fRows[0]->IsSelected());
	EXPECT_EQ(before, Count('iSel'));
	// The row kept is still the list's: its text follows.
	ASSERT_TRUE(fWindow->Lock());
	fRows[0]->SetText("aleph");
	fList->Invalidate();
	fWindow->Unlock();
	ASSERT_TRUE(driver::WaitForLooper(fWindow));
	EXPECT_EQ(shownRows(), std::vector<std::string>({"aleph"}));
	for (size_t i = 1; i < fRows.size(); i++)
		delete fRows[i];
	fRows.resize(1);
}

// Rows inserted at a place, alone or many at once, are where they were put on the display, and
// each keeps its own handle there: a text set later changes its row, and no other.
TEST_F(ListFixture, RowsInsertedAtAPlaceOrManyAtOnceKeepTheirOwnRows)
{
	auto shown = [this] {
		QStringList texts;
		display::RunSync([this, &texts] {
			QAbstractItemModel* rows = WidgetFor<QListView>(fList)->model();
			for (int i = 0; i < rows->rowCount(); i++)
				texts << rows->index(i, 0).data().toString();
		});
		return texts;
	};
	BStringItem* single = new BStringItem("b2");
	BList batch;
	for (const char* name : {"a1", "a2", "a3"})
		batch.AddItem(new BStringItem(name));
	BList tail;
	tail.AddItem(new BStringItem("z1"));
	tail.AddItem(new BStringItem("z2"));
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_TRUE(fList->AddItem(single, 2));
	BStringItem nowhere("nowhere");
	EXPECT_FALSE(fList->AddItem(&nowhere, 9)) << "past the end";
	EXPECT_TRUE(fList->AddList(&batch, 1));
	EXPECT_TRUE(fList->AddList(&tail));
	// A row of a list already: nothing of the batch is added.
	BList taken;
	taken.AddItem(new BStringItem("new"));
	taken.AddItem(single);
	EXPECT_FALSE(fList->AddList(&taken));
	static_cast<BStringItem*>(batch.ItemAt(1))->SetText("A2");
	static_cast<BStringItem*>(tail.ItemAt(0))->SetText("Z1");
	single->SetText("B2");
	EXPECT_EQ(single, fList->ItemAt(5));
	fWindow->Unlock();
	delete static_cast<BStringItem*>(taken.ItemAt(0));
	ASSERT_TRUE(driver::WaitForLooper(fWindow));
	EXPECT_EQ(QStringList({"alpha", "a1", "A2", "a3", "beta", "B2", "gamma", "Z1", "z2"}), shown());

	// A row of the batch is selected as itself.
	ASSERT_TRUE(driver::ClickRow(fList, 3));
	EXPECT_TRUE(static_cast<BListItem*>(batch.ItemAt(2))->IsSelected());

	// Emptied at once: the display's rows go, the selection with them, and the rows stay the
	// caller's, to be deleted without the list.
	std::vector<BListItem*> rows;
	ASSERT_TRUE(fWindow->Lock());
	for (int32 i = 0; i < fList->CountItems(); i++)
		rows.push_back(fList->ItemAt(i));
	size_t before = Count('iSel');
	fList->MakeEmpty();
	EXPECT_EQ(0, fList->CountItems());
	for (BListItem* row : rows)
		delete row;
	fRows.clear();
	fWindow->Unlock();
	ASSERT_TRUE(driver::WaitForLooper(fWindow));
	EXPECT_EQ(QStringList(), shown());
	EXPECT_EQ(-1, Selection());
	EXPECT_EQ(before + 1, Count('iSel'));
}

TEST_F(Controls, MenuItemsAndTheirCtrlShortcutsReachTheWindow)
{
	BMenuBar* bar = new BMenuBar(BRect(0, 0, 300, 16), NULL);
	BMenu* file = new BMenu("File");
	file->AddItem(new BMenuItem("About", new BMessage('abou'), 'A'));
	file->AddSeparatorItem();
	file->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q'));
	bar->AddItem(file);
	RecordingWindow* window = ShowWindow(kFrame, "w", [bar](BWindow* w) {
		w->AddChild(bar);
		w->SetKeyMenuBar(bar);
	});
	window->fAgree = false;

	ASSERT_TRUE(driver::PressKey(window, "Ctrl+A"));
	EXPECT_EQ(1u, fJournal.Of("w", 'abou').size());
	ASSERT_TRUE(driver::ChooseMenuItem(window, "About"));
	EXPECT_EQ(2u, fJournal.Of("w", 'abou').size());

	// B_QUIT_REQUESTED from the item ends in QuitRequested().
	ASSERT_TRUE(driver::PressKey(window, "Ctrl+Q"));
	EXPECT_EQ(1u, fJournal.Of("w", QUIT_ASKED).size());
	ASSERT_TRUE(driver::ChooseMenuItem(window, "Quit"));
	EXPECT_EQ(2u, fJournal.Of("w", QUIT_ASKED).size());
	EXPECT_TRUE(driver::IsOpen(window));
	// A key without its item sends nothing.
	ASSERT_TRUE(driver::PressKey(window, "Ctrl+B"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(2u, fJournal.Of("w", 'abou').size());
	window->fAgree = true;
}

// A button, a list and a menu item, each acted on: without a target of its own each sends to
// its window; given another looper as its target before it is put in the window, each sends
// there and its window gets nothing.
TEST_F(Controls, EachSendsToItsWindowUnlessTheProgramGaveItATarget)
{
	for (bool targeted : {false, true}) {
		SCOPED_TRACE(targeted ? "with a target" : "without a target");
		std::string own = targeted ? "targeted" : "untargeted";
		std::string other = own + " other";
		RecordingWindow* elsewhere = ShowWindow(BRect(500, 100, 599, 199), other.c_str());

		BButton* button =
		    new BButton(BRect(10, 30, 109, 54), "button", "Press", new BMessage('btn!'));
		BListView* list = new BListView(BRect(10, 60, 150, 150), "list");
		std::vector<BStringItem*> rows = {new BStringItem("alpha"), new BStringItem("beta")};
		for (BStringItem* row : rows)
			list->AddItem(row);
		list->SetSelectionMessage(new BMessage('lSel'));
		list->SetInvocationMessage(new BMessage('lInv'));
		BMenuItem* item = new BMenuItem("About", new BMessage('abou'));
		if (targeted) {
			button->SetTarget(elsewhere);
			list->SetTarget(elsewhere);
			item->SetTarget(elsewhere);
		}
		BMenuBar* bar = new BMenuBar(BRect(0, 0, 300, 16), NULL);
		BMenu* file = new BMenu("File");
		file->AddItem(item);
		bar->AddItem(file);
		BScrollView* scroll =
		    new BScrollView("scroll", list, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true);
		RecordingWindow* window = ShowWindow(kFrame, own.c_str(), [&](BWindow* w) {
			w->AddChild(bar);
			w->AddChild(button);
			w->AddChild(scroll);
		});

		ASSERT_TRUE(driver::Click(button));
		ASSERT_TRUE(driver::ClickRow(list, 1));
		ASSERT_TRUE(driver::DoubleClickRow(list, 0));
		ASSERT_TRUE(driver::ChooseMenuItem(window, "About"));
		ASSERT_TRUE(driver::Settle());
		const std::string& reached = targeted ? other : own;
		const std::string& passed = targeted ? own : other;
		for (uint32 what : {(uint32)'btn!', (uint32)'lSel', (uint32)'lInv', (uint32)'abou'}) {
			SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&what), 4));
			EXPECT_FALSE(fJournal.Of(reached, what).empty());
			EXPECT_TRUE(fJournal.Of(passed, what).empty());
		}

		ASSERT_TRUE(window->Lock());
		for (BStringItem* row : rows) {
			list->RemoveItem(row);
			delete row;
		}
		window->Quit();
		ASSERT_TRUE(elsewhere->Lock());
		elsewhere->Quit();
	}
}

// A text control deleted while its window shows it takes its widget along, and one left in the
// window goes with the window; neither needs anything of its own undone first (the sanitizer
// build checks that no hook reaches a control that is already gone).
TEST_F(Controls, ATextControlDeletedInItsShownWindowTakesItsWidgetAlong)
{
	BTextControl* gone =
	    new BTextControl(BRect(5, 5, 195, 25), "gone", "Name:", "first", new BMessage('t1'));
	BTextControl* kept =
	    new BTextControl(BRect(5, 30, 195, 50), "kept", "Key:", "second", new BMessage('t2'));
	RecordingWindow* window = ShowWindow(kFrame, "w", [&](BWindow* w) {
		w->AddChild(gone);
		w->AddChild(kept);
	});
	ASSERT_TRUE(driver::Type(gone, "typed"));
	QWidget* windowWidget = display::WidgetOf(display::PeerOf(window));
	auto fields = [windowWidget] {
		std::vector<std::string> texts;
		display::RunSync([windowWidget, &texts] {
			for (QLineEdit* edit : windowWidget->findChildren<QLineEdit*>())
				texts.push_back(edit->text().toStdString());
		});
		std::sort(texts.begin(), texts.end());
		return texts;
	};
	EXPECT_EQ(std::vector<std::string>({"second", "typed"}), fields());

	ASSERT_TRUE(window->Lock());
	delete gone;
	EXPECT_EQ(nullptr, window->FindView("gone"));
	EXPECT_STREQ("second", kept->Text());
	window->Unlock();
	EXPECT_EQ(std::vector<std::string>({"second"}), fields());
	ASSERT_TRUE(driver::Type(kept, "still works"));
	ASSERT_TRUE(window->Lock());
	EXPECT_STREQ("still works", kept->Text());
	window->Quit();
}

// A bar with "File" (About) and "Edit": Remove on the bare Delete key, a disabled Undo and a
// "Copy" submenu whose items take Ctrl+1 and Ctrl+2.
struct MenuWindow
{
	RecordingWindow* window;
	BMenuItem* remove;
	BMenuItem* undo;
	BMenu* copy;
};

class Menus : public Controls
{
protected:
	MenuWindow ShowMenus()
	{
		MenuWindow made;
		BMenuBar* bar = new BMenuBar(BRect(0, 0, 300, 16), NULL);
		BMenu* file = new BMenu("File");
		file->AddItem(new BMenuItem("About", new BMessage('abou'), 'A'));
		bar->AddItem(file);
		BMenu* edit = new BMenu("Edit");
		made.remove = new BMenuItem("Remove", new BMessage('rmv!'), B_DELETE);
		edit->AddItem(made.remove);
		made.undo = new BMenuItem("Undo", new BMessage('und!'), 'Z');
		made.undo->SetEnabled(false);
		edit->AddItem(made.undo);
		made.copy = new BMenu("Copy");
		for (int32 i = 0; i < 2; i++) {
			BMessage* message = new BMessage('cpy!');
			message->AddInt32("index", i);
			made.copy->AddItem(new BMenuItem(i == 0 ? "user" : "password", message, '1' + i));
		}
		edit->AddItem(made.copy);
		bar->AddItem(edit);
		made.window = ShowWindow(kFrame, "w", [bar](BWindow* w) {
			w->AddChild(bar);
			w->SetKeyMenuBar(bar);
		});
		return made;
	}

	std::vector<int32> CopiedIndexes()
	{
		std::vector<int32> indexes;
		for (const Received& got : fJournal.Of("w", 'cpy!')) {
			int32 index = -1;
			got.copy.FindInt32("index", &index);
			indexes.push_back(index);
		}
		return indexes;
	}
};

// The button for the menus that do not fit shows an icon of the kit's own, drawn on a clear
// ground.
TEST_F(Menus, TheOverflowButtonShowsADrawnIcon)
{
	MenuWindow menus = ShowMenus();
	ASSERT_NE(nullptr, menus.window->KeyMenuBar());
	display::RunSync([&] {
		QMenuBar* bar = WidgetFor<QMenuBar>(menus.window->KeyMenuBar());
		ASSERT_NE(nullptr, bar);
		// Too narrow for "File" and "Edit": the bar shows its overflow button.
		bar->resize(30, bar->height());
		QToolButton* overflow = bar->findChild<QToolButton*>();
		ASSERT_NE(nullptr, overflow);
		EXPECT_TRUE(overflow->isVisible());
		QImage icon = overflow->icon().pixmap(16, 16).toImage();
		ASSERT_FALSE(icon.isNull());
		int drawn = 0;
		for (int y = 0; y < icon.height(); y++) {
			for (int x = 0; x < icon.width(); x++)
				drawn += qAlpha(icon.pixel(x, y)) > 128;
		}
		// A shape, neither empty nor a filled square.
		EXPECT_GT(drawn, 8);
		EXPECT_LT(drawn, icon.width() * icon.height() / 2);
	});
}

TEST_F(Menus, ShowTheirShortcutsAndTakeThemFromSubmenusAndBareKeys)
{
	MenuWindow menus = ShowMenus();
	struct Case
	{
		const char* label;
		const char* shortcut;
	};
	const Case cases[] = {
	    {"About", "Ctrl+A"}, {"Remove", "Del"},      {"Undo", "Ctrl+Z"},
	    {"user", "Ctrl+1"},  {"password", "Ctrl+2"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		driver::MenuItemShown shown = driver::MenuItemState(menus.window, c.label);
		EXPECT_TRUE(shown.found);
		EXPECT_EQ(c.shortcut, shown.shortcut);
	}
	EXPECT_EQ(std::vector<std::string>({"user", "password"}),
	          driver::MenuItemState(menus.window, "Copy").items);

	ASSERT_TRUE(driver::PressKey(menus.window, "Delete"));
	EXPECT_EQ(1u, fJournal.Of("w", 'rmv!').size());
	// Delete is the bare key: with Ctrl it is another one.
	ASSERT_TRUE(driver::PressKey(menus.window, "Ctrl+Delete"));
	ASSERT_TRUE(driver::PressKey(menus.window, "Ctrl+2"));
	ASSERT_TRUE(driver::PressKey(menus.window, "Ctrl+1"));
	ASSERT_TRUE(driver::ChooseMenuItem(menus.window, "password"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(1u, fJournal.Of("w", 'rmv!').size());
	EXPECT_EQ(std::vector<int32>({1, 0, 1}), CopiedIndexes());
}

TEST_F(Menus, ADisabledItemIsGreyedAndNeitherItNorItsShortcutSendsAnything)
{
	MenuWindow menus = ShowMenus();
	EXPECT_FALSE(driver::MenuItemState(menus.window, "Undo").enabled);
	ASSERT_TRUE(driver::PressKey(menus.window, "Ctrl+Z"));
	ASSERT_TRUE(driver::ChooseMenuItem(menus.window, "Undo"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_TRUE(fJournal.Of("w", 'und!').empty());

	ASSERT_TRUE(menus.window->Lock());
	menus.undo->SetEnabled(true);
	EXPECT_TRUE(menus.undo->IsEnabled());
	menus.remove->SetEnabled(false);
	menus.copy->SetEnabled(false);
	menus.window->Unlock();
	EXPECT_TRUE(driver::MenuItemState(menus.window, "Undo").enabled);
	EXPECT_FALSE(driver::MenuItemState(menus.window, "Remove").enabled);
	EXPECT_FALSE(driver::MenuItemState(menus.window, "Copy").enabled);
	ASSERT_TRUE(driver::PressKey(menus.window, "Ctrl+Z"));
	ASSERT_TRUE(driver::PressKey(menus.window, "Delete"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(1u, fJournal.Of("w", 'und!').size());
	EXPECT_TRUE(fJournal.Of("w", 'rmv!').empty());
	// The items of a disabled submenu are out of reach, by mouse and by key.
	EXPECT_FALSE(driver::ChooseMenuItem(menus.window, "user"));
	ASSERT_TRUE(driver::CloseMenus(menus.window));
	ASSERT_TRUE(driver::PressKey(menus.window, "Ctrl+1"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_TRUE(CopiedIndexes().empty());
}

TEST_F(Menus, ItemsChangedRemovedAndAddedShowAtOnceWithTheirKeys)
{
	MenuWindow menus = ShowMenus();
	ASSERT_TRUE(menus.window->Lock());
	menus.copy->ItemAt(0)->SetLabel("login");
	BMenuItem* removed = menus.copy->RemoveItem(1);
	ASSERT_NE(removed, nullptr);
	delete removed;
	EXPECT_EQ(nullptr, menus.copy->RemoveItem(1));
	BMessage* message = new BMessage('cpy!');
	message->AddInt32("index", 7);
	menus.copy->AddItem(new BMenuItem("pin", message, '3'));
	EXPECT_EQ(menus.undo, menus.window->KeyMenuBar()->FindItem('und!'));
	EXPECT_EQ(nullptr, menus.window->KeyMenuBar()->FindItem('none'));
	menus.window->Unlock();

	EXPECT_EQ(std::vector<std::string>({"login", "pin"}),
	          driver::MenuItemState(menus.window, "Copy").items);
	EXPECT_FALSE(driver::MenuItemState(menus.window, "password").found);
	ASSERT_TRUE(driver::PressKey(menus.window, "Ctrl+2"));
	ASSERT_TRUE(driver::PressKey(menus.window, "Ctrl+3"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(std::vector<int32>({7}), CopiedIndexes());
}

// Counts the menus put in a bar: each rebuild of the bar adds every top-level menu again.
class MenusAdded : public QObject
{
public:
	int fCount = 0;

protected:
	bool eventFilter(QObject* watched, QEvent* event) override
	{
		if (event->type() == QEvent::ActionAdded)
			fCount++;
		return QObject::eventFilter(watched, event);
	}
};

// 10,000 items added in one go are all shown, and the bar is built again once for them, not
// once per item (which made adding n items cost n * n).
TEST_F(Menus, ABurstOfTenThousandItemsIsShownWholeAndTheBarBuiltOnce)
{
	MenuWindow menus = ShowMenus();
	QMenuBar* barWidget = WidgetFor<QMenuBar>(menus.window->KeyMenuBar());
	MenusAdded* counter = NULL;
	display::RunSync([barWidget, &counter] {
		counter = new MenusAdded;
		barWidget->installEventFilter(counter);
	});

	const int32 kItems = 10000;
	ASSERT_TRUE(menus.window->Lock());
	for (int32 i = 0; i < kItems; i++) {
		std::string label = "item " + std::to_string(i);
		ASSERT_TRUE(menus.copy->AddItem(new BMenuItem(label.c_str(), new BMessage('many'))));
	}
	menus.window->Unlock();

	std::vector<std::string> shown = driver::MenuItemState(menus.window, "Copy").items;
	ASSERT_EQ((size_t)kItems + 2, shown.size());
	EXPECT_EQ("user", shown[0]);
	EXPECT_EQ("item 0", shown[2]);
	EXPECT_EQ("item 9999", shown.back());
	int added = 0;
	display::RunSync([barWidget, counter, &added] {
		added = counter->fCount;
		barWidget->removeEventFilter(counter);
		delete counter;
	});
	// "File" and "Edit", once.
	EXPECT_EQ(2, added);
}

struct MenuKey
{
	const char* key;
	const char* opens;
};

class MenuKeys : public Menus, public testing::WithParamInterface<MenuKey>
{
};

TEST_P(MenuKeys, OpenTheKeyMenuBarsMenu)
{
	MenuWindow menus = ShowMenus();
	EXPECT_EQ("", driver::OpenMenuTitle(menus.window));
	ASSERT_TRUE(driver::PressKey(menus.window, GetParam().key));
	EXPECT_EQ(GetParam().opens, driver::OpenMenuTitle(menus.window));
	ASSERT_TRUE(driver::PressKey(menus.window, "Escape"));
	ASSERT_TRUE(driver::CloseMenus(menus.window));
	EXPECT_EQ("", driver::OpenMenuTitle(menus.window));
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuKeys,
                         testing::Values(MenuKey{"F10", "File"}, MenuKey{"Alt+F", "File"},
                                         MenuKey{"Alt+E", "Edit"}),
                         [](const testing::TestParamInfo<MenuKey>& info) {
	                         std::string name = info.param.key;
	                         name.erase(std::remove(name.begin(), name.end(), '+'), name.end());
	                         return name;
                         });

TEST_F(Controls, ATextControlHoldsWhatIsTypedAndWhatIsSet)
{
	BTextControl* control =
	    new BTextControl(BRect(4, 15, 145, 35), "text:name", "text:name", NULL, NULL);
	control->SetDivider(0);
	RecordingWindow* window =
	    ShowWindow(kFrame, "w", [control](BWindow* w) { w->AddChild(control); });
	ASSERT_TRUE(window->Lock());
	EXPECT_STREQ("", control->Text());
	window->Unlock();

	const char* typed = "Gr\xC3\xBC\xC3\x9F"
	                    "e & <b>";
	ASSERT_TRUE(driver::Type(control, typed));
	ASSERT_TRUE(window->Lock());
	EXPECT_STREQ(typed, control->Text());
	control->SetText("set by the program");
	EXPECT_STREQ("set by the program", control->Text());
	control->SetText(NULL);
	EXPECT_STREQ("", control->Text());
	window->Unlock();

	// At divider 0 only the edit field shows, over the whole frame.
	bool labelShown = true;
	QRect edit;
	display::RunSync([control, &labelShown, &edit] {
		auto* widget = WidgetFor<display::TextControlWidget>(control);
		labelShown = widget->Label()->isVisible();
		edit = widget->Edit()->geometry();
	});
	EXPECT_FALSE(labelShown);
	EXPECT_EQ(QRect(0, 0, 142, 21), edit);
}

TEST_F(Controls, ATextControlGivesBackTheBytesItWasSetUntilTheUserEditsIt)
{
	BTextControl* control = new BTextControl(BRect(5, 5, 145, 25), "field", NULL, NULL, NULL);
	RecordingWindow* window =
	    ShowWindow(kFrame, "w", [control](BWindow* w) { w->AddChild(control); });
	auto text = [window, control] {
		EXPECT_TRUE(window->Lock());
		std::string result = control->Text();
		window->Unlock();
		return result;
	};
	auto set = [window, control](const std::string& bytes) {
		ASSERT_TRUE(window->Lock());
		control->SetText(bytes.c_str());
		window->Unlock();
	};
	// How many characters the field itself holds: all of them, however long.
	auto shownLength = [control] {
		qsizetype length = -1;
		display::RunSync([control, &length] {
			length = WidgetFor<display::TextControlWidget>(control)->Edit()->text().size();
		});
		return length;
	};

	std::string umlauts;
	for (int i = 0; i < 40000; i++)
		umlauts += "\xC3\xBC";
	struct
	{
		const char* what;
		std::string bytes;
		qsizetype characters; // as the field shows them
	} cases[] = {
	    {"Latin-1, not UTF-8", "caf\xE9 na\xEFve", 10},
	    {"stray bytes", std::string("\xFF\xFE\x80 \xC3 end"), 9},
	    {"a line feed and a tab", "line\nfeed\ttab", 13},
	    {"100,000 bytes", std::string(100000, 'p'), 100000},
	    {"80,000 bytes in 40,000 characters", umlauts, 40000},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		set(c.bytes);
		EXPECT_TRUE(text() == c.bytes) << text().size() << " bytes back";
		EXPECT_EQ(c.characters, shownLength());
	}

	// Edited by the user, the field gives what it shows: here one character more than Qt's
	// default length limit would keep.
	set(std::string(32767, 'a'));
	ASSERT_TRUE(driver::TypeAtEnd(control, "b"));
	EXPECT_EQ(std::string(32767, 'a') + "b", text());

	// Set again, the set bytes are the text again; typed over, the typed text.
	set("caf\xE9");
	EXPECT_EQ("caf\xE9", text());
	ASSERT_TRUE(driver::Type(control, "caf\xC3\xA9"));
	EXPECT_EQ("caf\xC3\xA9", text());
}

// What the field of a text control shows, and what reaches a screen reader and the clipboard.
struct FieldShown
{
	bool hidden = false;                        // the display's password echo
	std::string shown;                          // the characters on the screen
	std::string name, description, value, text; // for a screen reader
	std::string copied; // the clipboard after select-all and copy in the field
};

FieldShown ShownBy(RecordingWindow* window, BTextControl* control)
{
	FieldShown field;
	display::RunSync([control, &field] {
		QLineEdit* edit = WidgetFor<display::TextControlWidget>(control)->Edit();
		field.hidden = edit->echoMode() == QLineEdit::Password;
		field.shown = edit->displayText().toStdString();
		QAccessibleInterface* face = QAccessible::queryAccessibleInterface(edit);
		field.name = face->text(QAccessible::Name).toStdString();
		field.description = face->text(QAccessible::Description).toStdString();
		field.value = face->text(QAccessible::Value).toStdString();
		if (QAccessibleTextInterface* text = face->textInterface())
			field.text = text->text(0, text->characterCount()).toStdString();
		QGuiApplication::clipboard()->setText("before");
	});
	EXPECT_TRUE(window->Lock());
	control->MakeFocus(true);
	window->Unlock();
	EXPECT_TRUE(driver::PressKey(window, "Ctrl+A"));
	EXPECT_TRUE(driver::PressKey(window, "Ctrl+C"));
	display::RunSync(
	    [&field] { field.copied = QGuiApplication::clipboard()->text().toStdString(); });
	return field;
}

// A text control whose view hides typing shows bullets, gives a screen reader and the clipboard
// nothing of its text, and still gives the program the text, typed or set; hidden before its
// widget is made or after.
TEST_F(Controls, ATextControlThatHidesTypingShowsNothingOfItButGivesTheProgramItsText)
{
	BTextControl* before =
	    new BTextControl(BRect(5, 5, 195, 25), "before", "Passphrase", NULL, NULL);
	before->TextView()->HideTyping(true);
	BTextControl* after = new BTextControl(BRect(5, 30, 195, 50), "after", "Repeat", NULL, NULL);
	after->SetToolTip("The passphrase once more");
	RecordingWindow* window = ShowWindow(kFrame, "w", [&](BWindow* w) {
		w->AddChild(before);
		w->AddChild(after);
	});
	ASSERT_TRUE(window->Lock());
	after->TextView()->HideTyping(true);
	EXPECT_TRUE(before->TextView()->IsTypingHidden());
	EXPECT_TRUE(after->TextView()->IsTypingHidden());
	window->Unlock();

	const char* typed = "s3cret phr\xC3\xA4se";
	const std::string secret = "s3cret";
	for (BTextControl* control : {before, after}) {
		SCOPED_TRACE(control->Name());
		ASSERT_TRUE(driver::Type(control, typed));
		ASSERT_TRUE(window->Lock());
		EXPECT_STREQ(typed, control->Text());
		window->Unlock();
		FieldShown field = ShownBy(window, control);
		EXPECT_TRUE(field.hidden);
		EXPECT_EQ(QString::fromUtf8(typed).size(), QString::fromStdString(field.shown).size());
		EXPECT_EQ(std::string::npos, field.shown.find(secret));
		EXPECT_EQ(control->Label(), field.name);
		for (const std::string* read : {&field.description, &field.value, &field.text}) {
			EXPECT_EQ(std::string::npos, read->find(secret)) << *read;
		}
		EXPECT_EQ("before", field.copied);
	}
	EXPECT_EQ("The passphrase once more", ShownBy(window, after).description);

	// Set by the program, the text stays hidden; shown again, the field gives it to all.
	ASSERT_TRUE(window->Lock());
	before->SetText("set phrase");
	window->Unlock();
	FieldShown field = ShownBy(window, before);
	EXPECT_TRUE(field.hidden);
	EXPECT_EQ(std::string::npos, field.shown.find("set"));
	ASSERT_TRUE(window->Lock());
	EXPECT_STREQ("set phrase", before->Text());
	before->TextView()->HideTyping(false);
	EXPECT_FALSE(before->TextView()->IsTypingHidden());
	window->Unlock();
	field = ShownBy(window, before);
	EXPECT_FALSE(field.hidden);
	EXPECT_EQ("set phrase", field.shown);
	EXPECT_EQ("set phrase", field.value);
	EXPECT_EQ("set phrase", field.copied);
}

// A widget can go before its view does (the display deletes it with its parent's, or Qt does):
// the view then answers what its looper knows, and what it is told meanwhile changes that
// answer, not a widget.
TEST_F(Controls, AViewWhoseWidgetIsGoneAnswersWhatItsLooperKnows)
{
	BView* plain = new BView(BRect(10, 60, 59, 89), "plain", B_FOLLOW_NONE, 0);
	BTextControl* control = new BTextControl(BRect(10, 10, 149, 30), "field", NULL, "set", NULL);
	BListView* list = new BListView(BRect(160, 10, 280, 150), "list");
	BStringItem* rows[] = {new BStringItem("alpha"), new BStringItem("beta")};
	for (BStringItem* row : rows)
		list->AddItem(row);
	RecordingWindow* window = ShowWindow(kFrame, "w", [&](BWindow* w) {
		w->AddChild(plain);
		w->AddChild(control);
		w->AddChild(list);
	});
	// What only the widgets hold: the typed text and the selection.
	ASSERT_TRUE(driver::Type(control, "typed"));
	ASSERT_TRUE(driver::ClickRow(list, 1));
	ASSERT_TRUE(window->Lock());
	ASSERT_STREQ("typed", control->Text());
	ASSERT_EQ(1, list->CurrentSelection());
	window->Unlock();

	display::RunSync([&] {
		for (BView* view : {plain, static_cast<BView*>(control), static_cast<BView*>(list)})
			delete display::WidgetOf(display::PeerOf(view));
	});

	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(BRect(10, 60, 59, 89), plain->Frame());
	EXPECT_STREQ("set", control->Text());
	EXPECT_EQ(-1, list->CurrentSelection());
	// Told something new, a view answers it, though no widget shows it.
	plain->MoveTo(20, 70);
	plain->ResizeTo(79, 9);
	control->SetText("again");
	control->MakeFocus(true);
	list->Select(0);
	EXPECT_EQ(BRect(20, 70, 99, 79), plain->Frame());
	EXPECT_STREQ("again", control->Text());
	EXPECT_EQ(-1, list->CurrentSelection());
	for (BStringItem* row : rows)
		list->RemoveItem(row);
	window->Unlock();
	for (BStringItem* row : rows)
		delete row;
}

TEST_F(Controls, MakeFocusGivesTheKeyboardFocusToTheView)
{
	BTextControl* first = new BTextControl(BRect(5, 5, 145, 25), "first", NULL, NULL, NULL);
	BTextControl* second = new BTextControl(BRect(5, 30, 145, 50), "second", NULL, NULL, NULL);
	BButton* button = new BButton(BRect(5, 60, 60, 85), "button", "OK", new BMessage('ok!'));
	RecordingWindow* window = ShowWindow(kFrame, "w", [&](BWindow* w) {
		w->AddChild(first);
		w->AddChild(second);
		w->AddChild(button);
	});
	ASSERT_TRUE(driver::Type(first, "x"));
	ASSERT_EQ(first, driver::FocusedView(window));

	struct
	{
		BView* view;
		bool focus;
		BView* expected;
	} steps[] = {
	    {second, true, second},
	    {button, true, button},
	    {first, true, first},
	    // Taken away from a view that does not have it, the focus stays where it is.
	    {second, false, first},
	    {first, false, NULL},
	};
	for (const auto& step : steps) {
		SCOPED_TRACE(std::string(step.view->Name()) + (step.focus ? " takes" : " gives up"));
		ASSERT_TRUE(window->Lock());
		step.view->MakeFocus(step.focus);
		window->Unlock();
		EXPECT_EQ(step.expected, driver::FocusedView(window));
	}

	// Keys go where the focus is.
	ASSERT_TRUE(window->Lock());
	second->MakeFocus();
	window->Unlock();
	ASSERT_TRUE(driver::PressKey(window, "Z"));
	ASSERT_TRUE(window->Lock());
	EXPECT_STREQ("x", first->Text());
	EXPECT_STREQ("z", second->Text());
	window->Unlock();
}

TEST_F(Controls, AWindowShortcutPostsItsMessageWhereverTheFocusIs)
{
	BTextControl* field = new BTextControl(BRect(5, 5, 145, 25), "field", NULL, NULL, NULL);
	RecordingWindow* window = ShowWindow(kFrame, "w", [field](BWindow* w) {
		w->AddChild(field);
		w->AddShortcut(B_ESCAPE, 0, new BMessage('esc1'));
		w->AddShortcut('w', B_COMMAND_KEY, new BMessage('ctlW'));
	});
	ASSERT_TRUE(driver::Type(field, "typed"));
	ASSERT_EQ(field, driver::FocusedView(window));

	ASSERT_TRUE(driver::PressKey(window, "Escape"));
	ASSERT_TRUE(driver::PressKey(window, "Ctrl+W"));
	// A character key without the command key is typed, not a shortcut.
	ASSERT_TRUE(driver::PressKey(window, "W"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(1u, fJournal.Of("w", 'esc1').size());
	EXPECT_EQ(1u, fJournal.Of("w", 'ctlW').size());
	ASSERT_TRUE(window->Lock());
	EXPECT_STREQ("typedw", field->Text());

	// The same key again replaces the message.
	window->AddShortcut(B_ESCAPE, 0, new BMessage('esc2'));
	window->Unlock();
	ASSERT_TRUE(driver::PressKey(window, "Escape"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(1u, fJournal.Of("w", 'esc1').size());
	EXPECT_EQ(1u, fJournal.Of("w", 'esc2').size());
	EXPECT_TRUE(driver::IsOpen(window));
}

// Every change the user makes posts the modification message; the program's own SetText does
// not, so a window that answers one never hears itself.
TEST_F(Controls, ATextControlTellsEachChangeTheUserMakesAndNoneOfTheProgram)
{
	BTextControl* field = new BTextControl(BRect(5, 5, 145, 25), "field", NULL, NULL, NULL);
	BTextControl* quiet = new BTextControl(BRect(5, 30, 145, 50), "quiet", NULL, NULL, NULL);
	BMessage* modified = new BMessage('mod!');
	modified->AddString("which", "field");
	field->SetModificationMessage(modified);
	RecordingWindow* window = ShowWindow(kFrame, "w", [&](BWindow* w) {
		w->AddChild(field);
		w->AddChild(quiet);
	});
	ASSERT_TRUE(driver::Type(field, "abc"));
	ASSERT_TRUE(driver::Settle());
	std::vector<Received> got = fJournal.Of("w", 'mod!');
	ASSERT_EQ(3u, got.size());
	const char* which = NULL;
	EXPECT_EQ(B_OK, got[2].copy.FindString("which", &which));
	EXPECT_STREQ("field", which);
	EXPECT_EQ(modified, field->ModificationMessage());

	ASSERT_TRUE(window->Lock());
	field->SetText("set");
	window->Unlock();
	ASSERT_TRUE(driver::Type(quiet, "xy"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(3u, fJournal.Of("w", 'mod!').size());

	// Without a message, changes send nothing.
	ASSERT_TRUE(window->Lock());
	field->SetModificationMessage(NULL);
	window->Unlock();
	ASSERT_TRUE(driver::Type(field, "d"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(3u, fJournal.Of("w", 'mod!').size());
}

TEST_F(Controls, IsFocusSaysWhichViewHasTheKeyboard)
{
	BTextControl* first = new BTextControl(BRect(5, 5, 145, 25), "first", NULL, NULL, NULL);
	BTextControl* second = new BTextControl(BRect(5, 30, 145, 50), "second", NULL, NULL, NULL);
	RecordingWindow* window = ShowWindow(kFrame, "w", [&](BWindow* w) {
		w->AddChild(first);
		w->AddChild(second);
	});
	ASSERT_TRUE(driver::Type(second, "x"));
	ASSERT_TRUE(window->Lock());
	EXPECT_FALSE(first->IsFocus());
	EXPECT_TRUE(second->IsFocus());
	first->MakeFocus();
	EXPECT_TRUE(first->IsFocus());
	EXPECT_FALSE(second->IsFocus());
	window->Unlock();
}

TEST_F(Controls, ArrowShortcutsTakeTheBareArrowKeys)
{
	BTextControl* field = new BTextControl(BRect(5, 5, 145, 25), "field", NULL, NULL, NULL);
	RecordingWindow* window = ShowWindow(kFrame, "w", [field](BWindow* w) {
		w->AddChild(field);
		w->AddShortcut(B_DOWN_ARROW, 0, new BMessage('down'));
		w->AddShortcut(B_UP_ARROW, 0, new BMessage('up!!'));
	});
	ASSERT_TRUE(driver::Type(field, "typed"));
	ASSERT_TRUE(driver::PressKey(window, "Down"));
	ASSERT_TRUE(driver::PressKey(window, "Down"));
	ASSERT_TRUE(driver::PressKey(window, "Up"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(2u, fJournal.Of("w", 'down').size());
	EXPECT_EQ(1u, fJournal.Of("w", 'up!!').size());
	ASSERT_TRUE(window->Lock());
	EXPECT_STREQ("typed", field->Text());
	window->Unlock();
}

// The program's item atop a field's context menu: the field's own items stay below it, and
// choosing it sends the control's message to the window.
TEST_F(Controls, AContextMenuItemOfTheProgramSendsItsMessage)
{
	BTextControl* field = new BTextControl(BRect(5, 5, 145, 25), "field", NULL, "x", NULL);
	field->SetContextMenuItem("Generate…", new BMessage('ctxI'));
	RecordingWindow* window = ShowWindow(kFrame, "w", [field](BWindow* w) { w->AddChild(field); });
	ASSERT_TRUE(driver::Type(field, "abc"));

	auto openMenu = [field]() {
		QStringList labels;
		display::RunSync([field, &labels] {
			QLineEdit* edit = WidgetFor<display::TextControlWidget>(field)->Edit();
			QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
			                        edit->mapToGlobal(QPoint(5, 5)));
			QApplication::sendEvent(edit, &event);
			QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
			if (menu == nullptr)
				return;
			for (QAction* action : menu->actions()) {
				if (!action->isSeparator())
					labels << action->text();
			}
			if (!menu->actions().isEmpty() && menu->actions().first()->text() == "Generate…")
				menu->actions().first()->trigger();
			menu->close();
		});
		return labels;
	};
	QStringList labels = openMenu();
	ASSERT_FALSE(labels.isEmpty());
	EXPECT_EQ("Generate…", labels.first());
	EXPECT_GT(labels.size(), 3) << "the field's own items are gone";
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(1u, fJournal.Of("w", 'ctxI').size());

	// Taken away, the menu is the field's own again.
	ASSERT_TRUE(window->Lock());
	field->SetContextMenuItem(NULL, NULL);
	window->Unlock();
	ASSERT_TRUE(driver::Settle());
	bool custom = true;
	display::RunSync([field, &custom] {
		custom = WidgetFor<display::TextControlWidget>(field)->Edit()->contextMenuPolicy() ==
		         Qt::CustomContextMenu;
	});
	EXPECT_FALSE(custom);
	EXPECT_EQ(1u, fJournal.Of("w", 'ctxI').size());
}

TEST_F(Controls, EnterInTheWindowInvokesTheDefaultButtonOnly)
{
	BTextControl* field = new BTextControl(BRect(5, 5, 145, 25), "field", NULL, "x", NULL);
	BButton* ok = new BButton(BRect(5, 40, 60, 65), "ok", "OK", new BMessage('okIn'));
	BButton* cancel = new BButton(BRect(70, 40, 140, 65), "cancel", "Cancel", new BMessage('cnIn'));
	RecordingWindow* window = ShowWindow(
	    kFrame, "w",
	    [&](BWindow* w) {
		    w->AddChild(field);
		    w->AddChild(cancel);
		    w->AddChild(ok);
		    cancel->MakeDefault(true);
	    },
	    B_NOT_RESIZABLE);
	EXPECT_TRUE(cancel->IsDefault());
	EXPECT_FALSE(ok->IsDefault());
	EXPECT_EQ(cancel, window->DefaultButton());

	ASSERT_TRUE(driver::Type(field, "typed"));
	ASSERT_TRUE(driver::PressKey(window, "Return"));
	EXPECT_EQ(1u, fJournal.Of("w", 'cnIn').size());
	EXPECT_EQ(0u, fJournal.Of("w", 'okIn').size());

	ASSERT_TRUE(window->Lock());
	cancel->MakeDefault(false);
	window->Unlock();
	ASSERT_TRUE(driver::PressKey(window, "Return"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(1u, fJournal.Of("w", 'cnIn').size());
}

} // namespace
