// What a screen reader gets through Qt's accessibility: names from labels and texts, the whole
// of a label the view shortened, names and tool tips the program gives, never a hidden label's
// text, and the dialog role for a window with a fixed form.

#include "app_fixture.h"

#include <Button.h>
#include <String.h>
#include <StringView.h>
#include <TextControl.h>

#include "DisplayHook.h"

#include <QAccessible>
#include <QWidget>

#include <string>

namespace {

const BRect kFrame(100, 100, 399, 299);

class Accessible : public AppFixture
{
};

struct Read
{
	std::string name;
	std::string description;
	QAccessible::Role role = QAccessible::NoRole;
};

// What the accessibility layer reports for the view (for a text control: its edit field, which
// is what takes the focus), or for the window when view is NULL.
Read ReadOf(BWindow* window, BView* view)
{
	Read read;
	display::RunSync([window, view, &read] {
		QWidget* widget = view != NULL ? display::WidgetOf(display::PeerOf(view))
		                               : display::WidgetOf(display::PeerOf(window));
		if (widget == nullptr)
			return;
		if (widget->focusProxy() != nullptr)
			widget = widget->focusProxy();
		QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
		if (face == nullptr)
			return;
		read.name = face->text(QAccessible::Name).toStdString();
		read.description = face->text(QAccessible::Description).toStdString();
		read.role = face->role();
	});
	return read;
}

TEST_F(Accessible, ViewsAreNamedByWhatTheyShowOrByWhatTheProgramSays)
{
	BButton* shortened = new BButton(BRect(10, 10, 69, 34), "button:url", "", new BMessage('u'));
	BButton* copy = new BButton(BRect(10, 40, 109, 64), "button:value", "user", new BMessage('c'));
	BTextControl* hidden =
	    new BTextControl(BRect(10, 70, 200, 90), "text:name", "text:name", "", NULL);
	BTextControl* shown = new BTextControl(BRect(10, 100, 200, 120), "f", "Server", "", NULL);
	BStringView* caption = new BStringView(BRect(10, 130, 100, 140), "label", "Key");
	const char* url = "https://accounts.example.org/a/long/path";
	RecordingWindow* window = ShowWindow(kFrame, "w", [&](BWindow* w) {
		w->AddChild(shortened);
		w->AddChild(copy);
		w->AddChild(hidden);
		w->AddChild(shown);
		w->AddChild(caption);
		hidden->SetDivider(0);
		BString label(url);
		shortened->TruncateString(&label, B_TRUNCATE_END, 50);
		shortened->SetLabel(label.String());
		copy->SetToolTip("Copy the value of user");
	});

	ASSERT_TRUE(window->Lock());
	std::string label = shortened->Label();
	window->Unlock();
	EXPECT_NE(label, url) << "the label was not shortened";
	EXPECT_EQ(ReadOf(window, shortened).name, url);
	EXPECT_EQ(ReadOf(window, copy).name, "user");
	EXPECT_EQ(ReadOf(window, copy).description, "Copy the value of user");
	EXPECT_EQ(ReadOf(window, shown).name, "Server");
	EXPECT_EQ(ReadOf(window, caption).name, "Key");
	// A label nobody sees names nothing.
	EXPECT_EQ(ReadOf(window, hidden).name, "");

	ASSERT_TRUE(window->Lock());
	hidden->SetAccessibleName("Name");
	// A label set whole again is the name; the shortened one no longer stands for the URL.
	shortened->SetLabel("No URL");
	copy->SetToolTip(NULL);
	window->Unlock();
	EXPECT_EQ(ReadOf(window, hidden).name, "Name");
	EXPECT_EQ(ReadOf(window, shortened).name, "No URL");
	EXPECT_EQ(ReadOf(window, copy).description, "");
	EXPECT_EQ(ReadOf(window, NULL).role, QAccessible::Window);
}

TEST_F(Accessible, AWindowThatCannotBeResizedIsADialog)
{
	RecordingWindow* window = ShowWindow(
	    kFrame, "dialog", [](BWindow*) {}, B_NOT_RESIZABLE);
	EXPECT_EQ(ReadOf(window, NULL).role, QAccessible::Dialog);
}

} // namespace
