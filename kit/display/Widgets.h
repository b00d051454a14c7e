#ifndef WN_DISPLAY_WIDGETS_H
#define WN_DISPLAY_WIDGETS_H

// Kit-private, display side: the widgets that stand for windows and views, and the handles
// that the loopers hold for them. Everything here lives on the display thread.

#include "Display.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QIcon>
#include <QListView>
#include <QMargins>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <atomic>
#include <string>

class QApplication;
class QLabel;
class QLineEdit;

namespace display {

struct Peer;

// A list's row: its text, kept by the list's peer in row order. A list holds no other object
// per row, so that a long list costs little more than its texts.
struct Row
{
	QString text;
	Peer* list = nullptr;
	// Where the row was last seen in its list: a row is found there first.
	size_t hint = 0;
};

struct Peer
{
	QPointer<QWidget> widget;
	ViewKind kind = VIEW_PLAIN;
	bool isWindow = false;
	int32 id = 0;
	int32 token = 0; // the window's looper, where events go
	// A window's default button, invoked by Enter.
	QPointer<QPushButton> defaultButton;
	// A window's menu bar that F10 opens.
	QPointer<QMenuBar> keyMenuBar;
	// A menu bar's latest contents asked for: a burst of changes is shown once, by the last.
	std::atomic<uint32> menuGeneration{0};
	bool resizable = true;
	// A window that holds a fixed form (not resizable, or modal): a dialog to a screen
	// reader; any other is a frame.
	bool dialog = false;
	// A window's frame as last set, while its platform has not taken it: some ignore the
	// geometry of a minimized window and later report, or restore, the frame from before.
	// Empty when the platform has the frame.
	QRect heldFrame;
	// Where the program last put a window. Its frame tells this place where the platform
	// cannot say where the window is (Wayland: the compositor places it, unseen).
	QPoint placedAt;
	// A list's rows, in order.
	std::vector<Row*> rows;

	// Layout, on the display thread. The view tree: a view's parent (its window, or the view
	// that holds it) and the views it holds.
	Peer* parent = nullptr;
	std::vector<Peer*> children;
	// How a view follows its parent's resizing (the B_FOLLOW_... flags).
	uint32 resizingMode = 0;
	// The size the views inside were last laid out for: a resize moves them by the change.
	QSize laidOut;
	// A view's frame as the program gave it (fractions included), moved with its pixels.
	BRect frame;
	// What the widget holds outside the view's own frame: for the list inside a scroll view,
	// its frame line and scroll bars.
	QMargins outside;
};

// What a scroll view's list holds outside its own frame, as the platform draws it: its frame
// line and the scroll bars asked for.
QMargins ScrollMargins(bool horizontal, bool vertical);

// Fontconfig reads its configuration and caches on a thread of its own while Qt starts, instead
// of after it, when the first text is measured. Started before the QApplication is made; awaited
// on the display thread before any font is used, so that Qt does not load them a second time.
void StartFonts();
void AwaitFonts();
void SetUpLook(QApplication* app);
// How much larger than the layout's the desktop's text is (its platform theme's general font
// against 10 points), within what keeps the default window on the screen; 1 for text that is
// not larger. Asked of a running QApplication.
double DesktopTextScale();
// The application's icon in all its sizes, from the executable's resources (":/icons/16.png"
// and so on); empty when it has none.
QIcon AppIcon();

// Applies the resizing modes of the views inside the window or view for the change of its size
// since the last time, and so on down the tree.
void FollowResize(Peer* peer);

// The rows of a list peer, as Qt's views read them.
class RowModel : public QAbstractListModel
{
public:
	RowModel(Peer* list, QObject* parent);

	// Asked for every row each time the view lays its rows out: without the checks through
	// rowCount and columnCount of the general one.
	QModelIndex index(int row, int column = 0,
	                  const QModelIndex& parent = QModelIndex()) const override;
	int rowCount(const QModelIndex& parent = QModelIndex()) const override;
	QVariant data(const QModelIndex& index, int role) const override;
	Qt::ItemFlags flags(const QModelIndex& index) const override;

	// The peer's rows change only through these, so that the view follows.
	void Insert(size_t at, const std::vector<Row*>& rows);
	void Remove(size_t at);
	void Remove(size_t at, size_t count);
	void Clear();
	void Changed(size_t at);

private:
	Peer* fList;
};

// A list peer's widget: a list view over its rows.
class ListWidget : public QListView
{
public:
	ListWidget(Peer* peer, QWidget* parent);
	RowModel* Rows() const { return fRows; }

private:
	RowModel* fRows;
};

// The position of the row in its list, or -1 when it is in none.
long RowIndex(Row* row);
// Inserts, removes or empties the rows of a list peer, through its widget's model when it has one.
void InsertRows(Peer* list, size_t at, const std::vector<Row*>& rows);
void RemoveRow(Peer* list, size_t at);
void RemoveRows(Peer* list, size_t at, size_t count);
void ClearRows(Peer* list);

class WindowWidget : public QWidget
{
public:
	WindowWidget(Peer* peer);
	bool IsDialog() const { return fPeer->dialog; }

protected:
	void closeEvent(QCloseEvent* event) override;
	void resizeEvent(QResizeEvent* event) override;
	void keyPressEvent(QKeyEvent* event) override;

private:
	Peer* fPeer;
};

class ContainerWidget : public QWidget
{
public:
	ContainerWidget(Peer* peer, QWidget* parent);

protected:
	void resizeEvent(QResizeEvent* event) override;

private:
	Peer* fPeer;
};

class ScrollFrame : public QFrame
{
public:
	ScrollFrame(Peer* peer, QWidget* parent);

protected:
	void resizeEvent(QResizeEvent* event) override;

private:
	Peer* fPeer;
};

class TextControlWidget : public QWidget
{
public:
	TextControlWidget(QWidget* parent);

	void SetDivider(float divider);
	void SetLabel(const QString& label);
	// The field's characters as bullets, its text kept from screen readers and the clipboard.
	void SetHidden(bool hidden);
	// An item of the program's atop the field's own context menu; choosing it posts
	// KIT_CONTEXT_ITEM to the looper. An empty label leaves the menu as Qt makes it.
	void SetContextItem(const QString& label, int32 token, int32 id);
	QLabel* Label() const { return fLabel; }
	QLineEdit* Edit() const { return fEdit; }

protected:
	void resizeEvent(QResizeEvent* event) override;
	// An undo or redo the field has nothing for goes on to the window's shortcuts.
	bool eventFilter(QObject* watched, QEvent* event) override;

private:
	void Place();

	QLabel* fLabel;
	QLineEdit* fEdit;
	int fDivider;
	QString fLabelText;
	QString fContextItem;
	int32 fToken = 0;
	int32 fId = 0;
	bool fContextConnected = false;
};

// Text of the looper side (UTF-8 bytes) as Qt shows it.
QString FromUtf8(const std::string& text);
// The same for a button or menu item, which would take "&" for a mnemonic.
QString Literal(const std::string& text);

} // namespace display

#endif
