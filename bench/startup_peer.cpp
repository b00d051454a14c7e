// The start-up peer: a plain Qt program that builds Wrennick's main window, as it first shows
// with no entries, on its main thread: the same title, frame, icon, font, menus and items, list,
// labels and buttons, at the same places, in the same look. Without arguments it reads no state
// and does nothing else. With "--widget FILE" it first reads FILE, the same state as XML, with
// pugixml and puts the entries' names in its QListWidget with addItems; with "--view FILE" its
// list is a QListView over a QStringListModel of the names instead.

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QStringListModel>
#include <QStyleFactory>
#include <QWidget>

#include <pugixml.hpp>

#include <cstring>

// Wrennick's look: 14-pixel scroll bars outside the list's frame, a 17-pixel menu bar.
class LookStyle : public QProxyStyle
{
public:
	// QProxyStyle takes ownership of the Fusion style, and whatever is not overridden below falls
	// through to it, so the look does not follow the desktop's theme.
	LookStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

	int pixelMetric(PixelMetric metric, const QStyleOption* option,
	                const QWidget* widget) const override
	{
		switch (metric) {
		case PM_ScrollBarExtent:
			return 14;
		// With no spacing and no overlap the bars touch the frame. With no menu bar margin or
		// panel, a 17-pixel item fills the 17-pixel bar exactly.
		case PM_ScrollView_ScrollBarSpacing:
		case PM_ScrollView_ScrollBarOverlap:
		case PM_MenuBarVMargin:
		case PM_MenuBarPanelWidth:
			return 0;
		default:
			return QProxyStyle::pixelMetric(metric, option, widget);
		}
	}

	int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
	              QStyleHintReturn* data) const override
	{
		if (hint == SH_ScrollView_FrameOnlyAroundContents)
			return true;
		return QProxyStyle::styleHint(hint, option, widget, data);
	}

	QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
	                       const QWidget* widget) const override
	{
		QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
		// Only the height is capped: 21 becomes 17, while 15 stays 15, and the width remains
		// Fusion's.
		if (type == CT_MenuBarItem)
			result.setHeight(qMin(result.height(), 17));
		return result;
	}
};

static QLabel* AddLabel(QWidget* parent, const QString& text, const QRect& frame)
{
	QLabel* label = new QLabel(text, parent);
	// Without this QLabel guesses the format, and text that looks like markup would be drawn as
	// rich text.
	label->setTextFormat(Qt::PlainText);
	label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
	label->setGeometry(frame);
	return label;
}

static QPushButton* AddButton(QWidget* parent, const QString& text, const QRect& frame)
{
	QPushButton* button = new QPushButton(text, parent);
	button->setAutoDefault(false);
	button->setGeometry(frame);
	return button;
}

static void AddItem(QMenu* menu, const QString& text, const QKeySequence& key, bool enabled = true)
{
	// No slot is connected, so choosing an item has no effect; the menu owns the action.
	QAction* action = menu->addAction(text);
	action->setShortcut(key);
	action->setShortcutContext(Qt::WindowShortcut);
	action->setEnabled(enabled);
}

int main(int argc, char** argv)
{
	QApplication::setApplicationName("Wrennick");
	QApplication::setApplicationDisplayName("Wrennick");
	QApplication::setDesktopFileName("net.hollowfen.Wrennick");
	QApplication app(argc, argv);
	// QApplication has already taken Qt's own options out of argc and argv, so "--widget FILE"
	// leaves exactly 3. With any other arguments both flags stay false and an empty QListWidget is
	// built.
	bool widgetList = argc == 3 && strcmp(argv[1], "--widget") == 0;
	bool viewList = argc == 3 && strcmp(argv[1], "--view") == 0;
	QStringList names;
	// The tree lives until main returns, so it counts towards the peak memory together with the
	// rows.
	pugi::xml_document document;
	if (widgetList || viewList) {
		if (!document.load_file(argv[2]))
			return 1;
		// A missing element gives a null node with no children, so names stays empty and nothing
		// crashes.
		pugi::xml_node entries = document.child("State").child("Window").child("Entries");
		for (pugi::xml_node entry : entries.children("Entry"))
			names.append(QString::fromUtf8(entry.attribute("name").value()));
	}
	app.setStyle(new LookStyle);
	QFont font = QApplication::font();
	font.setStyleHint(QFont::SansSerif);
	// A size in pixels keeps the text the same at any screen resolution, which the fixed frames
	// below depend on.
	font.setPixelSize(11);
	QApplication::setFont(font);
	QIcon icon;
	for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
		icon.addFile(QString(":/icons/%1.png").arg(size), QSize(size, size));
	app.setWindowIcon(icon);

	QWidget window;
	window.setWindowTitle("Wrennick");
	window.setGeometry(80, 80, 361, 301);

	QMenuBar* bar = new QMenuBar(&window);
	// A native bar could move to the desktop's own menu area and leave the top 17 pixels empty.
	bar->setNativeMenuBar(false);
	bar->setGeometry(0, 0, 362, 17);
	QMenu* file = bar->addMenu("&File");
	AddItem(file, "About", QKeySequence(Qt::CTRL | Qt::Key_A));
	file->addSeparator();
	AddItem(file, "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q));
	QMenu* entry = bar->addMenu("&Entry");
	AddItem(entry, "Add", QKeySequence(Qt::CTRL | Qt::Key_N));
	AddItem(entry, "Change", QKeySequence(Qt::CTRL | Qt::Key_E), false);
	AddItem(entry, "Remove", QKeySequence(Qt::CTRL | Qt::Key_Delete), false);
	entry->addSeparator();
	entry->addMenu("Copy")->menuAction()->setEnabled(false);
	AddItem(entry, "Open URL", QKeySequence(Qt::CTRL | Qt::Key_U), false);
	entry->addSeparator();
	AddItem(entry, "Find Entry", QKeySequence(Qt::CTRL | Qt::Key_F));
	AddItem(entry, "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), false);
	window.addActions(file->actions());
	window.addActions(entry->actions());

	QWidget* background = new QWidget(&window);
	background->setGeometry(0, 17, 361, 270);
	AddLabel(background, "Entries", QRect(5, 5, 168, 11));
	QListView* list = nullptr;
	if (viewList) {
		list = new QListView(background);
		// setModel does not take ownership, so the list is made the model's parent and deletes it.
		list->setModel(new QStringListModel(names, list));
	} else {
		QListWidget* widget = new QListWidget(background);
		// This makes one item object per name, where the model above holds just the strings.
		widget->addItems(names);
		list = widget;
	}
	list->setSelectionMode(QAbstractItemView::SingleSelection);
	// The view measures one row and uses its size for all, instead of measuring up to 100,000.
	list->setUniformItemSizes(true);
	list->setFrameStyle(QFrame::Box | QFrame::Plain);
	list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
	list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
	// The two 14-pixel bars meet at x 4 + 184 - 14 = 174 and y 15 + 210 - 14 = 211, where the next
	// widget covers the corner; being made later, it lies on top.
	list->setGeometry(4, 15, 184, 210);
	list->setAccessibleName("Entries");
	(new QWidget(background))->setGeometry(174, 211, 14, 14);
	AddLabel(background, QString("%1 items").arg(names.size()), QRect(5, 230, 168, 11));

	QFontMetrics metrics(font);
	// If the wider word takes 40 pixels, width is 60: the buttons start at 5, 70 and 135, each 61
	// wide with 4 between them.
	int width = qMax(metrics.horizontalAdvance("Change"), metrics.horizontalAdvance("Remove")) + 20;
	AddButton(background, "Add", QRect(5, 245, width + 1, 25));
	AddButton(background, "Change", QRect(10 + width, 245, width + 1, 25))->setEnabled(false);
	AddButton(background, "Remove", QRect(15 + 2 * width, 245, width + 1, 25))->setEnabled(false);
	// This is the right edge of the last button: with width 60, 135 + 61 = 196 = 16 + 180.
	window.setMinimumSize(16 + 3 * width, 134);

	AddLabel(background, "Go to website",
	         QRect(192, 5, metrics.horizontalAdvance("Go to website") + 6, 11));
	AddButton(background, "No URL", QRect(192, 13, 164, 25))->setEnabled(false);
	AddLabel(background, "Copy to paste buffer",
	         QRect(192, 47, metrics.horizontalAdvance("Copy to paste buffer") + 6, 11));

	QWidget* plug = new QWidget(&window);
	// The strip starts where the background ends, at 17 + 270 = 287.
	plug->setGeometry(0, 287, 347, 15);
	AddLabel(plug, QString(), QRect(5, 1, 342, 12));

	// Showing comes last, so the time until the window is mapped includes reading the file and
	// filling the list.
	window.show();
	return app.exec();
}
