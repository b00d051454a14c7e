// Controls acted on as a user would: buttons, lists, menus and their shortcuts, text controls
// and the default button. Each action goes through Qt's own event path.

#include "app_fixture.h"

#include <Button.h>
#include <ListItem.h>
#include <ListView.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <ScrollView.h>
#include <TextControl.h>

#include "DisplayHook.h"
#include "Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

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
		QListWidget* list = WidgetFor<QListWidget>(fList);
		for (int i = 0; i < list->count(); i++)
			shown << list->item(i)->text();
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
